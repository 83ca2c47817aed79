// From exec to the main window mapped, and the resident memory once idle,
// for velmora and for a bare FLTK window built beside it. An X event
// watcher (its own connection, SubstructureNotify on the root window)
// hears the MapNotify: nothing polls. The two programs take turns, each
// run on the same display, which the watcher's connection keeps from ever
// resetting, with the same environment: both take LC_CTYPE from it before
// connecting (FLTK's own connecting does, and velmora does as FLTK does), so
// both open the X input method of the same locale. Under a UTF-8 locale that
// means parsing its large Compose table, about 10 ms and 0.6 MB for each;
// under LC_ALL=C the small Latin-1 one. The locale is printed with the figures.
//
//   window_up [RUNS [PROGRAM PEER]]
//
// RUNS defaults to 20; PROGRAM and PEER to velmora and the bare window.
// Needs DISPLAY, e.g. under tests/e2e/on_display.sh.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double upMs = -1;
    double idleRssMb = -1;
};

double RssMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Waits for the next top-level window to be mapped; false after 10 s.
bool WaitForMap(Display* display) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

Run RunOnce(Display* display, const char* program) {
    Run run;
    XSync(display, True);  // nothing left over from the run before
    char* argv[] = {const_cast<char*>(program), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return run;
    if (WaitForMap(display)) {
        run.upMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ::usleep(1000 * 1000);  // idle: whatever it does after showing is done
        run.idleRssMb = RssMb(pid);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Its windows are gone before the next program starts.
    XSync(display, False);
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const std::vector<double>& values, const char* unit) {
    std::printf("%-8s median %.2f %s, %.2f to %.2f (%zu runs)\n", name, Median(values), unit,
                *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                values.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_up: no display (run it under tests/e2e/on_display.sh)\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const char* programs[] = {argc > 3 ? argv[2] : VELMORA_PROGRAM, argc > 3 ? argv[3] : BARE_WINDOW_PROGRAM};
    std::vector<double> up[2], rss[2];
    for (int i = 0; i < runs; ++i) {
        // Taking turns, each first half of the time.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (turn + i) % 2;
            const Run run = RunOnce(display, programs[which]);
            if (run.upMs < 0 || run.idleRssMb < 0) {
                std::fprintf(stderr, "window_up: %s showed no window\n", programs[which]);
                return 1;
            }
            up[which].push_back(run.upMs);
            rss[which].push_back(run.idleRssMb);
        }
    }
    // What the two programs take from the environment.
    const char* locale = std::setlocale(LC_CTYPE, "");
    std::printf("LC_CTYPE from the environment, for both: %s\n", locale ? locale : "(not valid: C)");
    std::printf("exec to window mapped:\n");
    Report("velmora", up[0], "ms");
    Report("bare", up[1], "ms");
    std::printf("ratio of medians %.2f (goal at most 1.15)\n", Median(up[0]) / Median(up[1]));
    std::printf("resident memory, idle after 1 s:\n");
    Report("velmora", rss[0], "MB");
    Report("bare", rss[1], "MB");
    std::printf("ratio of medians %.2f (goal at most 1.5)\n", Median(rss[0]) / Median(rss[1]));
    XCloseDisplay(display);
    return 0;
}
