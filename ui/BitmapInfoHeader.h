// The info header of an uncompressed bitmap, the one way the dialogs and
// the drawing of frames describe a block of pixels to StretchDIBits and to
// whoever asks for a picture's headers.
#pragma once

#include <cstdint>

#include "bmp/Frame.h"
#include "platform/win32.h"

// width × height pixels (a negative height: top row first) of bitCount bits
// (24 or 32), rows padded to 4 bytes; biSizeImage is the block's size.
inline BITMAPINFOHEADER BitmapInfoHeader(LONG width, LONG height, WORD bitCount) {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = bitCount;
    info.biCompression = BI_RGB;
    const std::uint64_t rowBytes = (std::uint64_t(width > 0 ? width : 0) * bitCount + 31) / 32 * 4;
    info.biSizeImage = DWORD(rowBytes * bmp::RowsOf(height));
    return info;
}
