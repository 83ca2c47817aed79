#include "model/Footing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"

namespace {

using model::Contact;
using model::FrameMask;

// A frame drawn as text, top row first: '#' is opaque, anything else black.
FrameMask Drawn(const std::vector<std::string>& rows) {
    FrameMask mask;
    mask.height = int(rows.size());
    mask.width = rows.empty() ? 0 : int(rows[0].size());
    for (const std::string& row : rows)
        for (const char c : row) mask.opaque.push_back(c == '#');
    return mask;
}

// A made-up walk of 2 × k frames, 64 × 20: a body that never reaches the
// ground, and two feet 8 pixels wide that take turns. The foot that is down
// comes down at x = 44 and is drawn s pixels further back each frame, as it
// is when the body moves s pixels a frame over it; the other foot swings
// forward above the ground.
std::vector<FrameMask> MadeUpWalk(int k, int s) {
    std::vector<FrameMask> frames;
    for (int i = 0; i < 2 * k; ++i) {
        std::vector<std::string> rows(20, std::string(64, '.'));
        for (int y = 0; y < 14; ++y)
            for (int x = 24; x < 36; ++x) rows[std::size_t(y)][std::size_t(x)] = '#';
        const int planted = 44 - s * (i % k);
        const int swinging = 10 + 6 * (i % k);
        for (int y = 17; y < 20; ++y)
            for (int x = planted; x < planted + 8; ++x) rows[std::size_t(y)][std::size_t(x)] = '#';
        for (int y = 12; y < 15; ++y)
            for (int x = swinging; x < swinging + 4; ++x) rows[std::size_t(y)][std::size_t(x)] = '#';
        frames.push_back(Drawn(rows));
    }
    return frames;
}

std::vector<std::vector<Contact>> ContactsOfAll(const std::vector<FrameMask>& frames) {
    const auto ground = model::GroundRow(frames);
    std::vector<std::vector<Contact>> contacts;
    for (const FrameMask& frame : frames) contacts.push_back(model::ContactsOf(frame, ground.value_or(0)));
    return contacts;
}

TEST(Footing, TheGroundIsTheLowestOpaqueRowOfAnyFrame) {
    const struct {
        std::vector<FrameMask> frames;
        std::optional<int> ground;
    } cases[] = {
        {{Drawn({"....", ".##.", "....", "...."}), Drawn({"#...", "....", ".#..", "...."})}, 2},
        {{Drawn({"....", "....", "....", "#..."})}, 3},
        {{Drawn({"....", "...."}), Drawn({"...", "..."})}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(model::GroundRow(c.frames), c.ground);
}

TEST(Footing, ContactsAreRunsOfColumnsOnTheGroundBand) {
    const FrameMask frame = Drawn({
        "##........",
        "..........",
        "...##.....",
        "##...#..##",
    });
    EXPECT_EQ(model::ContactsOf(frame, 3, 0), (std::vector<Contact>{{0, 1}, {5, 5}, {8, 9}}));
    EXPECT_EQ(model::ContactsOf(frame, 3, 1), (std::vector<Contact>{{0, 1}, {3, 5}, {8, 9}}));
    // A ground below a shorter frame is measured from the frame's own bottom.
    EXPECT_EQ(model::ContactsOf(frame, 9, 0), model::ContactsOf(frame, 3, 0));
    EXPECT_TRUE(model::ContactsOf(Drawn({"#", "."}), 1, 0).empty());
}

TEST(Footing, AFootComesDownWhereItsRunTouchesNoneOfTheFrameBefore) {
    const std::vector<std::vector<Contact>> contacts = {
        {{10, 13}},          // down: the last frame has its foot elsewhere
        {{9, 12}},           // the same foot, moved back
        {{6, 8}, {30, 33}},  // the same foot two columns back, and the other comes down
        {},                  // both up
        {{40, 43}},          // down again
        {{2, 4}},            // another place: down
    };
    EXPECT_EQ(model::FootDownFrames(contacts), (std::vector<bool>{true, false, true, false, true, true}));
    EXPECT_TRUE(model::FootDownFrames(std::vector<std::vector<Contact>>{}).empty());
}

TEST(Footing, TheFittedSpeedIsTheStrideOfAPlantedFoot) {
    const struct { int k, s; } walks[] = {{4, 4}, {6, 3}, {5, 3}, {8, 2}, {3, 6}, {4, 9}};
    for (const auto& w : walks) {
        const auto frames = MadeUpWalk(w.k, w.s);
        const auto contacts = ContactsOfAll(frames);
        const auto speed = model::FittedWalkSpeed(contacts);
        ASSERT_TRUE(speed.has_value()) << w.k << " frames, stride " << w.s;
        EXPECT_NEAR(*speed, w.s, 0.5) << w.k << " frames, stride " << w.s;
        // Each foot comes down once a cycle.
        const auto down = model::FootDownFrames(contacts);
        EXPECT_EQ(std::count(down.begin(), down.end(), true), 2);
        EXPECT_TRUE(down[0]);
        EXPECT_TRUE(down[std::size_t(w.k)]);
    }
}

TEST(Footing, NoSpeedIsFittedWhenNoFootStaysDown) {
    const std::vector<std::vector<Contact>> contacts = {{{0, 3}}, {}, {{20, 23}}, {}};
    EXPECT_FALSE(model::FittedWalkSpeed(contacts).has_value());
}

TEST(Footing, TheMaskOfABlockReadsItsRowsWhereTheyAreStored) {
    // 2 × 2, bottom row first: the bottom row is (opaque, black), the top (black, opaque).
    std::vector<std::uint8_t> block(2 * bmp::FrameRowBytes(2), 0);
    block[0] = 9;                              // bottom row, x = 0
    block[bmp::FrameRowBytes(2) + 3 + 2] = 1;  // top row, x = 1
    const FrameMask bottomUp = model::MaskOfFrameBlock(2, 2, block);
    EXPECT_EQ(bottomUp.opaque, (std::vector<std::uint8_t>{0, 1, 1, 0}));
    const FrameMask topDown = model::MaskOfFrameBlock(2, -2, block);
    EXPECT_EQ(topDown.opaque, (std::vector<std::uint8_t>{1, 0, 0, 1}));
    EXPECT_EQ(model::MaskOfFrameBlock(2, 2, std::span(block).first(4)).width, 0) << "a block too short is no frame";
}

}  // namespace
