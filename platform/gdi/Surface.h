// A 32-bit raster, top row first: what windows, bitmaps and icons draw into.
// Pixels are 0xAARRGGBB; alpha matters only for icons (0 is transparent).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::gdi {

using Pixel = std::uint32_t;

constexpr Pixel MakePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0xFF) {
    return (Pixel(a) << 24) | (Pixel(r) << 16) | (Pixel(g) << 8) | Pixel(b);
}
constexpr std::uint8_t Red(Pixel p) { return std::uint8_t(p >> 16); }
constexpr std::uint8_t Green(Pixel p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t Blue(Pixel p) { return std::uint8_t(p); }
constexpr std::uint8_t Alpha(Pixel p) { return std::uint8_t(p >> 24); }

// The dialog background, as the classic button face.
inline constexpr Pixel kButtonFace = MakePixel(0xC0, 0xC0, 0xC0);

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel fill = kButtonFace) { resize(width, height, fill); }
    // Takes width × height pixels, top row first; a vector of another size gives an empty surface.
    Surface(int width, int height, std::vector<Pixel> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {
        if (width < 0 || height < 0 || pixels_.size() != std::size_t(width) * std::size_t(height)) *this = Surface();
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    Pixel pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
    void setPixel(int x, int y, Pixel p) { pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = p; }
    std::span<const Pixel> row(int y) const {
        return {pixels_.data() + std::size_t(y) * std::size_t(width_), std::size_t(width_)};
    }
    std::span<const Pixel> pixels() const { return pixels_; }

    // Keeps the overlap of old and new sizes; new area gets fill. Negative
    // sizes count as 0.
    void resize(int width, int height, Pixel fill = kButtonFace);
    void fill(Pixel p);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace platform::gdi
