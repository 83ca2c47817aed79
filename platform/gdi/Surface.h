// A 32-bit raster, top row first: what windows, bitmaps and icons draw into.
// Pixels are 0xAARRGGBB; alpha matters only for icons (0 is transparent).
#pragma once

#include <cstdint>
#include <optional>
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
    Surface(int width, int height, Pixel fill = kButtonFace) { Resize(width, height, fill); }
    // Takes width × height pixels, top row first; a vector of another size gives an empty surface.
    Surface(int width, int height, std::vector<Pixel> pixels)
        : m_width(width), m_height(height), m_pixels(std::move(pixels)) {
        if (width < 0 || height < 0 || m_pixels.size() != std::size_t(width) * std::size_t(height)) *this = Surface();
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    Pixel PixelAt(int x, int y) const {
        return m_pixels.empty() ? m_solid : m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    }
    void SetPixel(int x, int y, Pixel p) {
        if (m_pixels.empty()) Materialize();
        m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = p;
    }
    std::span<const Pixel> Row(int y) const {
        if (m_pixels.empty()) Materialize();
        return {m_pixels.data() + std::size_t(y) * std::size_t(m_width), std::size_t(m_width)};
    }
    std::span<const Pixel> Pixels() const {
        if (m_pixels.empty()) Materialize();
        return m_pixels;
    }
    // The one colour of a surface nothing was drawn into since it was made
    // or sized (a window's surface that was only ever erased): it holds no
    // pixels until something is drawn, and the screen shows it as a
    // rectangle. Empty once it holds pixels, even if they are all alike.
    std::optional<Pixel> Solid() const {
        if (m_pixels.empty() && m_width > 0 && m_height > 0) return m_solid;
        return std::nullopt;
    }

    // Keeps the overlap of old and new sizes; new area gets fill. Negative
    // sizes count as 0.
    void Resize(int width, int height, Pixel fill = kButtonFace);
    void Fill(Pixel p);

private:
    void Materialize() const { m_pixels.assign(std::size_t(m_width) * std::size_t(m_height), m_solid); }

    int m_width = 0;
    int m_height = 0;
    Pixel m_solid = kButtonFace;  // every pixel's, while m_pixels is empty
    mutable std::vector<Pixel> m_pixels;
};

}  // namespace platform::gdi
