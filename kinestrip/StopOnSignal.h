// While a strip grows, a signal that ends the process must not leave part of
// a record in it: every later append would be refused.
#pragma once

namespace kinestrip {

// For as long as one lives, SIGINT, SIGTERM and SIGHUP (those the process
// does not ignore) no longer end the process at once: they ask every writer
// to stop. A writer sees that between two writes, cuts its strip back as
// after any failed write and closes it; when the last guard goes, the signal
// ends the process with the status it gives. SIGXFSZ is ignored meanwhile,
// so a file-size limit fails a write as a full disk does. Any number may
// live at once, on any threads.
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // The signal that asked to stop, or 0.
    static int Requested();
};

}  // namespace kinestrip
