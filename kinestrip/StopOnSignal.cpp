#include "kinestrip/StopOnSignal.h"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace kinestrip {

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler only stores the signal: it may run on any thread, in the
// middle of anything, so it neither writes to the strip nor takes a lock.
std::atomic<int> g_requested{0};

std::mutex g_installing;
int g_guards = 0;
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
struct sigaction g_previousFileSize {};

extern "C" void AskWritersToStop(int signal) {
    int none = 0;
    g_requested.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

void Install() {
    struct sigaction action {};
    action.sa_handler = AskWritersToStop;
    ::sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
        // A signal the process was told to ignore (nohup) stays ignored.
        if (g_previous[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &g_previousFileSize);
}

void Uninstall() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    ::sigaction(SIGXFSZ, &g_previousFileSize, nullptr);
}

// Ends the process as the signal would have, had nobody caught it.
[[noreturn]] void EndAsBy(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Not reached: the default action of every signal here ends the process.
    std::abort();
}

}  // namespace

StopOnSignal::StopOnSignal() {
    const std::lock_guard lock(g_installing);
    if (g_guards++ == 0) Install();
}

StopOnSignal::~StopOnSignal() {
    const std::lock_guard lock(g_installing);
    if (--g_guards != 0) return;
    Uninstall();
    if (const int signal = g_requested.load(std::memory_order_relaxed)) EndAsBy(signal);
}

int StopOnSignal::Requested() { return g_requested.load(std::memory_order_relaxed); }

}  // namespace kinestrip
