#include "platform/screen/fltk/Controls.h"

#include <FL/fl_draw.H>

#include "platform/screen/fltk/Widget.h"

namespace platform::screen::fltk {

void StaticText::draw() {
    draw_box();
    draw_label(x(), y(), w(), h());
}

void GroupFrame::draw() {
    fl_font(labelfont(), kFontSize);
    const int lineY = y() + kFontSize / 2;
    fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), FL_BACKGROUND_COLOR);
    if (!label() || !*label()) return;
    int textWidth = 0, textHeight = 0;
    fl_measure(label(), textWidth, textHeight, 0);
    fl_color(FL_BACKGROUND_COLOR);
    fl_rectf(x() + 6, y(), textWidth + 4, kFontSize + 2);
    fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
    fl_draw(label(), x() + 8, y() + kFontSize - 1);
}

}  // namespace platform::screen::fltk
