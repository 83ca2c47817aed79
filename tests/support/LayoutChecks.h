// What every layout of a dialog keeps to, at whatever size: each control
// lies inside the client area, and no two overlap, but for a control inside
// a group box, which must then lie wholly in it.
#pragma once

#include <string>

#include "platform/win/Window.h"

inline std::string DescribeRect(const RECT& r) {
    std::string text = "(";
    text.append(std::to_string(r.left)).append(", ").append(std::to_string(r.top)).append(", ");
    text.append(std::to_string(r.right)).append(", ").append(std::to_string(r.bottom)).append(")");
    return text;
}

// The first fault of the dialog's layout, told in words; empty when there is none.
inline std::string FirstLayoutFault(HWND dialog) {
    using platform::win::FindWindow;
    const platform::win::Window* window = FindWindow(dialog);
    auto name = [](const platform::win::Window& control) {
        return (control.text.empty() ? "control " + std::to_string(control.id) : "\"" + control.text + "\"") + " " +
               DescribeRect(control.rect);
    };
    auto overlap = [](const RECT& a, const RECT& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    auto inside = [](const RECT& inner, const RECT& outer) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    const RECT client{0, 0, window->Width(), window->Height()};
    for (std::size_t i = 0; i < window->children.size(); ++i) {
        const platform::win::Window& a = *FindWindow(window->children[i]);
        if (!inside(a.rect, client)) return name(a) + " lies outside the client area " + DescribeRect(client);
        if (a.rect.right <= a.rect.left || a.rect.bottom <= a.rect.top) return name(a) + " has no room";
        for (std::size_t j = i + 1; j < window->children.size(); ++j) {
            const platform::win::Window& b = *FindWindow(window->children[j]);
            if (!overlap(a.rect, b.rect)) continue;
            if (a.IsGroupBox() != b.IsGroupBox() &&
                inside(a.IsGroupBox() ? b.rect : a.rect, a.IsGroupBox() ? a.rect : b.rect))
                continue;
            return name(a) + " overlaps " + name(b);
        }
    }
    return {};
}
