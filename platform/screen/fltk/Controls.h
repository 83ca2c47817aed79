// The controls that FLTK's own widgets draw otherwise than the desktop,
// drawn as the desktop does: static text and the group box; and the edit,
// which holds a path.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>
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
    // A drag with the left button over the box where no other control lies
    // (the picture frame's inside) goes to the model, which hands it to the
    // dialog.
    int handle(int event) override;

private:
    bool UnderAnotherControl() const;
};

// An edit; every edit of these dialogs holds a path. Too narrow for it, it
// shows the path's end (the file name) while it is not being edited, and
// the whole path as its tooltip.
class PathField : public Fl_Input {
public:
    PathField(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}
    // The text from the model, shown from its end.
    void ShowText(const char* text);
    int handle(int event) override;

private:
    void ShowEnd() { position(size()); }
    bool Overflows();
};

}  // namespace platform::screen::fltk
