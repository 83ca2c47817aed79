// The reading of a strip's headers told how far it is, and stopped on its word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kinestrip/StripFacts.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"

namespace {

// Two full steps of 65536 records and five more, so the reading ends between two reports.
constexpr int kFrames = 2 * 65536 + 5;

TEST(StripFacts, ALongReadingIsToldHowFarItIsAndStopsOnItsWord) {
    TempDir dir;
    const std::string path = dir / "long.ks";
    WriteStrip(path, kFrames, 1, 1, [](int) { return COLORREF(0x102030); });
    std::vector<std::uint64_t> told;
    const kinestrip::StripFacts whole = kinestrip::StripFactsOf(path, [&](std::uint64_t read) {
        told.push_back(read);
        return true;
    });
    ASSERT_TRUE(whole.Usable()) << whole.problem;
    EXPECT_EQ(whole.frames, std::uint64_t(kFrames));
    // The callback hears of each full step only; the last five records bring no further call.
    EXPECT_EQ(told, (std::vector<std::uint64_t>{65536, 131072}));

    // Refusing at the first report leaves the facts unusable, even though the records read so far
    // were good.
    const kinestrip::StripFacts stopped = kinestrip::StripFactsOf(path, [](std::uint64_t) { return false; });
    EXPECT_FALSE(stopped.Usable());
    EXPECT_EQ(stopped.problem, "not read: stopped");
}

}  // namespace
