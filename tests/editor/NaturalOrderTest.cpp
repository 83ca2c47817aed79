// Natural order of frame names, as tables of lists before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/NaturalOrder.h"

namespace {

// A run of digits counts by its value: walk2 comes before walk10 although '1' is less than '2' as
// a character. The row beyond 64 bits keeps the comparison from relying on a built-in integer.
TEST(NaturalOrder, SortsNumberedNamesAsPeopleCountThem) {
    const struct {
        std::vector<std::string> given, sorted;
    } cases[] = {
        {{"walk10.png", "walk2.png", "walk1.png"}, {"walk1.png", "walk2.png", "walk10.png"}},
        {{"f100", "f20", "f3", "f0"}, {"f0", "f3", "f20", "f100"}},
        {{"Walk2", "walk1", "WALK3"}, {"walk1", "Walk2", "WALK3"}},                     // case does not count
        {{"a/run2/f1", "a/run10/f1", "a/run2/f0"}, {"a/run2/f0", "a/run2/f1", "a/run10/f1"}},  // folders too
        {{"x007", "x7", "x07"}, {"x007", "x07", "x7"}},                                // equal values: byte order
        {{"b", "a1", "a"}, {"a", "a1", "b"}},                                          // a prefix first
        {{"jump99999999999999999999.bmp", "jump100000000000000000000.bmp"},
         {"jump99999999999999999999.bmp", "jump100000000000000000000.bmp"}},           // beyond 64 bits
        {{"z.bmp", "A.bmp", "m.bmp"}, {"A.bmp", "m.bmp", "z.bmp"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths = c.given;
        SortNaturally(paths);
        EXPECT_EQ(paths, c.sorted);
    }
}

// The names hold pairs that differ only in case or in leading zeros, such as a and A, or 1 and 01,
// and the empty string: the places where a tie is likeliest.
TEST(NaturalOrder, IsAStrictOrder) {
    const std::vector<std::string> names = {"a", "A", "a1", "a01", "a10", "a2", "", "1", "01", "b"};
    for (const std::string& a : names) {
        EXPECT_FALSE(NaturalLess(a, a)) << a;
        for (const std::string& b : names)
            if (a != b) {
                // Exactly one of the two has to hold. If neither did, the sorted order could
                // depend on the order given.
                EXPECT_NE(NaturalLess(a, b), NaturalLess(b, a)) << a << " / " << b;
            }
    }
}

}  // namespace
