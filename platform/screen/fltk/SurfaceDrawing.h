// What GDI drew, shown through FLTK: a window's surface, the part of a
// control's surface the program drew into, and a surface as an FLTK image.
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/win/Window.h"

namespace platform::screen::fltk {

// Draws a whole surface with its top left corner at (x, y) of the window.
void DrawSurface(const gdi::Surface& surface, int x, int y);

// Only the part of a control's surface that the program drew into, so the
// control shows around it; the rest of the surface was never painted.
void DrawDrawnArea(const win::Window& control);

// An image that owns its pixels.
class OwnedImage {
public:
    explicit OwnedImage(const gdi::Surface& surface);
    Fl_RGB_Image* Get() { return &m_image; }

private:
    std::vector<unsigned char> m_bytes;
    Fl_RGB_Image m_image;
};

}  // namespace platform::screen::fltk
