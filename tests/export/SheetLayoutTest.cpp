// Packing and the grid: every box inside the sheet, none within the padding
// of another, the sheet cut to the boxes, and little room wasted.
#include <gtest/gtest.h>

#include <random>

#include "export/MaxRects.h"
#include "export/SheetLayout.h"

namespace {

using exports::BoxSize;
using exports::Rect;
using exports::SheetLayout;

// Rectangles grown by the padding on their right and bottom overlap.
bool TooClose(const Rect& a, const Rect& b, std::uint32_t padding) {
    // Both axes must overlap for a clash. With padding 2 and a 10 wide box at x 0, a neighbour at
    // x 12 is far enough, as 12 < 12 is false, while one at 11 is too close.
    return a.x < b.x + b.width + padding && b.x < a.x + a.width + padding && a.y < b.y + b.height + padding &&
           b.y < a.y + a.height + padding;
}

// A fixed seed repeats the same boxes from run to run, so a failure can be reproduced with the
// same standard library.
std::vector<BoxSize> RandomBoxes(std::size_t count, std::uint32_t smallest, std::uint32_t largest, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint32_t> side(smallest, largest);
    std::vector<BoxSize> boxes(count);
    // Braces evaluate from left to right, so the width is drawn before the height.
    for (BoxSize& box : boxes) box = {side(random), side(random)};
    return boxes;
}

struct PackCase {
    const char* what;
    std::vector<BoxSize> boxes;
    std::uint32_t padding;
    double leastFilled;  // the boxes' share of the sheet's area
};

TEST(PackedLayout, PlacesEveryBoxApartInsideATightSheet) {
    // A least share of 0.0 leaves the waste unchecked where padding or awkward shapes make it hard
    // to foretell. The padded single box must still fill its sheet, so padding is not added at the
    // outer edges. For the fifty 1 x 1 boxes, 0.9 allows 55 cells but not 56.
    const PackCase cases[] = {
        {"one box", {{7, 5}}, 0, 1.0},
        {"one box padded", {{7, 5}}, 4, 1.0},
        {"sixteen squares", std::vector<BoxSize>(16, {10, 10}), 0, 1.0},
        {"squares padded", std::vector<BoxSize>(9, {10, 10}), 2, 0.0},
        {"a tall and many small", {{3, 40}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {4, 9}}, 0, 0.0},
        {"one wide among narrow", {{60, 2}, {6, 6}, {6, 6}, {6, 6}, {6, 6}}, 1, 0.0},
        {"1 x 1 boxes", std::vector<BoxSize>(50, {1, 1}), 0, 0.9},
        {"random sizes", RandomBoxes(120, 20, 64, 1), 0, 0.85},
        {"random sizes padded", RandomBoxes(120, 8, 40, 2), 3, 0.0},
        {"sprite-like sizes", RandomBoxes(128, 150, 220, 3), 0, 0.85},
    };
    for (const PackCase& c : cases) {
        const SheetLayout layout = exports::PackedLayout(c.boxes, c.padding);
        // Stops here on a wrong count, because the loop indexes both lists together.
        ASSERT_EQ(layout.places.size(), c.boxes.size()) << c.what;
        std::uint64_t boxArea = 0;
        std::uint32_t right = 0, bottom = 0;
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            // Places come back in the order of the boxes given, whatever order the packer works
            // in.
            const Rect& place = layout.places[i];
            // The sides are compared one by one, so a box turned on its side fails.
            EXPECT_EQ(place.width, c.boxes[i].width) << c.what << ", box " << i;
            EXPECT_EQ(place.height, c.boxes[i].height) << c.what << ", box " << i;
            EXPECT_LE(place.x + place.width, layout.width) << c.what << ", box " << i;
            EXPECT_LE(place.y + place.height, layout.height) << c.what << ", box " << i;
            right = std::max(right, place.x + place.width);
            bottom = std::max(bottom, place.y + place.height);
            boxArea += std::uint64_t(place.width) * place.height;
            // Compares each pair once. ASSERT ends the test at the first clash, where 128 boxes
            // could otherwise report thousands.
            for (std::size_t j = 0; j < i; ++j)
                ASSERT_FALSE(TooClose(place, layout.places[j], c.padding)) << c.what << ": boxes " << j << " and " << i;
        }
        // With the bounds checked per box above, equality here means that some box touches the
        // right edge.
        EXPECT_EQ(right, layout.width) << c.what << ": the sheet is not cut to its boxes";
        EXPECT_EQ(bottom, layout.height) << c.what << ": the sheet is not cut to its boxes";
        EXPECT_GE(double(boxArea) / (double(layout.width) * layout.height), c.leastFilled) << c.what;
    }
}

TEST(MaxRectsBin, FillsTheBinAndRefusesWhatNoLongerFits) {
    // The three boxes cover 24 + 16 + 60 = 100 cells, exactly the bin's, so each must be placed
    // without a gap.
    exports::MaxRectsBin bin(10, 10);
    std::vector<Rect> placed;
    for (const BoxSize box : {BoxSize{6, 4}, BoxSize{4, 4}, BoxSize{10, 6}}) {
        const std::optional<Rect> place = bin.Insert(box.width, box.height);
        ASSERT_TRUE(place) << box.width << " x " << box.height;
        for (const Rect& other : placed) EXPECT_FALSE(TooClose(*place, other, 0));
        placed.push_back(*place);
    }
    // A box without room gives an empty optional.
    EXPECT_FALSE(bin.Insert(1, 1)) << "the bin is full";
    // Best short side fit: a 4 x 3 box goes where it leaves 1 on a side, not into the wider space.
    exports::MaxRectsBin other(20, 10);
    ASSERT_TRUE(other.Insert(16, 6));
    // The first box leaves 4 x 10 on its right and 20 x 4 below it. The 4 x 3 box would leave 0
    // and 7 in the one, 16 and 1 in the other; the smaller short side is 0, so it goes to 16, 0.
    EXPECT_EQ(other.Insert(4, 3), (Rect{16, 0, 4, 3}));
    // One wider than the bin itself, so no free space can take it.
    EXPECT_FALSE(other.Insert(21, 1));
}

// width and height are the expected size of the sheet, not of a cell.
struct GridCase {
    std::size_t count;
    std::uint32_t padding, width, height;
};

TEST(GridLayout, RowsOfTheSquareRootOfTheCount) {
    // Cells of 5 x 3, as kinestrip sheet lays them out: ceil(sqrt(count)) columns.
    const GridCase cases[] = {{1, 0, 5, 3}, {2, 0, 10, 3}, {5, 0, 15, 6}, {10, 1, 23, 11}, {16, 2, 26, 18}};
    for (const GridCase& c : cases) {
        const SheetLayout layout = exports::GridLayout(c.count, 5, 3, c.padding);
        EXPECT_EQ(layout.width, c.width) << c.count;
        EXPECT_EQ(layout.height, c.height) << c.count;
        ASSERT_EQ(layout.places.size(), c.count);
        // Works the columns back from the width: one more padding makes it a multiple of the step,
        // as in (23 + 1) / (5 + 1) = 4.
        const std::uint32_t columns = (c.width + c.padding) / (5 + c.padding);
        // Cells fill row by row: cell 5 of the 4 columns is in column 1 of row 1, at 6, 4.
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(layout.places[i], (Rect{std::uint32_t(i % columns * (5 + c.padding)),
                                              std::uint32_t(i / columns * (3 + c.padding)), 5, 3}))
                << c.count << ", cell " << i;
    }
}

}  // namespace
