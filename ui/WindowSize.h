// The size a resizable dialog was left at, kept between runs in the
// program's settings as NAME.width and NAME.height (pixels of its client
// area). A size kept smaller than the dialog's template, or none, leaves it
// at its template's size.
#pragma once

#include <string>

#include "platform/win32.h"

// From OnInitDialog, once the dialog's layout is captured: the dialog takes
// the size kept, and hears WM_SIZE.
void RestoreWindowSize(HWND dialog, const std::string& name);
// From OnDestroy: the dialog's size now is kept.
void KeepWindowSize(HWND dialog, const std::string& name);
