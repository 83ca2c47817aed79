/*
 * Records where a dialog's controls stand, then places them again for a larger client area.
 * Capture must come first, since Apply works only from the rectangles, opening size and rule it
 * stored; before that, Apply has no controls to move. Apply starts from those first rectangles
 * each time, so rounding errors don't build up over a long drag.
 */
#include "ui/GrowingLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

RECT PlaceInDialog(HWND control) {
    RECT screen{};
    GetWindowRect(control, &screen);
    POINT topLeft{screen.left, screen.top};
    ScreenToClient(GetParent(control), &topLeft);
    return {topLeft.x, topLeft.y, topLeft.x + screen.right - screen.left, topLeft.y + screen.bottom - screen.top};
}

void GrowingLayout::Capture(HWND dialog, Rule rule) {
    m_rule = std::move(rule);
    m_controls.clear();
    RECT client{};
    GetClientRect(dialog, &client);
    m_opened = {client.right, client.bottom};
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
        m_controls.push_back({control, PlaceInDialog(control)});
}

void GrowingLayout::Apply(int width, int height) const {
    const double gainedX = std::max(0, width - int(m_opened.cx));
    const double gainedY = std::max(0, height - int(m_opened.cy));
    // Edges rounded, not lengths: two controls that touched still touch.
    auto at = [](double place) { return int(std::lround(place)); };
    for (const Placed& placed : m_controls) {
        const Growth growth = m_rule(placed.opened);
        const RECT& r = placed.opened;
        const int left = at(r.left + growth.moveX * gainedX);
        const int top = at(r.top + growth.moveY * gainedY);
        // The right edge takes the move and the growth together: from 110, with moveX 0, growX 0.5
        // and 101 gained, it lands at 160.5, rounded to 161.
        const int right = at(r.right + (growth.moveX + growth.growX) * gainedX);
        const int bottom = at(r.bottom + (growth.moveY + growth.growY) * gainedY);
        MoveWindow(placed.control, left, top, right - left, bottom - top, TRUE);
    }
}
