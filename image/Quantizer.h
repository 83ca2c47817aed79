// The one palette of a GIF: the frames' own colours when they fit, else
// colours chosen by Wu's quantizer from statistics of every frame; and the
// nearest palette colour of any colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace image {

using Rgb = std::array<std::uint8_t, 3>;

// A GIF holds at most 256 colours.
inline constexpr std::size_t kMostPaletteColours = 256;

struct Palette {
    std::vector<Rgb> colours;       // 1 to kMostPaletteColours entries
    bool transparentFirst = false;  // entry 0 stands for a transparent pixel, not for its colour
    bool exact = false;             // every opaque colour of the frames is an entry of its own
};

// Colour statistics of the opaque pixels of frames given one at a time: the
// distinct colours while there are few, and a histogram of cells of
// kCellBits bits a channel for the quantizer. Its memory is fixed (a few
// MiB), whatever the number of frames.
class ColourCensus {
public:
    static constexpr int kCellBits = 6;
    static constexpr std::size_t kCellsPerChannel = std::size_t{1} << kCellBits;

    struct Cell {
        std::uint64_t pixels = 0;
        std::array<std::uint64_t, 3> sums{};  // of each channel's exact values
        double squares = 0;                   // sum of r² + g² + b²
    };

    ColourCensus();
    // Counts the pixels of a picture of 4 bytes a pixel (red, green, blue,
    // alpha); those of alpha 0 are left out.
    void Add(std::span<const std::uint8_t> rgba);
    // The distinct colours seen, in the order first seen, when there are at
    // most `most`; nullopt otherwise.
    std::optional<std::vector<Rgb>> ExactColours(std::size_t most) const;
    const std::vector<Cell>& Cells() const { return m_cells; }

private:
    void Count(std::uint32_t colour, std::uint64_t pixels);

    std::vector<std::uint64_t> m_seen;      // one bit per 24-bit colour
    std::vector<std::uint32_t> m_distinct;  // the first kMostPaletteColours + 1 seen
    std::vector<Cell> m_cells;
};

// The frames' own colours when at most `most` were seen (one black entry
// when none was), else `most` colours chosen to keep the squared error of
// the frames small.
std::vector<Rgb> ChoosePalette(const ColourCensus& census, std::size_t most, bool& exact);

// The entry nearest (in squared distance of red, green and blue) to a colour,
// among palette entries first..end; remembers recent answers.
class NearestColour {
public:
    NearestColour(std::span<const Rgb> palette, std::uint8_t first);
    std::uint8_t Find(int red, int green, int blue);

private:
    std::uint8_t Search(int red, int green, int blue) const;

    struct Entry {
        int red, green, blue;
        std::uint8_t index;
    };
    std::vector<Entry> m_byGreen;  // sorted by green, so a search can stop early
    // Recent answers by colour; a slot holds the colour with its index in the top byte.
    static constexpr int kCacheBits = 16;
    static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFF;  // no colour has all top bits set
    std::vector<std::uint32_t> m_cache;
};

}  // namespace image
