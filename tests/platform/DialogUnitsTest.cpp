/*
 * Checks dialog-unit rectangles against the exact pixel edges expected, one edge at a time, so a
 * failure shows which is off and for what input.
 */
#include <gtest/gtest.h>

#include "platform/win/ResourceModule.h"

namespace {

using platform::win::DialogUnitsToPixels;

struct Conversion {
    int x, y, width, height;
    // right and bottom are the converted origin plus the converted size, not the converted sum:
    // for x 1 and width 1, right is 1 + 1 = 2, where 2 × 6 / 4 would give 3.
    RECT pixels;
};

// x and width × 6 / 4, y and height × 13 / 8, each truncated on its own.
const Conversion kConversions[] = {
    {0, 0, 325, 138, {0, 0, 487, 224}},     // the model dialog
    {99, 3, 222, 147, {148, 4, 481, 242}},  // the editor's picture frame: 333 × 238
    {1, 1, 1, 1, {1, 1, 2, 2}},
    {3, 5, 7, 9, {4, 8, 14, 22}},
    {183, 117, 127, 14, {274, 190, 464, 212}},
    {0, 0, 0, 0, {0, 0, 0, 0}},
};

TEST(DialogUnits, ConvertWithBaseUnitsSixByThirteen) {
    for (const Conversion& c : kConversions) {
        const RECT r = DialogUnitsToPixels(c.x, c.y, c.width, c.height);
        EXPECT_EQ(r.left, c.pixels.left) << c.x << "," << c.y << "," << c.width << "," << c.height;
        EXPECT_EQ(r.top, c.pixels.top) << c.x << "," << c.y << "," << c.width << "," << c.height;
        EXPECT_EQ(r.right, c.pixels.right) << c.x << "," << c.y << "," << c.width << "," << c.height;
        EXPECT_EQ(r.bottom, c.pixels.bottom) << c.x << "," << c.y << "," << c.width << "," << c.height;
    }
}

}  // namespace
