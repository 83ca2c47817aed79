// The layout of a dialog the user may resize: each control keeps the place
// it opened at, moved and grown by its share of the room the dialog has
// gained since. Which share is the dialog's to say, from where the control
// stood.
#pragma once

#include <functional>
#include <vector>

#include "platform/win32.h"

// Fractions of the room gained, across and down, by which a control's left
// and top edges move and its width and height grow.
struct Growth {
    double moveX = 0, moveY = 0, growX = 0, growY = 0;
};

// Where a control lies in its dialog's client area.
RECT PlaceInDialog(HWND control);

class GrowingLayout {
public:
    using Rule = std::function<Growth(const RECT& opened)>;

    // Takes the places of the dialog's controls, and its client size, as
    // they are now: called once it is laid out from its template.
    void Capture(HWND dialog, Rule rule);
    // Moves each control to where its rule puts it for a client area of
    // width × height (no smaller than the one captured).
    void Apply(int width, int height) const;

private:
    struct Placed {
        HWND control;
        RECT opened;
    };
    SIZE m_opened{};
    std::vector<Placed> m_controls;
    Rule m_rule;
};
