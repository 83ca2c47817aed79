// While a file grows or new files are written, a signal that ends the
// process must not leave half a result behind: part of a record in a strip
// (every later append would be refused) or a hidden file beside an output.
#pragma once

namespace file {

// For as long as one lives, SIGINT, SIGTERM and SIGHUP (those the process
// does not ignore) no longer end the process at once: they ask every writer
// to stop. A writer sees that between two writes, undoes what it wrote as
// after any failed write; when the last guard goes, the signal ends the
// process with the status it gives. SIGXFSZ is ignored meanwhile, so a
// file-size limit fails a write as a full disk does. Any number may live at
// once, on any threads.
//
// A writer whose result is complete commits it (Commit): from then on a
// signal no longer stops anything; it is kept as LateSignal() for the writer
// to mention, and ends the process when the last guard goes, unless the
// process asked to finish as it meant to (FinishCommittedWork).
class StopOnSignal {
public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // The signal that asked to stop, or 0.
    static int Requested();

    // Marks the work of the writers under the live guards as done, unless a
    // signal asked to stop first; returns whether it did. Once done,
    // Requested() stays 0 until the last guard goes.
    static bool Commit();
    // A signal that came after Commit, or 0.
    static int LateSignal();

    // For a command-line tool whose outcome is its exit status: a signal
    // after Commit no longer ends the process at all. The handlers stay in
    // place until it exits, so the tool reports its work and exits 0.
    static void FinishCommittedWork();
};

}  // namespace file
