/*
 * Turns a surface's pixels into packed byte buffers, or plain rectangles, and hands them to FLTK.
 * Both drawing functions ask for a solid colour first and convert pixels only when there is none;
 * their buffers last just for the call. They paint to FLTK's current drawing target, so they
 * belong inside a widget's drawing. The image class instead keeps its bytes, with alpha, for as
 * long as it lives.
 */
#include "platform/screen/fltk/SurfaceDrawing.h"

#include <FL/fl_draw.H>

#include <algorithm>

#include "platform/gdi/Gdi.h"

namespace platform::screen::fltk {
namespace {

using win::Window;

// RGB bytes of a surface, as fl_draw_image and Fl_RGB_Image want them.
std::vector<unsigned char> BytesOf(const gdi::Surface& surface, bool withAlpha) {
    const int depth = withAlpha ? 4 : 3;
    // Widened before multiplying, so that a large surface cannot overflow int; 10 by 4 pixels with
    // alpha take 160 bytes.
    std::vector<unsigned char> bytes(std::size_t(surface.Width()) * std::size_t(surface.Height()) * std::size_t(depth));
    std::size_t at = 0;
    for (const gdi::Pixel p : surface.Pixels()) {
        bytes[at++] = gdi::Red(p);
        bytes[at++] = gdi::Green(p);
        bytes[at++] = gdi::Blue(p);
        if (withAlpha) bytes[at++] = gdi::Alpha(p);
    }
    return bytes;
}

// A rectangle of one colour, for a surface or a part of it that holds no
// pixels: no image to convert and send to the server.
void DrawSolid(gdi::Pixel colour, int x, int y, int width, int height) {
    fl_color(gdi::Red(colour), gdi::Green(colour), gdi::Blue(colour));
    fl_rectf(x, y, width, height);
}

}  // namespace

void DrawSurface(const gdi::Surface& surface, int x, int y) {
    if (surface.Width() == 0 || surface.Height() == 0) return;
    if (const auto colour = surface.Solid()) return DrawSolid(*colour, x, y, surface.Width(), surface.Height());
    const std::vector<unsigned char> bytes = BytesOf(surface, false);
    fl_draw_image(bytes.data(), x, y, surface.Width(), surface.Height(), 3);
}

void DrawDrawnArea(const Window& control) {
    const gdi::Surface& surface = *control.surface;
    // The area is in the surface's own coordinates. Clipped, -5 to 40 on a surface 30 wide becomes
    // 0 to 30, which keeps the row reads below within the pixels.
    const int left = std::max(int(control.drawnArea.left), 0), top = std::max(int(control.drawnArea.top), 0);
    const int right = std::min(int(control.drawnArea.right), surface.Width());
    const int bottom = std::min(int(control.drawnArea.bottom), surface.Height());
    if (left >= right || top >= bottom) return;
    if (const auto colour = surface.Solid())
        return DrawSolid(*colour, control.rect.left + left, control.rect.top + top, right - left, bottom - top);
    std::vector<unsigned char> bytes(std::size_t(right - left) * std::size_t(bottom - top) * 3);
    unsigned char* out = bytes.data();
    for (int y = top; y < bottom; ++y)
        for (const gdi::Pixel p : surface.Row(y).subspan(std::size_t(left), std::size_t(right - left))) {
            *out++ = gdi::Red(p);
            *out++ = gdi::Green(p);
            *out++ = gdi::Blue(p);
        }
    // Rows lie end to end without padding, as fl_draw_image expects when given no line length.
    fl_draw_image(bytes.data(), control.rect.left + left, control.rect.top + top, right - left, bottom - top, 3);
}

// Fl_RGB_Image keeps the pointer without copying, so m_bytes must stay declared before m_image and
// never be resized.
OwnedImage::OwnedImage(const gdi::Surface& surface)
    : m_bytes(BytesOf(surface, true)), m_image(m_bytes.data(), surface.Width(), surface.Height(), 4) {}

}  // namespace platform::screen::fltk
