// Transfers between device contexts: what lands where, what is left out,
// and which part of a window's surface a screen must show as drawn.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"
#include "platform/win/Window.h"

namespace {

using platform::gdi::MakePixel;
using platform::gdi::Surface;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC holding a bitmap whose pixel (x, y) is RGB(x, y, 100); black
// where `black` says so.
class Source {
public:
    // The predicate is a plain function pointer, so a lambda passed here must capture nothing.
    // Without one, no pixel is made black.
    Source(int width, int height, bool (*black)(int x, int y) = nullptr)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(dc_, width, height)) {
        // SetPixel on a memory DC draws into the bitmap selected there, so the selection has to
        // come before the loop.
        SelectObject(dc_, bitmap_);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(dc_, x, y, black && black(x, y) ? kBlack : RGB(BYTE(x), BYTE(y), 100));
    }
    ~Source() {
        // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }

private:
    // It stands before bitmap_ because members are initialised in this order and the bitmap is
    // created from the DC.
    HDC dc_;
    HBITMAP bitmap_;
};

// This repeats the formula in Source as the expected value. The constant blue of 100 keeps every
// such colour apart from the green background and from black; even (0, 0) is RGB(0, 0, 100).
COLORREF FromSource(int x, int y) { return RGB(BYTE(x), BYTE(y), 100); }

class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::NewWindow fields(platform::win::WindowClass::Dialog);
        fields.rect = {0, 0, 20, 10};
        window = platform::win::CreateWindowRecord(std::move(fields));
        dc = GetDC(window);
        // A known background: every pixel green.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) SetPixel(dc, x, y, kGreen);
        // Painting the background counted as drawing. Clearing the flag makes the tests see only
        // their own transfers, and the next one starts a new drawnArea instead of extending the
        // old.
        platform::win::FindWindow(window)->drawn = false;
    }
    void TearDown() override {
        ReleaseDC(window, dc);
        DestroyWindow(window);
    }
    const platform::win::Window& model() const { return *platform::win::FindWindow(window); }

    HWND window = nullptr;
    HDC dc = nullptr;
};

TEST_F(Transfer, AnOversizedCopyAtANegativePositionTakesOnlyTheOverlap) {
    Source source(8, 6);
    // The 8 × 6 source lands on x from -3 to 4 and y from -2 to 3. Inside the window that leaves 5
    // × 4 pixels, the first of which shows source pixel (3, 2). The 4000 adds nothing beyond the
    // source's edge.
    ASSERT_TRUE(BitBlt(dc, -3, -2, 4000, 4000, source.dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool covered = x < 5 && y < 4;
            ASSERT_EQ(GetPixel(dc, x, y), covered ? FromSource(x + 3, y + 2) : kGreen) << "at " << x << ", " << y;
        }
    ASSERT_TRUE(model().drawn);
    EXPECT_EQ(model().drawnArea.left, 0);
    EXPECT_EQ(model().drawnArea.top, 0);
    // Right and bottom are exclusive: the last column drawn is 4 and the last row is 3.
    EXPECT_EQ(model().drawnArea.right, 5);
    EXPECT_EQ(model().drawnArea.bottom, 4);
}

TEST_F(Transfer, TheDrawnAreaGrowsToHoldEveryDrawing) {
    Source source(2, 2);
    BitBlt(dc, 3, 4, 2, 2, source.dc(), 0, 0, SRCCOPY);
    BitBlt(dc, 15, 1, 2, 2, source.dc(), 0, 0, SRCCOPY);
    // Wholly outside: nothing drawn, nothing to show.
    BitBlt(dc, 30, 30, 2, 2, source.dc(), 0, 0, SRCCOPY);
    // The two copies cover 3 to 5 by 4 to 6 and 15 to 17 by 1 to 3, and the area is the rectangle
    // around both. Had the outside copy counted, right would be 32.
    EXPECT_EQ(model().drawnArea.left, 3);
    EXPECT_EQ(model().drawnArea.top, 1);
    EXPECT_EQ(model().drawnArea.right, 17);
    EXPECT_EQ(model().drawnArea.bottom, 6);
}

TEST_F(Transfer, TransparentCopyLeavesBlackOut) {
    Source source(4, 3, [](int x, int y) { return x == 1 || (x == 3 && y == 2); });
    ASSERT_TRUE(TransparentBlt(dc, 2, 1, 4, 3, source.dc(), 0, 0, 4, 3, kBlack));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool black = x == 1 || (x == 3 && y == 2);
            ASSERT_EQ(GetPixel(dc, 2 + x, 1 + y), black ? kGreen : FromSource(x, y)) << "at " << x << ", " << y;
        }
    // These two pixels lie just right of and just below the 4 × 3 target, which starts at (2, 1).
    EXPECT_EQ(GetPixel(dc, 6, 1), kGreen);
    EXPECT_EQ(GetPixel(dc, 2, 4), kGreen);
}

TEST_F(Transfer, TransparentCopyLeavesOutTheColourItIsGiven) {
    Source source(2, 1);
    // The two source pixels differ by 1 in red alone, so this also shows that the colour must
    // match exactly.
    ASSERT_TRUE(TransparentBlt(dc, 0, 0, 2, 1, source.dc(), 0, 0, 2, 1, FromSource(1, 0)));
    EXPECT_EQ(GetPixel(dc, 0, 0), FromSource(0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), kGreen);
}

TEST_F(Transfer, TransparentCopyStretchesAndClips) {
    Source source(2, 2);
    // No source pixel is red, so nothing is left out for its colour. The target spans x from -1 to
    // 2: column 0 of the window is the second half of source column 0, and columns 1 and 2 show
    // source column 1.
    ASSERT_TRUE(TransparentBlt(dc, -1, 0, 4, 4, source.dc(), 0, 0, 2, 2, kRed));
    // Each source pixel becomes 2 × 2; the first column lies left of the target.
    EXPECT_EQ(GetPixel(dc, 0, 0), FromSource(0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), FromSource(1, 0));
    EXPECT_EQ(GetPixel(dc, 2, 3), FromSource(1, 1));
    EXPECT_EQ(GetPixel(dc, 0, 2), FromSource(0, 1));
    EXPECT_EQ(GetPixel(dc, 3, 0), kGreen);
    EXPECT_EQ(GetPixel(dc, 0, 4), kGreen);
}

// The key colour where a scaled copy could drift from it: black along the
// source's edges, the copy enlarged, shrunk, clipped at the target's edges,
// and from a source mirrored first (as the Preview's stage mirrors a frame
// facing left). Each destination pixel is the source pixel under its start,
// the background where that is black.
TEST_F(Transfer, TransparentCopyLeavesOutTheKeyAtTheEdgesScaledUpAndDown) {
    constexpr int kWidth = 8, kHeight = 6;
    auto edge = [](int x, int y) { return x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1; };
    const struct Case {
        const char* name;
        int x, y, width, height;
        bool mirrored;
    } cases[] = {
        {"the same size", 3, 2, 8, 6, false}, {"enlarged", 1, 0, 19, 10, false},
        {"shrunk", 5, 3, 5, 4, false},        {"enlarged past the edges", -7, -5, 30, 17, false},
        {"mirrored", 2, 1, 12, 7, true},
    };
    Source plain(kWidth, kHeight, [](int x, int y) { return x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1; });
    Source mirrored(kWidth, kHeight);
    ASSERT_TRUE(StretchBlt(mirrored.dc(), kWidth, 0, -kWidth, kHeight, plain.dc(), 0, 0, kWidth, kHeight, SRCCOPY));
    for (const Case& c : cases) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) SetPixel(dc, x, y, kGreen);
        ASSERT_TRUE(TransparentBlt(dc, c.x, c.y, c.width, c.height, (c.mirrored ? mirrored : plain).dc(), 0, 0, kWidth,
                                   kHeight, kBlack));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const int dx = x - c.x, dy = y - c.y;
                COLORREF expected = kGreen;
                if (dx >= 0 && dy >= 0 && dx < c.width && dy < c.height) {
                    const int sx = dx * kWidth / c.width, sy = dy * kHeight / c.height;
                    const int fromX = c.mirrored ? kWidth - 1 - sx : sx;
                    if (!edge(fromX, sy)) expected = FromSource(fromX, sy);
                }
                ASSERT_EQ(GetPixel(dc, x, y), expected) << c.name << " at " << x << ", " << y;
            }
    }
}

// A constant-opacity blend of the source over the green background:
// nothing at 0, the source at 255, the rounded mean between; scaled and
// clipped as every stretched copy is.
TEST_F(Transfer, BlendLaysTheSourceOverAtOneOpacity) {
    Source source(2, 2);
    const struct Case {
        BYTE alpha;
        COLORREF (*expected)(int x, int y);
    } cases[] = {
        {0, [](int, int) { return kGreen; }},
        {255, [](int x, int y) { return FromSource(x / 2, y / 2); }},
        {128,
         [](int x, int y) {
             const COLORREF over = FromSource(x / 2, y / 2);
             auto mix = [](int a, int b) { return BYTE((a * 128 + b * 127 + 127) / 255); };
             return RGB(mix(GetRValue(over), 0), mix(GetGValue(over), 255), mix(GetBValue(over), 0));
         }},
    };
    for (const Case& c : cases) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) SetPixel(dc, x, y, kGreen);
        ASSERT_TRUE(AlphaBlend(dc, -2, 8, 4, 4, source.dc(), 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, c.alpha, 0}));
        // The source's right column, scaled to 2 × 2, covers (0..1, 8..9); the rest is off the target.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool covered = x < 2 && y >= 8;
                ASSERT_EQ(GetPixel(dc, x, y), covered ? c.expected(x + 2, y - 8) : kGreen)
                    << "alpha " << int(c.alpha) << " at " << x << ", " << y;
            }
    }
    EXPECT_FALSE(AlphaBlend(dc, 0, 0, 2, 2, source.dc(), 0, 0, 2, 2, BLENDFUNCTION{1, 0, 128, 0}));
    EXPECT_FALSE(AlphaBlend(dc, 0, 0, 0, 2, source.dc(), 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
}

TEST_F(Transfer, TransparentCopyRefusesEmptyAndNegativeSizes) {
    Source source(2, 2);
    // Each call has one bad argument: an empty target, a negative target height, a negative source
    // width, no source. The checks after them show that a refusal leaves the pixels and the drawn
    // flag alone.
    EXPECT_FALSE(TransparentBlt(dc, 0, 0, 0, 2, source.dc(), 0, 0, 2, 2, kBlack));
    EXPECT_FALSE(TransparentBlt(dc, 0, 0, 2, -2, source.dc(), 0, 0, 2, 2, kBlack));
    EXPECT_FALSE(TransparentBlt(dc, 0, 0, 2, 2, source.dc(), 0, 0, -2, 2, kBlack));
    EXPECT_FALSE(TransparentBlt(dc, 0, 0, 2, 2, nullptr, 0, 0, 2, 2, kBlack));
    EXPECT_FALSE(model().drawn);
    EXPECT_EQ(GetPixel(dc, 0, 0), kGreen);
}

}  // namespace
