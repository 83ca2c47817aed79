// The list box control, whole: its LB_* messages over its entries, item data,
// selection and the entry at its top, and what the user does to it (a click on an entry, the keys
// it answers itself, dragging its selection). DefWindowProc and the dialog
// manager hand a list its messages and keys; the backends report the
// clicks and drags through input:: (Input.h).
#pragma once

#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win32.h"

namespace platform::win {

// How many whole entries the list shows at once (at least one).
int ListRowsInSight(const Window& list);

// A list box's answer to a message of its own (LB_*); 0 for any other.
LRESULT ListBoxProcedure(Window& list, UINT message, WPARAM wParam, LPARAM lParam);

// The keys a list answers itself, as the desktop's does: the arrows up and
// down, Home, End and the page keys move its caret and select the entry
// there alone, or with Shift (in a list of extended selection) from the
// anchor to it. False for any other key, for a window that is no list box,
// and with Ctrl or Alt held.
bool ListBoxKey(const Window& list, UINT key, input::Modifiers modifiers);

}  // namespace platform::win
