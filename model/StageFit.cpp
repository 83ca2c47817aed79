#include "model/StageFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// A whole fraction is taken while it keeps at least this share of the size
// the stage allows.
constexpr double kLeastShareOfWhole = 0.75;
// Finer steps than these hundredths are not worth saying.
constexpr int kHundredths = 100;

}  // namespace

int StageFit::Scaled(int pixels) const { return std::max(1, int(std::int64_t(pixels) * numerator / denominator)); }

int StageFit::Position(int pixels) const { return int(std::int64_t(pixels) * numerator / denominator); }

std::string StageFit::Text() const {
    if (numerator == 1) {
        // The dialog font has the fractions of Latin-1 only: "⅓" would show as nothing.
        if (denominator == 1) return "1×";
        if (denominator == 2) return "½×";
        if (denominator == 4) return "¼×";
        return "1/" + std::to_string(denominator) + "×";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.2f×", double(numerator) / denominator);
    return text;
}

StageFit FitOnStage(int width, int height, int stageWidth, int groundHeight) {
    if (width <= 0 || height <= 0) return {};
    // The model and half its height again, for the top of its jump.
    const double allowed = std::min({1.0, double(stageWidth) / width, double(groundHeight) * 2 / 3 / height});
    if (allowed >= 1.0) return {};
    const int whole = int(std::ceil(1.0 / allowed - 1e-9));  // the largest 1/n within what is allowed
    if (1.0 / whole >= kLeastShareOfWhole * allowed) return {1, whole};
    return {std::max(1, int(allowed * kHundredths)), kHundredths};
}

int JumpHeightOnStage(int drawnHeight, int groundHeight) {
    return std::max(0, std::min(groundHeight / 2, groundHeight - drawnHeight));
}
