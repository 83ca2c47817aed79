// What every widget of the FLTK screen shares: the dialog font its text is
// laid out in, and the window of the model that a widget stands for.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

#include "platform/win32.h"

namespace platform::screen::fltk {

// 8-point MS Sans Serif is about 11 pixels high: FLTK's text must fit the
// same rectangles, laid out at that font's base units (6 × 13). Helvetica's
// widths (URW's Nimbus Sans) come nearest it; DejaVu Sans, fontconfig's
// usual sans, runs past "Select" and the labels.
inline constexpr const char* kDialogFace = " Nimbus Sans";  // FLTK's leading ' ': the regular style
inline constexpr Fl_Fontsize kFontSize = 11;
// Labels sit in rectangles cut to the narrower dialog font.
inline constexpr Fl_Fontsize kLabelFontSize = 10;

// The model's window behind a widget: its user data.
inline HWND HandleOf(const Fl_Widget* widget) { return static_cast<HWND>(widget->user_data()); }

}  // namespace platform::screen::fltk
