/*
 * Draws a dialog's static text and group boxes, and handles events for group boxes and path edits.
 * A left press on a free part of a group box goes to the model, followed by its drag and release,
 * in coordinates relative to the box.
 */
#include "platform/screen/fltk/Controls.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include "platform/screen/fltk/Widget.h"
#include "platform/win/Input.h"

namespace platform::screen::fltk {

void PathField::ShowText(const char* text) {
    value(text);
    // ShowEnd moves the cursor, so it is skipped while the field has the focus.
    if (Fl::focus() != this) ShowEnd();
}

int PathField::handle(int event) {
    const int used = Fl_Input::handle(event);
    switch (event) {
        case FL_UNFOCUS: ShowEnd(); break;
        case FL_ENTER: ShowTooltip(*this, Overflows() ? value() : nullptr); return 1;
        default: break;
    }
    return used;
}

bool PathField::Overflows() {
    // fl_width measures in the current font, so the field's own must be set first.
    fl_font(textfont(), textsize());
    // With a box taking 4 pixels, a field 200 wide has room for 190.
    return int(fl_width(value(), size())) > w() - Fl::box_dw(box()) - 6;  // FLTK keeps 3 pixels each side
}

void StaticText::draw() {
    draw_box();
    draw_label(x(), y(), w(), h());
}

int GroupFrame::handle(int event) {
    using win::input::Mouse;
    const POINT at{Fl::event_x() - x(), Fl::event_y() - y()};
    switch (event) {
        case FL_PUSH:
            if (Fl::event_button() != FL_LEFT_MOUSE || UnderAnotherControl()) return 0;
            win::input::MouseOnGroupBox(HandleOf(this), Mouse::Down, at);
            // Returning 1 makes FLTK send the drag and release here too, even from outside the
            // box, so their coordinates can be negative.
            return 1;
        case FL_DRAG: win::input::MouseOnGroupBox(HandleOf(this), Mouse::Move, at); return 1;
        case FL_RELEASE: win::input::MouseOnGroupBox(HandleOf(this), Mouse::Up, at); return 1;
        default: return Fl_Widget::handle(event);
    }
}

bool GroupFrame::UnderAnotherControl() const {
    const Fl_Group* dialog = parent();
    for (int i = 0; dialog && i < dialog->children(); ++i) {
        const Fl_Widget* other = dialog->child(i);
        // Hidden controls, other frames and static text do not block the press.
        if (other != this && other->visible() && !dynamic_cast<const GroupFrame*>(other) &&
            !dynamic_cast<const StaticText*>(other) && Fl::event_inside(other))
            return true;
    }
    return false;
}

void GroupFrame::draw() {
    fl_font(labelfont(), kFontSize);
    const int lineY = y() + kFontSize / 2;
    fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), FL_BACKGROUND_COLOR);
    if (!label() || !*label()) return;
    int textWidth = 0, textHeight = 0;
    fl_measure(label(), textWidth, textHeight, 0);
    fl_color(FL_BACKGROUND_COLOR);
    // Clears the line behind the caption, 2 pixels past each end: text 50 wide clears 54.
    fl_rectf(x() + 6, y(), textWidth + 4, kFontSize + 2);
    fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
    fl_draw(label(), x() + 8, y() + kFontSize - 1);
}

}  // namespace platform::screen::fltk
