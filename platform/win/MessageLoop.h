// Messages, the queue other threads post to, modal loops and timers.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32.h"

namespace platform::win {

// Runs a modal loop for the window until EndDialog; returns its result.
// Posted messages, due timers and paint requests are handled in that order.
INT_PTR RunModalLoop(HWND dialog);
// The owner of a modal window: the top-level window of `requested`, or with
// none given the innermost modal window (the one the user works in).
HWND OwnerForModal(HWND requested);
// Shows the window over its owner, which stays disabled meanwhile, gives
// initialFocus the focus, and runs the modal loop. The window is left to
// the caller to destroy.
INT_PTR RunModal(HWND window, HWND owner, HWND initialFocus);
// How many modal loops run now.
int ModalDepth();
// The window of the innermost modal loop, or nullptr.
HWND ActiveModalWindow();
// The modal window that holds a top-level window's input while it waits
// under it (disabled by a modal loop): the innermost modal window. nullptr
// when the window takes input itself. A screen brings that window forward
// and hands it what the user aimed at the one under it.
HWND ModalWindowAbove(HWND topLevel);

// Asks every modal loop to end, innermost first, each as if cancelled
// (IDCANCEL), as the desktop's loops end on a quit message: a loop that
// starts while they unwind ends at once, and the outermost one takes the
// quit as it ends. Safe from a signal handler: it sets a flag and wakes the
// screen's wait.
void PostQuit();
// Whether a quit is asked for and not yet taken.
bool QuitPending();

// Handles everything pending (posted messages, due timers, paints) without
// waiting. Returns whether it did anything.
bool ProcessPending();

// The earliest time a timer is due, on the screen's clock.
std::optional<std::uint64_t> NextTimerDue();
// Timers of a window that is going away.
void KillTimersOf(HWND hwnd);
// Drops queued messages for a window that is going away.
void DropMessagesFor(HWND hwnd);

}  // namespace platform::win
