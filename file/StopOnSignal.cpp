#include "file/StopOnSignal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace file {

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// g_requested's value once the work is committed: no signal number.
constexpr int kCommitted = -1;

// The handler only stores the signal: it may run on any thread, in the
// middle of anything, so it neither writes to a file nor takes a lock.
std::atomic<int> g_requested{0};
std::atomic<int> g_late{0};
std::atomic<bool> g_finishCommitted{false};

std::mutex g_installing;
int g_guards = 0;
bool g_installed = false;
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
struct sigaction g_previousFileSize {};

extern "C" void AskWritersToStop(int signal) {
    int before = 0;
    if (g_requested.compare_exchange_strong(before, signal, std::memory_order_relaxed)) return;
    if (before != kCommitted) return;
    int none = 0;
    g_late.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

void Install() {
    if (g_installed) return;
    g_installed = true;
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
    g_installed = false;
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

// For the tests of the moment of commitment: with VELMORA_TEST_PAUSE_AT_COMMIT
// naming a file, a commit creates it and waits up to ten seconds for a signal,
// so that a test can send one at exactly this point.
void PauseForTests() {
    const char* marker = std::getenv("VELMORA_TEST_PAUSE_AT_COMMIT");
    if (!marker || !*marker) return;
    const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (int waited = 0; waited < 10000 && g_late.load(std::memory_order_relaxed) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

StopOnSignal::StopOnSignal() {
    const std::lock_guard lock(g_installing);
    if (g_guards++ == 0) Install();
}

StopOnSignal::~StopOnSignal() {
    const std::lock_guard lock(g_installing);
    if (--g_guards != 0) return;
    const int requested = g_requested.load(std::memory_order_relaxed);
    if (requested == kCommitted && g_finishCommitted.load(std::memory_order_relaxed)) return;  // kept until exit
    Uninstall();
    if (requested > 0) EndAsBy(requested);
    const int late = g_late.exchange(0, std::memory_order_relaxed);
    g_requested.store(0, std::memory_order_relaxed);
    if (late != 0) EndAsBy(late);
}

int StopOnSignal::Requested() {
    const int requested = g_requested.load(std::memory_order_relaxed);
    return requested > 0 ? requested : 0;
}

bool StopOnSignal::Commit() {
    {
        // Without a guard no handler is ours, and nothing could undo the mark.
        const std::lock_guard lock(g_installing);
        if (g_guards == 0) return Requested() == 0;
    }
    int before = 0;
    const bool committed =
        g_requested.compare_exchange_strong(before, kCommitted, std::memory_order_relaxed) || before == kCommitted;
    if (committed) PauseForTests();
    return committed;
}

int StopOnSignal::LateSignal() { return g_late.load(std::memory_order_relaxed); }

void StopOnSignal::FinishCommittedWork() { g_finishCommitted.store(true, std::memory_order_relaxed); }

}  // namespace file
