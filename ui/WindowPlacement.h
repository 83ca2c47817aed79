// Where a resizable dialog was left, kept between runs in the program's
// settings: NAME.x and NAME.y (its client area's corner on the screen),
// NAME.width and NAME.height (of its client area, as it was last before it
// was maximised) and NAME.maximized. A size kept smaller than the dialog's
// template, or none, leaves it at its template's size; a place on no screen
// now, or none, leaves it where it opens.
#pragma once

#include <string>

#include "platform/win32.h"

// From OnInitDialog, once the dialog's layout is captured: the dialog takes
// the place kept, and hears WM_SIZE.
void RestoreWindowPlacement(HWND dialog, const std::string& name);
// From OnDestroy: the dialog's place now is kept.
void KeepWindowPlacement(HWND dialog, const std::string& name);
