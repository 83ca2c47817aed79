// How big the Preview draws a model on its stage: whole, and with room above
// it for its jump, scaled down when it is larger. A whole fraction (½,
// 1/3, ...) keeps every pixel sharp, so it is taken unless it would leave the
// model much smaller than the stage allows.
#pragma once

#include <string>

struct StageFit {
    int numerator = 1;  // the frames are drawn at numerator / denominator
    int denominator = 1;

    int Scaled(int pixels) const;
    // Where a frame's column or row lands, counted from the frame's corner on the stage.
    int Position(int pixels) const;
    bool Whole() const { return numerator == 1 && denominator == 1; }
    // As the note line says it: "½×", "1/7×", "1/12×", "0.37×".
    std::string Text() const;
};

// The scale for a model whose largest frame is width × height pixels, on a
// stage of stageWidth × groundHeight (above its ground line): the model and
// a jump of half its height fit in that height, and the model in the width.
StageFit FitOnStage(int width, int height, int stageWidth, int groundHeight);

// How high the model's jump rises: half the stage's height, less where the
// model is so tall that its head would leave the stage.
int JumpHeightOnStage(int drawnHeight, int groundHeight);
