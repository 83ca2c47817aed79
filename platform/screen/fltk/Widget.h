// What every widget of the FLTK screen shares: the dialog font its text is
// laid out in, the window of the model that a widget stands for, and its
// tooltip.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Tooltip.H>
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

// The widget under the mouse tells text (nothing for nullptr) as its
// tooltip. Fl_Tooltip::enter would keep showing the text it was given
// before for the same widget, which the copy has freed.
inline void ShowTooltip(Fl_Widget& widget, const char* text) {
    widget.copy_tooltip(text);
    Fl_Tooltip::enter_area(&widget, 0, 0, widget.w(), widget.h(), widget.tooltip());
}

}  // namespace platform::screen::fltk
