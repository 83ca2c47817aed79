// The index of a strip keeps no list of its records unless asked: the program watches
// operator new, so it is a program of its own.
#include <gtest/gtest.h>

#include "bmp/AllocationCounter.h"
#include "kinestrip/StripIndex.h"
#include "support/TempDir.h"

using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::IndexStrip;
using kinestrip::StripIndex;

namespace {

TEST(StripIndexMemory, StaysFlatWithTheNumberOfRecords) {
    TempDir dir;
    const std::string path = dir / "strip.ks";
    // Header-only records of an empty picture: the most records per byte.
    constexpr std::size_t kRecords = 100000;
    const auto header = EncodeFrameHeader(FrameHeader{});
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < kRecords; ++i) bytes.insert(bytes.end(), header.begin(), header.end());
    WriteFileBytes(path, bytes);

    bmp::test::ForgetAllocations();
    std::size_t seen = 0;
    const StripIndex summary =
        IndexStrip(path, {.startsKept = 0, .each = [&seen](const FrameHeader&, std::uint64_t) { ++seen; }});
    const std::size_t largest = bmp::test::LargestAllocation();
    ASSERT_TRUE(summary.Readable()) << summary.error;
    EXPECT_EQ(summary.frames, kRecords);
    EXPECT_EQ(seen, kRecords);
    EXPECT_LE(largest, std::size_t{64} << 10);
}

}  // namespace
