// The info header of an uncompressed bitmap, the one way the dialogs and
// the drawing of frames describe a block of pixels to StretchDIBits and to
// whoever asks for a picture's headers.
#pragma once

#include <cstdint>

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
    const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    info.biSizeImage = DWORD(rowBytes * rows);
    return info;
}
