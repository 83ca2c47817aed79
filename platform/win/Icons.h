// Icon resources: rows of palette indices decoded into GDI icons.
#pragma once

#include "platform/gdi/Surface.h"
#include "platform/win/ResourceModule.h"
#include "platform/win32.h"

namespace platform::win {

// The 16 colours of icon images, in palette order.
extern const gdi::Pixel kIconPalette[16];

// Builds an image from palette rows; characters outside the palette are transparent.
gdi::Surface DecodeIconImage(const IconImage& image);
// Icons are shared: the same resource id gives the same handle. nullptr
// for an id the program's resources do not hold.
HICON LoadIconResource(UINT id);
// The icon a message box of that type (MB_ICONQUESTION, ...) shows; drawn
// once, with the message boxes.
HICON StockIcon(UINT iconType);

}  // namespace platform::win
