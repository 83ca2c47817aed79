// The scale the Preview draws a model at: whole while it fits with room for
// its jump, else a whole fraction that keeps its pixels sharp, else the
// exact fit; and a jump that never takes the head off the stage.
#include <gtest/gtest.h>

#include <string>

#include "model/StageFit.h"
#include "platform/win/ResourceModule.h"

namespace {

// The Preview's stage at its template's size: its group box of 252 × 106
// dialog units, less its frame lines and the caption and note above it, and
// the ground below the ground line.
const int kStageWidth = platform::win::DialogUnitsToPixelsX(252) - 6;
const int kGroundHeight = platform::win::DialogUnitsToPixelsY(106) - 33 - 14;

struct FitCase {
    int width, height;
    std::string text;  // the note's words; "" for the frames' own size
    int drawnHeight;
};

TEST(StageFit, ModelsOf64And256And512PixelsFitWhole) {
    const FitCase cases[] = {
        {64, 64, "", 64},
        {256, 256, "¼×", 64},
        {512, 512, "1/7×", 73},
        // A whole fraction would halve a frame that nearly fits: the exact fit.
        {64, 100, "0.83×", 83},
        // Wider than the stage: its width decides.
        {2000, 20, "1/6×", 3},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const StageFit fit = FitOnStage(c.width, c.height, kStageWidth, kGroundHeight);
        EXPECT_EQ(fit.Whole() ? "" : fit.Text(), c.text);
        EXPECT_EQ(fit.Scaled(c.height), c.drawnHeight);
        EXPECT_LE(fit.Scaled(c.width), kStageWidth);
        // Standing and at the top of its jump, the whole model is on the stage.
        const int drawn = fit.Scaled(c.height);
        EXPECT_LE(drawn + JumpHeightOnStage(drawn, kGroundHeight), kGroundHeight);
        EXPECT_GT(JumpHeightOnStage(drawn, kGroundHeight), 0);
    }
}

TEST(StageFit, ASmallModelJumpsHalfTheStage) {
    EXPECT_EQ(JumpHeightOnStage(20, 125), 62);
    EXPECT_EQ(JumpHeightOnStage(100, 125), 25);
    EXPECT_EQ(JumpHeightOnStage(125, 125), 0);
}

// In characters the dialog's font has: Latin-1's halves and quarters, the
// rest with a slash.
TEST(StageFit, FractionsAreWrittenAsTheyAreSaid) {
    EXPECT_EQ((StageFit{1, 2}).Text(), "½×");
    EXPECT_EQ((StageFit{1, 3}).Text(), "1/3×");
    EXPECT_EQ((StageFit{1, 4}).Text(), "¼×");
    EXPECT_EQ((StageFit{1, 10}).Text(), "1/10×");
    EXPECT_EQ((StageFit{1, 12}).Text(), "1/12×");
    EXPECT_EQ((StageFit{37, 100}).Text(), "0.37×");
}

}  // namespace
