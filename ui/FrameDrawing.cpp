#include "ui/FrameDrawing.h"

#include <climits>
#include <new>
#include <vector>

#include "bmp/BitmapFile.h"
#include "ui/BitmapInfoHeader.h"

void DrawFrameBlock(HDC hdc, int x, int y, const kinestrip::FrameHeader& header, const std::uint8_t* block) {
    const int rows = int(kinestrip::FrameRows(header));
    // A frame whose far edge lies past the largest int is outside every
    // target (none is 2^31 pixels wide), and its edge cannot be computed.
    if (std::int64_t(x) + header.width - 1 > INT_MAX || std::int64_t(y) + rows - 1 > INT_MAX) return;

    BITMAPINFO info{};
    info.bmiHeader = BitmapInfoHeader(header.width, header.height, 24);

    // Frames hold red, green, blue; a device-independent bitmap is blue,
    // green, red. Exchange them in a copy so the frame keeps its bytes.
    std::vector<std::uint8_t> pixels;
    try {
        pixels.assign(block, block + header.imageSize);
    } catch (const std::bad_alloc&) {
        return;  // no memory for the copy: nothing is drawn, as for no frame
    }
    bmp::SwapRedBlue24(pixels, header.width, bmp::FrameRowBytes(header.width));
    // The block's own header says which row comes first; a negative size
    // here would mirror the picture instead.
    StretchDIBits(hdc, x, y, header.width, rows, 0, 0, header.width, rows, pixels.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

void DrawCurrentFrame(HDC hdc, int x, int y, const kinestrip::CFramePlayer& player) {
    if (player.FrameCount() == 0) return;
    DrawFrameBlock(hdc, x, y, player.Header(), player.GetFrame(player.CurrentFrame()));
}
