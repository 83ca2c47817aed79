// The controls that FLTK's own widgets draw otherwise than the desktop,
// drawn as the desktop does: static text and the group box.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Widget.H>

namespace platform::screen::fltk {

// Static text, drawn from the very edge of its rectangle as the desktop
// draws it (FLTK keeps a left-aligned label 3 pixels in from each side).
class StaticText : public Fl_Box {
public:
    StaticText(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override;
};

// A group box: the frame line with the caption on it, as the desktop draws it.
class GroupFrame : public Fl_Widget {
public:
    GroupFrame(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
    void draw() override;
};

}  // namespace platform::screen::fltk
