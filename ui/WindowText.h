// A window's whole text. The dialogs read paths this way, never into a
// fixed buffer: a long path cut short would name another file.
#pragma once

#include <string>

#include "platform/mfc.h"

inline std::string WholeText(const CWnd& window) {
    CString text;
    window.GetWindowText(text);
    return text.Str();
}
