/*
 * Runs the drawing calls on small in-memory targets and compares the result with pictures written
 * as rows of letters. Most cases follow one path: MemoryDC makes a grey target, the call under
 * test draws on it, and FirstWrongPixel reads it back and gives an empty string on a match.
 * Refused calls get the same check against an all-grey picture, so a partial draw before the
 * refusal would show. The tests also fix when a bitmap handle may be deleted, and that a surface
 * gives the same pixels whether or not it was drawn into.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

using platform::gdi::Pixel;

// A memory DC with a bitmap, filled with one colour.
class MemoryDC {
public:
    MemoryDC(int width, int height, COLORREF fill) : dc_(CreateCompatibleDC(nullptr)) {
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        SelectObject(dc_, bitmap_);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) SetPixel(dc_, x, y, fill);
    }
    // The DC goes first, because DeleteObject refuses a bitmap that is still selected into a DC;
    // in the other order the bitmap would stay behind.
    ~MemoryDC() {
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // The destructor deletes both handles, so a copy would delete them a second time.
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    // Lets a MemoryDC stand wherever a call takes an HDC; the handle is valid only while the
    // object lives.
    operator HDC() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_ = nullptr;
};

// Expected pixels as rows of characters, each naming a colour.
using Picture = std::vector<std::string>;

COLORREF ColourOf(char c) {
    switch (c) {
        case 'r': return RGB(255, 0, 0);
        case 'g': return RGB(0, 255, 0);
        case 'b': return RGB(0, 0, 255);
        case 'w': return RGB(255, 255, 255);
        case 'k': return RGB(0, 0, 0);
        // Any letter not listed above also ends here, so a typo in a picture reads as background.
        default: return RGB(128, 128, 128);  // '.': the background
    }
}
const COLORREF kBackground = ColourOf('.');

// Empty when the DC shows the picture, else where and how it differs first.
std::string FirstWrongPixel(HDC dc, const Picture& expected) {
    // The expected picture sets the area compared: target pixels outside its rows and columns are
    // not looked at.
    for (int y = 0; y < int(expected.size()); ++y)
        for (int x = 0; x < int(expected[std::size_t(y)].size()); ++x) {
            const COLORREF want = ColourOf(expected[std::size_t(y)][std::size_t(x)]);
            const COLORREF got = GetPixel(dc, x, y);
            if (got != want) {
                std::ostringstream out;
                // std::hex stays in force for both values. A COLORREF keeps red in its lowest
                // byte, so red prints as 0xff and blue as 0xff0000.
                out << "first wrong pixel at (" << x << ", " << y << "): got 0x" << std::hex << got << ", want 0x"
                    << want;
                return out.str();
            }
        }
    return {};
}

// A 24-bit block from top-down rows of colour names, stored bottom-up or top-down.
struct Block {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
};

Block MakeBlock(const Picture& rows, bool bottomUp) {
    Block block;
    // The first row sets the width for all, so there must be at least one row and the rows must be
    // equally long.
    const int width = int(rows[0].size()), height = int(rows.size());
    // Rows of a block start on multiples of four bytes. Three pixels take 9 bytes, and (9 + 3) / 4
    // * 4 = 12, which leaves 3 fill bytes per row.
    const int stride = (width * 3 + 3) / 4 * 4;
    block.bits.assign(std::size_t(stride * height), 0xEE);  // fill bytes must not show
    for (int y = 0; y < height; ++y) {
        // With two rows stored bottom-up, the top row y = 0 goes to stored row 1 and y = 1 to
        // stored row 0.
        const int stored = bottomUp ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
            const COLORREF c = ColourOf(rows[std::size_t(y)][std::size_t(x)]);
            BYTE* p = &block.bits[std::size_t(stored * stride + x * 3)];
            // 24-bit blocks store blue first, the reverse of the order in which RGB takes its
            // arguments.
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    }
    // A negative height marks the rows as stored top-down. The image size after BI_RGB may stay 0
    // for uncompressed blocks; the refusal test below sets it to a wrong value.
    block.info.bmiHeader = {40, width, bottomUp ? height : -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return block;
}

const Picture kSource = {
    "rgb",
    "wkr",
};

struct StretchCase {
    const char* name;
    // Only changes how MakeBlock stores the rows; the picture drawn must be upright either way.
    bool bottomUp;
    // The target rectangle. The source is the whole 3 × 2 block in each case.
    int x, y, width, height;
    Picture expected;  // of a 5 × 4 target
};

// Scaling repeats source pixels without blending. At width 5, column x shows source column x * 3 /
// 5, giving 0, 0, 1, 1, 2 and so "rrggb". At (-1, -1) the first visible pixel is source (1, 1),
// the k. Near INT32_MAX, x + width no longer fits an int, so clipping must not rest on that sum.
// At the largest size the whole target lies within the first source pixel.
const StretchCase kStretchCases[] = {
    {"bottom-up, 1:1", true, 1, 1, 3, 2, {".....", ".rgb.", ".wkr.", "....."}},
    {"top-down, 1:1", false, 1, 1, 3, 2, {".....", ".rgb.", ".wkr.", "....."}},
    {"clipped at the top left", true, -1, -1, 3, 2, {"kr...", ".....", ".....", "....."}},
    {"clipped at the bottom right", false, 3, 3, 3, 2, {".....", ".....", ".....", "...rg"}},
    {"doubled height", true, 0, 0, 3, 4, {"rgb..", "rgb..", "wkr..", "wkr.."}},
    {"doubled width", false, 0, 0, 5, 2, {"rrggb", "wwkkr", ".....", "....."}},
    {"at the far right", false, INT32_MAX - 1, 0, 3, 2, {".....", ".....", ".....", "....."}},
    {"at the far bottom", true, 0, INT32_MAX - 1, 3, 2, {".....", ".....", ".....", "....."}},
    {"stretched to the largest size", true, 0, 0, INT32_MAX, INT32_MAX, {"rrrrr", "rrrrr", "rrrrr", "rrrrr"}},
};

TEST(StretchDIBits, DrawsBlocksScaledAndClipped) {
    for (const StretchCase& c : kStretchCases) {
        MemoryDC dc(5, 4, kBackground);
        const Block block = MakeBlock(kSource, c.bottomUp);
        // The result counts the source rows, not the rows that reached the target: it is 2 even
        // for a rectangle wholly outside.
        EXPECT_EQ(StretchDIBits(dc, c.x, c.y, c.width, c.height, 0, 0, 3, 2, block.bits.data(), &block.info,
                                DIB_RGB_COLORS, SRCCOPY),
                  2)
            << c.name;
        EXPECT_EQ(FirstWrongPixel(dc, c.expected), "") << c.name;
    }
}

TEST(StretchDIBits, RefusesWhatItCannotDrawAndLeavesTheTarget) {
    // One target serves both refused calls, so the single comparison at the end covers them
    // together.
    MemoryDC dc(5, 4, kBackground);
    Block block = MakeBlock(kSource, true);
    block.info.bmiHeader.biBitCount = 8;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, block.bits.data(), &block.info, DIB_RGB_COLORS, SRCCOPY), 0);
    // Built afresh to undo the changed bit count, so that the size below is the only thing wrong.
    block = MakeBlock(kSource, true);
    // Two rows of 12 bytes need 24.
    block.info.bmiHeader.biSizeImage = 4;  // shorter than the rows
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 2, 0, 0, 3, 2, block.bits.data(), &block.info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(FirstWrongPixel(dc, {".....", ".....", ".....", "....."}), "");
}

TEST(BitBlt, CopiesTheOverlapAndLeavesTheRest) {
    MemoryDC source(3, 2, ColourOf('r'));
    // One pixel of another colour shows which way round and how far the copy moved.
    SetPixel(source, 2, 1, ColourOf('b'));
    MemoryDC target(5, 4, kBackground);
    // Source rectangle reaches one column past the source's right edge.
    EXPECT_TRUE(BitBlt(target, 2, 1, 4, 2, source, 0, 0, SRCCOPY));
    // Source (2, 1) lands on (2 + 2, 1 + 1) = (4, 2), the b. The missing fourth source column
    // would fall on target column 5, which is outside as well.
    EXPECT_EQ(FirstWrongPixel(target, {".....", "..rrr", "..rrb", "....."}), "");
}

TEST(BitBlt, WithinOneSurfaceReadsThePixelsAsTheyWere) {
    MemoryDC dc(4, 1, kBackground);
    SetPixel(dc, 0, 0, ColourOf('r'));
    SetPixel(dc, 1, 0, ColourOf('g'));
    // Source and target overlap at column 1. Copying left to right in place would overwrite the g
    // with r before it is read and give "rrr."; the expected "rrg." needs the old pixels.
    EXPECT_TRUE(BitBlt(dc, 1, 0, 2, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(FirstWrongPixel(dc, {"rrg."}), "");
}

// The 3 × 2 picture kSource, in a memory DC.
void DrawSource(HDC dc) {
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(dc, x, y, ColourOf(kSource[std::size_t(y)][std::size_t(x)]));
}

struct StretchBltCase {
    const char* name;
    // A negative size runs back from x or y, which is then the edge just past the rectangle: x = 4
    // with width -3 covers columns 1 to 3, mirrored.
    int x, y, width, height;
    Picture expected;  // of a 5 × 4 target
};

TEST(StretchBlt, ScalesAndMirrorsWithNegativeSizes) {
    // In the last case x = 2 with width -3 covers columns -1 to 1. The mirrored top row "bgr"
    // loses its b at the left, and the single target row shows the upper source row.
    const StretchBltCase cases[] = {
        {"1:1", 1, 1, 3, 2, {".....", ".rgb.", ".wkr.", "....."}},
        {"mirrored left to right", 4, 1, -3, 2, {".....", ".bgr.", ".rkw.", "....."}},
        {"mirrored top to bottom", 1, 3, 3, -2, {".....", ".wkr.", ".rgb.", "....."}},
        {"mirrored both ways", 3, 2, -3, -2, {"rkw..", "bgr..", ".....", "....."}},
        {"mirrored, doubled in width", 5, 0, -5, 2, {"bggrr", "rkkww", ".....", "....."}},
        {"mirrored, clipped at the left", 2, 0, -3, 1, {"gr...", ".....", ".....", "....."}},
    };
    MemoryDC source(3, 2, kBackground);
    DrawSource(source);
    for (const StretchBltCase& c : cases) {
        // A new target per case, so that no pixels of the case before can satisfy the comparison.
        MemoryDC dc(5, 4, kBackground);
        EXPECT_TRUE(StretchBlt(dc, c.x, c.y, c.width, c.height, source, 0, 0, 3, 2, SRCCOPY)) << c.name;
        EXPECT_EQ(FirstWrongPixel(dc, c.expected), "") << c.name;
    }
}

TEST(StretchBlt, RefusesEmptyAndNegativeSourcesAndLeavesTheTarget) {
    MemoryDC source(3, 2, kBackground);
    DrawSource(source);
    MemoryDC dc(5, 4, kBackground);
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 0, 2, source, 0, 0, 3, 2, SRCCOPY));
    // Only the target may be mirrored by a negative size; a negative source width is refused.
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 3, 2, source, 0, 0, -3, 2, SRCCOPY));
    // INT32_MIN has no positive counterpart in an int, so its size cannot be had by negating it.
    EXPECT_FALSE(StretchBlt(dc, 0, 0, INT32_MIN, 2, source, 0, 0, 3, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dc, 0, 0, 3, 2, nullptr, 0, 0, 3, 2, SRCCOPY));
    EXPECT_EQ(FirstWrongPixel(dc, {".....", ".....", ".....", "....."}), "");
}

TEST(Gdi, BitmapSelectedIntoADcIsNotDeleted) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    // The refusal must leave the bitmap whole: the same handle is deleted with success once the DC
    // has let go of it.
    EXPECT_FALSE(DeleteObject(bitmap));
    // Putting the earlier bitmap back is what frees this one for deletion.
    SelectObject(dc, previous);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "a stale handle finds nothing";
}

TEST(Gdi, SelectingBackWhatSelectObjectReturnedReleasesTheBitmap) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    ASSERT_NE(previous, nullptr) << "a new memory DC holds a bitmap of its own";
    // SelectObject returns what the DC held until now, here the bitmap selected two steps earlier.
    EXPECT_EQ(SelectObject(dc, previous), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap)) << "the bitmap is no longer selected";
    // The DC's own bitmap is shared by every new memory DC and never deleted.
    const HDC other = CreateCompatibleDC(nullptr);
    const HBITMAP second = CreateCompatibleBitmap(other, 2, 2);
    // The second DC started with the same handle as the first, which shows that the initial bitmap
    // is shared.
    EXPECT_EQ(SelectObject(other, second), previous);
    DeleteObject(previous);
    // The handle still selects after the DeleteObject call, so that call did not destroy the
    // shared bitmap.
    EXPECT_EQ(SelectObject(other, previous), second);
    EXPECT_TRUE(DeleteObject(second));
    DeleteDC(other);
    DeleteDC(dc);
}

struct IconPlacement {
    int x, y;
    Picture expected;  // of a 5 × 4 target
};

TEST(DrawIcon, DrawsOnlyWhatLiesOnTheTarget) {
    // Only the big image has pixels; the small one is left empty, as DrawIcon is expected to draw
    // the 32 × 32 image.
    platform::gdi::Icon icon{platform::gdi::Surface(32, 32, platform::gdi::MakePixel(0xFF, 0, 0)), {}};
    const HICON handle = platform::gdi::AddIcon(std::move(icon));
    // At (-30, -29) the icon keeps 32 - 30 = 2 columns and 32 - 29 = 3 rows on the target. The
    // other positions lie wholly outside, some so far that adding 32 would overflow, and must
    // still count as success.
    const IconPlacement placements[] = {
        {-30, -29, {"rr...", "rr...", "rr...", "....."}},
        {INT32_MAX - 10, 0, {".....", ".....", ".....", "....."}},
        {0, INT32_MAX - 10, {".....", ".....", ".....", "....."}},
        {INT32_MIN, INT32_MIN, {".....", ".....", ".....", "....."}},
    };
    for (const IconPlacement& p : placements) {
        MemoryDC dc(5, 4, kBackground);
        EXPECT_TRUE(DrawIcon(dc, p.x, p.y, handle));
        EXPECT_EQ(FirstWrongPixel(dc, p.expected), "") << p.x << ", " << p.y;
    }
}

// An icon whose small image starts with red, a hole, green / a hole, blue, a
// hole; its big image is white.
HICON IconWithHoles() {
    using platform::gdi::MakePixel;
    // Pixel(0) is a hole, so everything not set below lets the target show through.
    platform::gdi::Surface small(16, 16, Pixel(0));
    small.SetPixel(0, 0, MakePixel(0xFF, 0, 0));
    small.SetPixel(2, 0, MakePixel(0, 0xFF, 0));
    small.SetPixel(1, 1, MakePixel(0, 0, 0xFF));
    return platform::gdi::AddIcon({platform::gdi::Surface(32, 32, MakePixel(0xFF, 0xFF, 0xFF)), std::move(small)});
}

TEST(DrawIconEx, DrawsTheImageOfTheSizeAskedForWholeOrInItsParts) {
    const HICON icon = IconWithHoles();
    const struct Case {
        int size;
        UINT flags;
        // DI_NORMAL leaves the background in the holes, DI_IMAGE paints them black, and DI_MASK
        // gives black for picture and white for holes. Size 0 takes the big image, hence all
        // white.
        Picture expected;  // of a 3 × 2 target
    } cases[] = {
        {16, DI_NORMAL, {"r.g", ".b."}}, {16, DI_IMAGE, {"rkg", "kbk"}}, {16, DI_MASK, {"kwk", "wkw"}},
        {32, DI_NORMAL, {"www", "www"}}, {0, DI_NORMAL, {"www", "www"}},
    };
    for (const Case& c : cases) {
        MemoryDC dc(3, 2, kBackground);
        EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, c.size, c.size, 0, nullptr, c.flags));
        EXPECT_EQ(FirstWrongPixel(dc, c.expected), "") << "size " << c.size << ", flags " << c.flags;
    }
}

TEST(DrawIconEx, RefusesWhatItCannotDrawAndLeavesTheTarget) {
    const HICON icon = IconWithHoles();
    const struct Case {
        const char* name;
        HICON icon;
        int size;
        UINT step;
        UINT flags;
    } cases[] = {
        {"no icon", nullptr, 16, 0, DI_NORMAL},
        {"a size it has no image of", icon, 24, 0, DI_NORMAL},
        {"no part", icon, 16, 0, 0},
        {"another flag", icon, 16, 0, DI_NORMAL | 0x0008},
        {"an animation step", icon, 16, 1, DI_NORMAL},
    };
    for (const Case& c : cases) {
        MemoryDC dc(3, 2, kBackground);
        EXPECT_FALSE(DrawIconEx(dc, 0, 0, c.icon, c.size, c.size, c.step, nullptr, c.flags)) << c.name;
        EXPECT_EQ(FirstWrongPixel(dc, {"...", "..."}), "") << c.name;
    }
}

}  // namespace

// A surface holds no pixels until drawn into; sizing and filling it must
// still give the pixels they would give to one that holds them, and the
// screen may draw it as one colour only while nothing was drawn.
TEST(Surface, SizedAndFilledAlikeWhetherDrawnIntoOrNot) {
    using platform::gdi::MakePixel;
    using platform::gdi::Surface;
    const Pixel grey = MakePixel(0xC0, 0xC0, 0xC0), red = MakePixel(0xFF, 0, 0), blue = MakePixel(0, 0, 0xFF);
    const struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures; they can still name the
        // colours because those are compile-time constants.
        void (*steps)(Surface&);
        int width, height;
        // Row by row at the final width. Growing 2 × 2 to 3 × 2 keeps old pixels in place and puts
        // the new colour in the third column: grey, grey, red in each row.
        std::vector<Pixel> pixels;
        // The colour that Solid() must report, or nullopt. Drawing rules it out for good in these
        // cases: even a Fill afterwards, which leaves one colour, gives nullopt.
        std::optional<Pixel> solid;
    } cases[] = {
        {"made", [](Surface&) {}, 2, 2, {grey, grey, grey, grey}, grey},
        {"filled", [](Surface& s) { s.Fill(blue); }, 2, 2, {blue, blue, blue, blue}, blue},
        {"grown in its own colour", [](Surface& s) { s.Resize(3, 1, grey); }, 3, 1, {grey, grey, grey}, grey},
        {"grown in another colour",
         [](Surface& s) { s.Resize(3, 2, red); },
         3,
         2,
         {grey, grey, red, grey, grey, red},
         std::nullopt},
        {"shrunk to nothing, then grown",
         [](Surface& s) { s.Resize(0, 0, red), s.Resize(2, 1, red); },
         2,
         1,
         {red, red},
         red},
        {"drawn into", [](Surface& s) { s.SetPixel(1, 0, blue); }, 2, 2, {grey, blue, grey, grey}, std::nullopt},
        {"drawn into, then filled",
         [](Surface& s) { s.SetPixel(1, 0, blue), s.Fill(red); },
         2,
         2,
         {red, red, red, red},
         std::nullopt},
        {"drawn into, then grown",
         [](Surface& s) { s.SetPixel(0, 1, blue), s.Resize(2, 3, grey); },
         2,
         3,
         {grey, grey, blue, grey, grey, grey},
         std::nullopt},
    };
    for (const Case& c : cases) {
        Surface surface(2, 2, grey);
        c.steps(surface);
        ASSERT_EQ(surface.Width(), c.width) << c.name;
        ASSERT_EQ(surface.Height(), c.height) << c.name;
        // Asked before any pixel is read, so the answer reflects the steps alone.
        EXPECT_EQ(surface.Solid(), c.solid) << c.name;
        std::vector<Pixel> read;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) read.push_back(surface.PixelAt(x, y));
        EXPECT_EQ(read, c.pixels) << c.name << ", pixel by pixel";
        // The second way to read must agree with PixelAt in both values and row order.
        const auto all = surface.Pixels();
        EXPECT_EQ(std::vector<Pixel>(all.begin(), all.end()), c.pixels) << c.name << ", all at once";
    }
}
