#include "editor/PreviewView.h"

#include <algorithm>

#include "bmp/BitmapFile.h"
#include "image/Nearest.h"
#include "ui/BitmapInfoHeader.h"
#include "ui/Canvas.h"

// The drawing functions below take their choices as an argument and do not read this variable.
PreviewChoices g_PreviewChoices;

namespace {

constexpr std::uint32_t kCheckLight = 0xFFFFFF, kCheckDark = 0xCCCCCC;
constexpr int kCheckSquare = 8;
constexpr std::uint32_t kCounterInk = 0x000000, kCounterPaper = 0xFFFFE0;

// The frame's caption sits on its top line; its text is about 12 pixels high.
constexpr int kFrameLine = 3, kCaptionHeight = 13;

// Neighbouring squares differ because the two square indices are added: (8, 0) gives 1, dark, and
// (8, 8) gives 2, light again.
std::uint32_t Checker(int x, int y) { return ((x / kCheckSquare + y / kCheckSquare) % 2) ? kCheckDark : kCheckLight; }

// 0xRRGGBB as 0xBBGGRR, and back.
std::uint32_t RedBlueExchanged(std::uint32_t p) { return (p & 0x00FF00) | (p >> 16 & 0xFF) | (p & 0xFF) << 16; }

// A COLORREF keeps red in its lowest byte, while the composed pixels keep it in bits 16 to 23, so
// the channels are put in the other order.
std::uint32_t DialogColour() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return (std::uint32_t(GetRValue(face)) << 16) | (std::uint32_t(GetGValue(face)) << 8) | GetBValue(face);
}

struct Shown {
    int width;
    int height;
};

// The size the picture takes on screen. Fit zooms by a whole factor while
// the picture fits, so pixels stay square, and shrinks a larger one, as 1×
// does too.
Shown ShownSize(int width, int height, const RECT& area, PreviewZoom zoom) {
    const std::int64_t roomX = area.right - area.left, roomY = area.bottom - area.top;
    switch (zoom) {
        case PreviewZoom::One:
            if (width <= roomX && height <= roomY) return {width, height};
            break;  // shrunk as Fit shrinks it
        case PreviewZoom::Two: return {width * 2, height * 2};
        case PreviewZoom::Four: return {width * 4, height * 4};
        case PreviewZoom::Eight: return {width * 8, height * 8};
        case PreviewZoom::Fit: break;
    }
    if (width <= roomX && height <= roomY) {
        const std::int64_t factor = std::max<std::int64_t>(1, std::min(roomX / width, roomY / height));
        return {int(width * factor), int(height * factor)};
    }
    if (roomX * height <= roomY * width) return {int(roomX), int(std::max<std::int64_t>(1, height * roomX / width))};
    return {int(std::max<std::int64_t>(1, width * roomY / height)), int(roomY)};
}

// Where a picture of width × rows lands in the frame, and the part of the
// area it covers (empty when none).
struct Placement {
    Shown shown;
    int left, top;      // the shown picture's top left corner
    int firstX, lastX;  // the columns of the area it covers
    int firstY, lastY;  // the rows of the area it covers
    bool Covers() const { return firstX < lastX && firstY < lastY; }
    // The picture's row (top first) that the frame's row y shows: nearest neighbour.
    std::int64_t SourceRow(int y, std::int64_t rows) const {
        return image::NearestSource(y - top, 0, rows, shown.height);
    }
};

Placement Place(int width, int rows, int frameWidth, int frameHeight, const RECT& area, PreviewZoom zoom, POINT pan) {
    Placement place{ShownSize(width, rows, area, zoom), 0, 0, 0, 0, 0, 0};
    // Centred on the frame as a 1:1 picture always was, each half on its own.
    place.left = frameWidth / 2 - place.shown.width / 2;
    place.top = frameHeight / 2 - place.shown.height / 2;
    // One that the area holds stays in it whole: the caption above it would
    // take the top rows of a picture shrunk to the area's height.
    auto within = [](int at, int size, LONG first, LONG end) {
        return size <= end - first ? std::clamp(at, int(first), int(end) - size) : at;
    };
    place.left = within(place.left, place.shown.width, area.left, area.right);
    place.top = within(place.top, place.shown.height, area.top, area.bottom);
    // One larger than the area moves by the pan, and always covers the area.
    auto panned = [](int at, int size, LONG first, LONG end, LONG by) {
        return size > end - first ? std::clamp(at - int(by), int(end) - size, int(first)) : at;
    };
    place.left = panned(place.left, place.shown.width, area.left, area.right, pan.x);
    place.top = panned(place.top, place.shown.height, area.top, area.bottom, pan.y);
    place.firstX = std::max(int(area.left), place.left);
    place.lastX = std::min(int(area.right), place.left + place.shown.width);
    place.firstY = std::max(int(area.top), place.top);
    place.lastY = std::min(int(area.bottom), place.top + place.shown.height);
    return place;
}

// Glyphs of 5 × 7 pixels for the counter, a row a string.
struct Glyph {
    char character;
    std::array<const char*, 7> rows;
};
// Each character takes a cell of 5 + 1 = 6 pixels across.
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphGap = 1, kCounterMargin = 2;
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Covers the digits, slash and space that FrameCounterText produces; any other character gives
// nullptr, which callers must check.
const Glyph* GlyphOf(char c) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == c) return &glyph;
    return nullptr;
}

// A 32-bit top-down block drawn 1:1 into the window at (x, y).
void Blit(HWND window, int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels) {
    if (width <= 0 || height <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader = BitmapInfoHeader(width, -height, 32);
    const HDC dc = GetDC(window);
    StretchDIBits(dc, x, y, width, height, 0, 0, width, height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
}

struct FrameSize {
    int width;
    int height;
};
// If the window cannot be measured the rectangle stays zero, PictureArea then comes out empty and
// nothing is drawn.
FrameSize SizeOf(HWND frame) {
    RECT rect{};
    GetWindowRect(frame, &rect);
    return {int(rect.right - rect.left), int(rect.bottom - rect.top)};
}

}  // namespace

// Adding half the divisor before dividing rounds to nearest: 24 frames give 2024 / 48 = 42 ms, and
// 15 give 2015 / 30 = 67 ms. Zero or a negative speed falls back to 100 ms, which also avoids
// dividing by zero.
UINT PreviewIntervalMs(int framesPerSecond) {
    return framesPerSecond > 0 ? UINT((2000 + framesPerSecond) / (2 * framesPerSecond)) : 100;
}

PreviewZoom ZoomedIn(PreviewZoom zoom) {
    switch (zoom) {
        case PreviewZoom::One: return PreviewZoom::Two;
        case PreviewZoom::Two: return PreviewZoom::Four;
        case PreviewZoom::Four: return PreviewZoom::Eight;
        case PreviewZoom::Eight:
        case PreviewZoom::Fit: return PreviewZoom::Fit;
    }
    return zoom;
}

PreviewZoom ZoomedOut(PreviewZoom zoom) {
    switch (zoom) {
        case PreviewZoom::One:
        case PreviewZoom::Two: return PreviewZoom::One;
        case PreviewZoom::Four: return PreviewZoom::Two;
        case PreviewZoom::Eight: return PreviewZoom::Four;
        case PreviewZoom::Fit: return PreviewZoom::Eight;
    }
    return zoom;
}

std::string FrameCounterText(int index, int count) { return std::to_string(index + 1) + " / " + std::to_string(count); }

SIZE PanRoom(int width, int height, const RECT& area, PreviewZoom zoom) {
    const Shown shown = ShownSize(width, height, area, zoom);
    return {std::max(0, (shown.width - int(area.right - area.left) + 1) / 2),
            std::max(0, (shown.height - int(area.bottom - area.top) + 1) / 2)};
}

POINT PannedCorner(int width, int height, int frameWidth, int frameHeight, const RECT& area, PreviewZoom zoom,
                   POINT pan) {
    const Placement place = Place(width, height, frameWidth, frameHeight, area, zoom, pan);
    // Where the picture fits one way, the first pixel in view is at its edge.
    return {LONG(std::int64_t(place.firstX - place.left) * width / place.shown.width),
            LONG(place.SourceRow(place.firstY, height))};
}

// A frame of 100 × 80 gives left 3, top 13, right 97, bottom 77. The lower bounds keep right and
// bottom from passing left and top in a tiny frame, so the area is then empty rather than
// inverted.
RECT PictureArea(int frameWidth, int frameHeight) {
    return {kFrameLine, kCaptionHeight, std::max(kFrameLine, frameWidth - kFrameLine),
            std::max(kCaptionHeight, frameHeight - kFrameLine)};
}

std::vector<std::uint32_t> ComposeFrame(const bmp::FrameView& picture, int frameWidth, int frameHeight,
                                        const RECT& area, PreviewZoom zoom, PreviewBackground background, POINT pan) {
    const int areaWidth = std::max(0, int(area.right - area.left)),
              areaHeight = std::max(0, int(area.bottom - area.top));
    std::vector<std::uint32_t> out(std::size_t(areaWidth) * std::size_t(areaHeight));
    const bool checkered = background != PreviewBackground::DialogColour;
    const std::uint32_t face = DialogColour();
    for (int y = 0; y < areaHeight; ++y)
        for (int x = 0; x < areaWidth; ++x)
            out[std::size_t(y) * std::size_t(areaWidth) + std::size_t(x)] =
                checkered ? Checker(int(area.left) + x, int(area.top) + y) : face;
    if (!picture.whole() || areaWidth == 0 || areaHeight == 0) return out;
    const int width = picture.width;
    const int rows = picture.rows();
    const Placement place = Place(width, rows, frameWidth, frameHeight, area, zoom, pan);
    if (!place.Covers()) return out;

    // Scaled by GDI's one scaler, and laid over the background by its
    // transparent copy, which holds the rule of black as transparent: the
    // picture is scaled first into a canvas of the area's size, so that the
    // copy goes over the pixels shown alone, each of them the picture's pixel
    // under it. The frame's pixels are red first, a device-independent
    // bitmap's blue first: the picture is laid with the two exchanged, over a
    // background exchanged the same way, and the area's pixels are exchanged
    // back once. Black, the key colour, is the same either way.
    const bool keyed = background == PreviewBackground::BlackAsTransparent;
    CCanvas composed, scaled;
    if (!composed.Create(areaWidth, areaHeight) || (keyed && !scaled.Create(areaWidth, areaHeight))) return out;
    for (std::uint32_t& p : out) p = RedBlueExchanged(p);
    BITMAPINFO areaInfo{};
    areaInfo.bmiHeader = BitmapInfoHeader(areaWidth, -areaHeight, 32);
    StretchDIBits(composed.Dc(), 0, 0, areaWidth, areaHeight, 0, 0, areaWidth, areaHeight, out.data(), &areaInfo,
                  DIB_RGB_COLORS, SRCCOPY);
    BITMAPINFO pictureInfo{};
    pictureInfo.bmiHeader = BitmapInfoHeader(width, picture.height, 24);
    StretchDIBits((keyed ? scaled : composed).Dc(), place.left - int(area.left), place.top - int(area.top),
                  place.shown.width, place.shown.height, 0, 0, width, rows, picture.frame.data(), &pictureInfo,
                  DIB_RGB_COLORS, SRCCOPY);
    if (keyed) {
        const int x = place.firstX - int(area.left), y = place.firstY - int(area.top);
        const int coveredWidth = place.lastX - place.firstX, coveredHeight = place.lastY - place.firstY;
        TransparentBlt(composed.Dc(), x, y, coveredWidth, coveredHeight, scaled.Dc(), x, y, coveredWidth, coveredHeight,
                       RGB(0, 0, 0));
    }
    GetDIBits(composed.Dc(), composed.Bitmap(), 0, UINT(areaHeight), out.data(), &areaInfo, DIB_RGB_COLORS);
    for (std::uint32_t& p : out) p = RedBlueExchanged(p);
    return out;
}

void DrawFrameCounter(HWND frame, const std::string& text) {
    // The last character needs no gap after it: "3 / 8" has five characters, giving 5 * 6 - 1 + 4
    // = 33 pixels.
    const int width = int(text.size()) * (kGlyphWidth + kGlyphGap) - kGlyphGap + 2 * kCounterMargin;
    const int height = kGlyphHeight + 2 * kCounterMargin;
    // Without this an empty text would still paint a box 3 pixels wide.
    if (text.empty()) return;
    std::vector<std::uint32_t> box(std::size_t(width) * std::size_t(height), kCounterPaper);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = GlyphOf(text[i]);
        // An unknown character leaves its cell blank, and the ones after it keep their places.
        if (!glyph) continue;
        const int glyphLeft = kCounterMargin + int(i) * (kGlyphWidth + kGlyphGap);
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int column = 0; column < kGlyphWidth; ++column)
                if (glyph->rows[std::size_t(row)][column] == '#')
                    box[std::size_t(kCounterMargin + row) * std::size_t(width) + std::size_t(glyphLeft + column)] =
                        kCounterInk;
    }
    const FrameSize size = SizeOf(frame);
    const RECT area = PictureArea(size.width, size.height);
    // Leaves one pixel between the box and the area's edges. In a frame of 100 × 80 the 33 × 11
    // box lands at (63, 65).
    Blit(frame, int(area.right) - width - 1, int(area.bottom) - height - 1, width, height, box);
}
