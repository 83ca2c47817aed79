// Animated GIF through cgif: one global palette for the whole animation,
// and each frame stored as the rectangle that changed.
#include <algorithm>
#include <new>

#include "image/AnimationEncoder.h"
#include "image/EncoderLibraries.h"

namespace image {

namespace {

// The index of each colour of an exact palette.
class ExactIndex {
public:
    explicit ExactIndex(std::span<const Rgb> palette, std::uint8_t first) : m_slots(kSlots, kEmpty) {
        for (std::size_t i = first; i < palette.size(); ++i) {
            const std::uint32_t colour = Pack(palette[i][0], palette[i][1], palette[i][2]);
            std::size_t slot = SlotOf(colour);
            while (m_slots[slot] != kEmpty) slot = (slot + 1) % kSlots;
            m_slots[slot] = colour | std::uint32_t(i) << 24;
        }
    }
    // Every colour asked for is in the palette: the census saw it.
    std::uint8_t Find(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
        const std::uint32_t colour = Pack(red, green, blue);
        std::size_t slot = SlotOf(colour);
        while (m_slots[slot] != kEmpty && (m_slots[slot] & 0xFFFFFF) != colour) slot = (slot + 1) % kSlots;
        return std::uint8_t(m_slots[slot] >> 24);
    }

private:
    // Four times the most colours: probes stay short.
    static constexpr std::size_t kSlots = 4 * kMostPaletteColours;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    static std::uint32_t Pack(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | blue;
    }
    static std::size_t SlotOf(std::uint32_t colour) { return ((colour * 2654435761u) >> 16) % kSlots; }
    std::vector<std::uint32_t> m_slots;
};

class GifEncoder final : public AnimationEncoder {
public:
    GifEncoder(const CgifLibrary& cgif, const EncoderSetup& setup, Palette palette)
        : m_cgif(cgif), m_setup(setup), m_palette(std::move(palette)), m_exact(m_palette.colours, Keeps()),
          m_nearest(m_palette.colours, Keeps()) {}

    ~GifEncoder() override {
        if (m_gif) m_cgif.Close(m_gif);
    }

    bool Start(std::string& error) {
        // A GIF's table holds at least two entries.
        std::vector<std::uint8_t> table(std::max<std::size_t>(m_palette.colours.size(), 2) * 3);
        for (std::size_t i = 0; i < m_palette.colours.size(); ++i)
            std::copy(m_palette.colours[i].begin(), m_palette.colours[i].end(), table.begin() + i * 3);
        CGIF_Config config{};
        config.pGlobalPalette = table.data();
        config.numGlobalPaletteEntries = std::uint16_t(table.size() / 3);
        config.attrFlags = CGIF_ATTR_IS_ANIMATED;
        // cgif counts the repeats after the first play.
        if (m_setup.options.plays == 1) config.attrFlags |= CGIF_ATTR_NO_LOOP;
        config.numLoops = std::uint16_t(m_setup.options.plays == 0 ? CGIF_INFINITE_LOOP : m_setup.options.plays - 1);
        config.width = std::uint16_t(m_setup.width * m_setup.options.scale);
        config.height = std::uint16_t(m_setup.height * m_setup.options.scale);
        config.pWriteFn = &GifEncoder::Write;
        config.pContext = this;
        m_gif = m_cgif.NewGif(&config);
        if (!m_gif) return Failed(CGIF_EALLOC, error);
        return true;
    }

    bool AddFrame(const RgbaFrame& frame, std::uint64_t played, std::string& error) override {
        ToIndices(frame);
        CGIF_FrameConfig config{};
        config.delay = std::uint16_t(CarriedDelay(played, m_setup.options.framesPerSecond, 100));
        config.genFlags = CGIF_FRAME_GEN_USE_DIFF_WINDOW;
        m_stored = m_indices;
        if (m_palette.transparentFirst) {
            // Entry 0 either clears the pixel (a frame that turns a shown
            // pixel transparent clears the whole canvas first) or keeps the
            // pixel below, which lets cgif store only what changed.
            config.transIndex = 0;
            if (TurnsAnyPixelTransparent()) {
                config.attrFlags = CGIF_FRAME_ATTR_HAS_ALPHA;
            } else {
                config.attrFlags = CGIF_FRAME_ATTR_HAS_SET_TRANS;
                if (!m_previous.empty())
                    for (std::size_t i = 0; i < m_stored.size(); ++i)
                        if (m_stored[i] == m_previous[i]) m_stored[i] = 0;
            }
        }
        m_previous.swap(m_indices);
        const std::uint32_t scale = m_setup.options.scale;
        if (scale > 1) {
            Enlarge<1>(m_stored, m_setup.width, m_setup.height, scale, m_scaled);
            config.pImageData = m_scaled.data();
        } else {
            config.pImageData = m_stored.data();
        }
        const int result = m_cgif.AddFrame(m_gif, &config);
        if (result != CGIF_OK) return Failed(result, error);
        return true;
    }

    bool Finish(std::string& error) override {
        const int result = m_cgif.Close(m_gif);
        m_gif = nullptr;
        if (result != CGIF_OK) return Failed(result, error);
        return true;
    }

private:
    // The entries before the frames' colours: the one for transparency.
    std::uint8_t Keeps() const { return m_palette.transparentFirst ? 1 : 0; }

    static int Write(void* context, const std::uint8_t* data, std::size_t size) {
        auto& self = *static_cast<GifEncoder*>(context);
        try {
            if (self.m_setup.sink({data, size})) return 0;
        } catch (const std::bad_alloc&) {
            self.m_outOfMemory = true;
        }
        self.m_sinkStopped = !self.m_outOfMemory;
        return -1;
    }

    bool Failed(int result, std::string& error) const {
        if (m_sinkStopped) return false;
        if (m_outOfMemory || result == CGIF_EALLOC)
            error = "not enough memory";
        else
            error = "cannot encode GIF: cgif failed with " + std::to_string(result);
        return false;
    }

    bool TurnsAnyPixelTransparent() const {
        if (m_previous.empty()) return false;
        for (std::size_t i = 0; i < m_indices.size(); ++i)
            if (m_indices[i] == 0 && m_previous[i] != 0) return true;
        return false;
    }

    // The palette index of each pixel, 0 for a transparent one; colours not
    // in an exact palette are dithered or taken to their nearest entry.
    void ToIndices(const RgbaFrame& frame) {
        const std::size_t pixels = std::size_t(frame.width) * frame.height;
        m_indices.resize(pixels);
        const std::uint8_t* in = frame.pixels.data();
        if (m_palette.exact) {
            for (std::size_t i = 0; i < pixels; ++i, in += 4)
                m_indices[i] = in[3] == 0 ? 0 : m_exact.Find(in[0], in[1], in[2]);
            return;
        }
        if (!m_setup.options.dither) {
            for (std::size_t i = 0; i < pixels; ++i, in += 4)
                m_indices[i] = in[3] == 0 ? 0 : m_nearest.Find(in[0], in[1], in[2]);
            return;
        }
        Dither(frame);
    }

    // Floyd–Steinberg: each pixel's error goes 7/16 to the right, 3/16, 5/16
    // and 1/16 to the three below; a transparent pixel takes none and passes
    // none on. Errors are kept in sixteenths.
    void Dither(const RgbaFrame& frame) {
        const std::size_t width = frame.width;
        std::vector<int> now((width + 2) * 3), next((width + 2) * 3);
        const std::uint8_t* in = frame.pixels.data();
        std::uint8_t* out = m_indices.data();
        for (std::uint32_t y = 0; y < frame.height; ++y) {
            std::fill(next.begin(), next.end(), 0);
            for (std::size_t x = 0; x < width; ++x, in += 4, ++out) {
                if (in[3] == 0) {
                    *out = 0;
                    continue;
                }
                int wanted[3];
                for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(in[c] + now[(x + 1) * 3 + c] / 16, 0, 255);
                *out = m_nearest.Find(wanted[0], wanted[1], wanted[2]);
                const Rgb& got = m_palette.colours[*out];
                for (int c = 0; c < 3; ++c) {
                    const int error = wanted[c] - got[c];
                    now[(x + 2) * 3 + c] += error * 7;
                    next[x * 3 + c] += error * 3;
                    next[(x + 1) * 3 + c] += error * 5;
                    next[(x + 2) * 3 + c] += error;
                }
            }
            now.swap(next);
        }
    }

    const CgifLibrary& m_cgif;
    EncoderSetup m_setup;
    Palette m_palette;
    ExactIndex m_exact;
    NearestColour m_nearest;
    CGIF* m_gif = nullptr;
    bool m_sinkStopped = false;
    bool m_outOfMemory = false;
    std::vector<std::uint8_t> m_indices, m_previous, m_stored, m_scaled;
};

// The frames' own colours when they fit; otherwise a quantized palette.
// Transparency takes entry 0, and so, where there is room, does a colour
// left out of a frame because it did not change.
Palette GifPalette(const ColourCensus& census, bool transparent) {
    Palette palette;
    if (!transparent) {
        // 256 colours of its own are stored exactly, without a keeping entry.
        std::optional<std::vector<Rgb>> all = census.ExactColours(kMostPaletteColours);
        if (all && all->size() == kMostPaletteColours) {
            palette.colours = std::move(*all);
            palette.exact = true;
            return palette;
        }
    }
    palette.transparentFirst = true;
    palette.colours.push_back({0, 0, 0});
    const std::vector<Rgb> colours = ChoosePalette(census, kMostPaletteColours - 1, palette.exact);
    palette.colours.insert(palette.colours.end(), colours.begin(), colours.end());
    return palette;
}

}  // namespace

std::unique_ptr<AnimationEncoder> MakeGifEncoder(const EncoderSetup& setup, const ColourCensus& census,
                                                 std::string& error) {
    const CgifLibrary* cgif = Cgif();
    if (!cgif) {
        error = std::string("cannot encode GIF: ") + kCgifName + " cannot be loaded";
        return nullptr;
    }
    auto encoder = std::make_unique<GifEncoder>(*cgif, setup, GifPalette(census, setup.options.blackTransparent));
    if (!encoder->Start(error)) return nullptr;
    return encoder;
}

}  // namespace image
