// The drawing layer's records behind HDC, HBITMAP and HICON, for the rest of
// the platform layer (window model, backends, tests).
#pragma once

#include "platform/gdi/Surface.h"
#include "platform/win/DialogTemplate.h"
#include "platform/win32.h"

namespace platform::gdi {

// The 16 colours of icon images, in palette order.
extern const Pixel kIconPalette[16];

struct Icon {
    Surface big;    // 32 × 32
    Surface small;  // 16 × 16
};

// A new bitmap holding the surface, as LoadImage and the tests make them.
HBITMAP AddBitmap(Surface surface);
// The pixels of a bitmap, or nullptr for a bad handle.
const Surface* FindBitmap(HBITMAP bitmap);

// Icons are shared: the same resource id gives the same handle.
HICON LoadIconResource(UINT id);
HICON AddIcon(Icon icon);
const Icon* FindIcon(HICON icon);
// Draws an image with alpha 0 as transparent, clipped to the target.
void DrawImage(Surface& target, int x, int y, const Surface& image);
// Builds an image from palette rows; characters outside the palette are transparent.
Surface DecodeIconImage(const win::IconImage& image);

// What a device context draws into, or nullptr for a bad handle.
Surface* TargetOf(HDC hdc);
// The window a window DC belongs to, or nullptr.
HWND WindowOf(HDC hdc);
void Fill(HDC hdc, Pixel colour);
// Closes the DCs of a window that is going away.
void ReleaseDCsOf(HWND hwnd);

}  // namespace platform::gdi
