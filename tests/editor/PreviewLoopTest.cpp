// The preview's ways through the list, tick by tick, without a dialog.
#include <gtest/gtest.h>

#include <string>

#include "editor/PreviewLoop.h"

namespace {

struct LoopCase {
    const char* name;
    PreviewLoop loop;
    int count;
    // May lie outside the list: {7, true} with three entries starts again at 0, and INT32_MAX has
    // to step to 0 without overflowing.
    PreviewPlace start;
    const char* shown;  // the entry each tick shows, "|" where the animation stops
    // GoogleTest prints a failing parameter through this, the case's name instead of its raw
    // bytes.
    friend void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }
};

class Ticks : public ::testing::TestWithParam<LoopCase> {};

TEST_P(Ticks, ShowTheEntriesTheTableSays) {
    const LoopCase& c = GetParam();
    PreviewPlace place = c.start;
    std::string shown;
    // Runs until the text is as long as expected. A tick adds one character, or two where it
    // stops: Once over three entries gives "1", then "2|", and the next tick starts again with
    // "0".
    for (std::size_t tick = 0; shown.size() < std::string(c.shown).size(); ++tick) {
        const PreviewStep step = NextPreviewStep(c.loop, place, c.count);
        // Carries index and direction into the next tick, as ping-pong needs both.
        place = step.place;
        // One digit for an entry, so a case may have ten entries at most.
        shown += char('0' + place.index);
        if (step.stops) shown += '|';
    }
    EXPECT_EQ(shown, c.shown);
}

// A fresh preview stands on entry 0, so its first tick shows entry 1.
INSTANTIATE_TEST_SUITE_P(
    Table, Ticks,
    ::testing::Values(LoopCase{"LoopGoesRound", PreviewLoop::Loop, 3, {}, "120120"},
                      LoopCase{"PingPongTurnsWithoutDoublingTheEnds", PreviewLoop::PingPong, 4, {}, "1232101232"},
                      LoopCase{"PingPongOfTwo", PreviewLoop::PingPong, 2, {}, "101010"},
                      LoopCase{"PingPongOfOneStays", PreviewLoop::PingPong, 1, {}, "000"},
                      LoopCase{"PingPongPastTheEndStartsAgain", PreviewLoop::PingPong, 3, {7, true}, "0121"},
                      LoopCase{"PingPongOnItsWayBack", PreviewLoop::PingPong, 3, {2, true}, "1012"},
                      LoopCase{"OnceStopsOnTheLastAndStartsAgainFromTheFirst", PreviewLoop::Once, 3, {}, "12|012|01"},
                      LoopCase{"OnceOfOne", PreviewLoop::Once, 1, {}, "0|0|"},
                      LoopCase{"LoopFromTheLargestIndex", PreviewLoop::Loop, 3, {INT32_MAX, false}, "012"}));

}  // namespace
