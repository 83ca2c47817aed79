/*
 * Runs the model's event handling: posted messages, paint requests and timers are each turned into
 * a direct call of a window's procedure, or of a timer's own. A modal loop handles one piece of
 * work at a time, checks between pieces whether its window has ended or a quit is pending, and
 * sleeps in the screen's wait when nothing is left. Other threads reach it through PostMessage,
 * which fills a locked queue and wakes the screen. Timers and the stack of modal windows have no
 * lock and belong to the thread that runs the loops.
 */
#include "platform/win/MessageLoop.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/screen/Screen.h"
#include "platform/win/Window.h"

namespace platform::win {
namespace {

// The parameters are carried as they are, so a pointer in one must stay valid until the message is
// dispatched.
struct PostedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The only state other threads touch.
struct MessageQueue {
    std::mutex mutex;
    std::deque<PostedMessage> messages;
};

// Made once and never destroyed, like the tables of HandleTable.h.
MessageQueue& Queue() {
    static auto* queue = new MessageQueue();
    return *queue;
}

// Window and id together identify a timer. dueMs is on the clock of the screen's NowMs.
struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT intervalMs;
    std::uint64_t dueMs;
    TIMERPROC procedure;
};

std::vector<Timer>& Timers() {
    static auto* timers = new std::vector<Timer>();
    return *timers;
}

// Lock-free, so that a signal handler may set it.
std::atomic<bool> quitPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The innermost modal window is at the back.
std::vector<HWND>& ModalStack() {
    static auto* stack = new std::vector<HWND>();
    return *stack;
}

// Desktop timers do not fire faster than this.
constexpr UINT kMinimumIntervalMs = 10;

bool DispatchOnePosted() {
    PostedMessage posted;
    {
        // The lock covers only the taking out. Held during SendMessage, it would deadlock as soon
        // as a handler posts a message, since the mutex is not recursive.
        std::lock_guard lock(Queue().mutex);
        if (Queue().messages.empty()) return false;
        posted = Queue().messages.front();
        Queue().messages.pop_front();
    }
    SendMessage(posted.hwnd, posted.message, posted.wParam, posted.lParam);
    return true;
}

// Paints one window and returns, so that posted messages get their turn between two paints and no
// window pointer is used after a handler ran.
bool PaintOne() {
    for (HWND hwnd : TopLevelWindows()) {
        Window* window = FindWindow(hwnd);
        if (window->needsPaint && window->visible) {
            // Cleared before the handler runs: one that never calls BeginPaint would otherwise be
            // asked to paint again without end.
            window->needsPaint = false;
            SendMessage(hwnd, WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

// Fires the timer that is longest due. One due at 100 with an interval of 50 is next due at 150
// when fired at 130, but at 220 when fired at 170.
bool FireOneDueTimer() {
    auto& timers = Timers();
    if (timers.empty() || !screen::HasScreen()) return false;
    const std::uint64_t now = screen::CurrentScreen().NowMs();
    auto due = std::min_element(timers.begin(), timers.end(),
                                [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; });
    if (due->dueMs > now) return false;
    // The next tick keeps the timer's cadence, however late the loop came to
    // this one; a timer a whole interval behind starts again from now
    // instead of firing in a burst.
    due->dueMs = now - due->dueMs < due->intervalMs ? due->dueMs + due->intervalMs : now + due->intervalMs;
    const Timer fired = *due;  // the handler may kill or reset it
    // A timer of no window and no procedure has nobody to tell.
    if (fired.procedure)
        fired.procedure(fired.hwnd, WM_TIMER, fired.id, DWORD(now));
    else if (fired.hwnd)
        SendMessage(fired.hwnd, WM_TIMER, fired.id, 0);
    return true;
}

}  // namespace

// Each round starts again with the posted messages, so a paint waits until the queue is empty and
// a timer until nothing needs painting. A handler that keeps posting to itself keeps this from
// returning.
bool ProcessPending() {
    bool any = false;
    while (DispatchOnePosted() || PaintOne() || FireOneDueTimer()) any = true;
    return any;
}

INT_PTR RunModalLoop(HWND dialog) {
    // A dialog that is already gone gives -1, as does one destroyed while its loop runs.
    if (!FindWindow(dialog)) return -1;
    ModalStack().push_back(dialog);
    screen::Screen& screen = screen::CurrentScreen();
    screen.ModalLoopStarted(dialog);
    INT_PTR result = -1;
    while (true) {
        // Looked up anew each round, because any handler may have destroyed the window.
        const Window* window = FindWindow(dialog);
        if (!window) break;
        // Tested before the quit, so an answer already given wins. An EndDialog called before the
        // loop starts ends it here without handling a message.
        if (window->modalEnded) {
            result = window->modalResult;
            break;
        }
        if (quitPending.load()) {
            result = IDCANCEL;
            break;
        }
        if (DispatchOnePosted() || PaintOne() || FireOneDueTimer()) continue;
        // Sleeps at most until the next timer is due; PostMessage and PostQuit wake it earlier.
        screen.WaitForInput(NextTimerDue());
    }
    std::erase(ModalStack(), dialog);
    // An inner loop leaves the flag set, so that the loops around it end as well.
    if (ModalStack().empty()) quitPending.store(false);
    screen.ModalLoopEnded(dialog);
    return result;
}

HWND OwnerForModal(HWND requested) {
    if (Window* top = TopLevelOf(requested)) return top->handle;
    return ActiveModalWindow();
}

INT_PTR RunModal(HWND window, HWND owner, HWND initialFocus) {
    // Only an owner disabled here is enabled again. One that an outer modal window had already
    // disabled stays so.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    if (initialFocus) SetFocus(initialFocus);
    const INT_PTR result = RunModalLoop(window);
    // The owner is enabled before the window hides: on the desktop, a disabled owner could not
    // take the activation and another program's window would come forward.
    if (disableOwner) EnableWindow(owner, TRUE);
    if (IsWindow(window)) ShowWindow(window, SW_HIDE);
    return result;
}

void PostQuit() {
    // The flag is set before the wake, so that the loop finds it when its wait returns.
    quitPending.store(true);
    screen::WakeScreenFromSignal();
}

bool QuitPending() { return quitPending.load(); }

int ModalDepth() { return int(ModalStack().size()); }

HWND ActiveModalWindow() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

HWND ModalWindowAbove(HWND topLevel) {
    const Window* window = FindWindow(topLevel);
    const HWND modal = ActiveModalWindow();
    // An enabled window takes its own input, and the modal window has none above itself.
    if (!window || !window->IsTopLevel() || window->enabled || modal == topLevel) return nullptr;
    return modal;
}

std::optional<std::uint64_t> NextTimerDue() {
    const auto& timers = Timers();
    if (timers.empty()) return std::nullopt;
    return std::min_element(timers.begin(), timers.end(),
                            [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; })
        ->dueMs;
}

void KillTimersOf(HWND hwnd) {
    std::erase_if(Timers(), [&](const Timer& timer) { return timer.hwnd == hwnd; });
}

void DropMessagesFor(HWND hwnd) {
    std::lock_guard lock(Queue().mutex);
    std::erase_if(Queue().messages, [&](const PostedMessage& posted) { return posted.hwnd == hwnd; });
}

}  // namespace platform::win

using namespace platform::win;

// Checks the handle only for null, without touching the window table, which has no lock here. A
// message to a window that no longer exists is discarded by SendMessage when its turn comes.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return FALSE;
    {
        std::lock_guard lock(Queue().mutex);
        Queue().messages.push_back({hwnd, message, wParam, lParam});
    }
    platform::screen::WakeScreen();
    return TRUE;
}

// Marks the window as ended and returns at once; nothing is hidden or destroyed here. A second
// call before the loop looks replaces the first result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* window = FindWindow(dialog);
    if (!window) return FALSE;
    window->modalEnded = true;
    window->modalResult = result;
    return TRUE;
}

// Starts a timer, or restarts the one with the same window and id using the new interval and
// procedure. Returns its id, or 0 when the window does not exist or there is no screen to give the
// time.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
    if ((hwnd && !FindWindow(hwnd)) || !platform::screen::HasScreen()) return 0;
    const UINT interval = std::max(elapseMs, kMinimumIntervalMs);
    const std::uint64_t due = platform::screen::CurrentScreen().NowMs() + interval;
    for (Timer& timer : Timers()) {
        if (timer.hwnd == hwnd && timer.id == id) {
            timer = {hwnd, id, interval, due, procedure};
            return id;
        }
    }
    if (!hwnd) {
        // A timer of no window gets an identifier of its own, as on the desktop.
        static UINT_PTR nextThreadTimer = 0x7F00;
        id = nextThreadTimer++;
    }
    Timers().push_back({hwnd, id, interval, due, procedure});
    return id;
}

// A tick is delivered straight from the timer list and never queued, so none arrives after this.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    return std::erase_if(Timers(), [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; }) > 0;
}
