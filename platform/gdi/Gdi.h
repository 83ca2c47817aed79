// The drawing layer's records behind HDC, HBITMAP and HICON, for the rest of
// the platform layer (window model, backends, tests). It draws into
// surfaces and knows nothing of windows: whoever hands a surface to a DC
// hears from the DC what was drawn there.
#pragma once

#include <functional>

#include "platform/gdi/Surface.h"
#include "platform/win32.h"

namespace platform::gdi {

struct Icon {
    Surface big;    // 32 × 32
    Surface small;  // 16 × 16
};

// A new bitmap holding the surface, as LoadImage and the tests make them.
HBITMAP AddBitmap(Surface surface);
// The pixels of a bitmap, or nullptr for a bad handle.
const Surface* FindBitmap(HBITMAP bitmap);

HICON AddIcon(Icon icon);
const Icon* FindIcon(HICON icon);
// Draws an image with alpha 0 as transparent, clipped to the target.
void DrawImage(Surface& target, int x, int y, const Surface& image);

// Told the area of the target each drawing changed, clipped to the target.
using DrawnHandler = std::function<void(const RECT& area)>;
// A DC that draws into a surface someone else owns; the surface must outlive
// the DC. DeleteDC refuses it: only CloseSurfaceDC ends it.
HDC OpenSurfaceDC(Surface& target, DrawnHandler drawn);
// Ends a DC of OpenSurfaceDC; false for any other handle.
bool CloseSurfaceDC(HDC hdc);

void Fill(HDC hdc, Pixel colour);

// The image scaled to width × height as StretchBlt scales it.
Surface Scaled(const Surface& image, int width, int height);

}  // namespace platform::gdi
