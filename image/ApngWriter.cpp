// Animated PNG, written chunk by chunk over zlib's deflate: the first frame
// is the file's own image, so a viewer that knows no animation shows it, and
// each later frame is the rectangle that changed, in fdAT chunks.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "image/AnimationEncoder.h"
#include "image/PngLibraries.h"

namespace image {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Compressed bytes gathered before an IDAT or fdAT chunk is written.
constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

struct Rectangle {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The PNG filter a row is stored with: of None, Sub, Up, Average and Paeth,
// the one whose bytes are smallest taken as signed (the usual rule, since
// small differences compress best).
class RowFilter {
public:
    // row and above are the row's bytes and those of the row above it (or
    // none); out gets the filter's type and the filtered bytes.
    void Filter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> above, std::size_t pixelBytes,
                std::vector<std::uint8_t>& out) {
        const std::size_t size = row.size();
        for (auto& candidate : m_candidates) candidate.resize(size + 1);
        std::array<std::uint64_t, 5> cost{};
        for (std::size_t i = 0; i < size; ++i) {
            const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int b = above.empty() ? 0 : above[i];
            const int c = i >= pixelBytes && !above.empty() ? above[i - pixelBytes] : 0;
            const int values[5] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
            for (int type = 0; type < 5; ++type) {
                const std::uint8_t filtered = std::uint8_t(row[i] - values[type]);
                m_candidates[type][i + 1] = filtered;
                cost[type] += filtered < 128 ? filtered : 256 - filtered;
            }
        }
        const int best = int(std::min_element(cost.begin(), cost.end()) - cost.begin());
        m_candidates[best][0] = std::uint8_t(best);
        out.insert(out.end(), m_candidates[best].begin(), m_candidates[best].end());
    }

private:
    static int Paeth(int a, int b, int c) {
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        if (pa <= pb && pa <= pc) return a;
        return pb <= pc ? b : c;
    }
    std::array<std::vector<std::uint8_t>, 5> m_candidates;
};

// Whether the rectangle of a picture holds at most 256 distinct pixels.
bool HasFewColours(std::span<const std::uint8_t> picture, std::size_t rowBytes, std::size_t pixelBytes,
                   const Rectangle& area) {
    constexpr std::size_t kMost = 256, kSlots = 4 * kMost;
    std::array<std::uint32_t, kSlots> slots;
    std::array<bool, kSlots> taken{};
    std::size_t count = 0;
    std::uint32_t last = 0;
    bool any = false;
    for (std::uint32_t y = area.y; y < area.y + area.height; ++y) {
        const std::uint8_t* pixel = picture.data() + y * rowBytes + area.x * pixelBytes;
        for (std::uint32_t x = 0; x < area.width; ++x, pixel += pixelBytes) {
            std::uint32_t colour = std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2];
            if (pixelBytes == 4) colour = colour << 8 | pixel[3];
            if (any && colour == last) continue;
            any = true, last = colour;
            std::size_t slot = ((colour * 2654435761u) >> 16) % kSlots;
            while (taken[slot] && slots[slot] != colour) slot = (slot + 1) % kSlots;
            if (taken[slot]) continue;
            if (++count > kMost) return false;
            taken[slot] = true, slots[slot] = colour;
        }
    }
    return true;
}

class ApngEncoder final : public AnimationEncoder {
public:
    explicit ApngEncoder(const EncoderSetup& setup)
        : m_setup(setup), m_width(setup.width * setup.options.scale), m_height(setup.height * setup.options.scale),
          m_pixelBytes(setup.options.blackTransparent ? 4 : 3) {}

    ~ApngEncoder() override {
        if (m_deflating) m_zlib->DeflateEnd(&m_stream);
    }

    bool Start(std::string& error) {
        if (!m_zlib) {
            error = std::string("cannot encode APNG: ") + kZlibName + " cannot be loaded";
            return false;
        }
        if (m_zlib->DeflateInit(&m_stream, Z_DEFAULT_COMPRESSION) != Z_OK) return Failed("not enough memory", error);
        m_deflating = true;
        std::vector<std::uint8_t> header;
        PutBigEndian(header, m_width);
        PutBigEndian(header, m_height);
        header.insert(header.end(), {8, std::uint8_t(m_pixelBytes == 4 ? 6 : 2), 0, 0, 0});
        std::vector<std::uint8_t> control;
        PutBigEndian(control, std::uint32_t(m_setup.playedFrames));
        PutBigEndian(control, m_setup.options.plays);
        return Send(kSignature, error) && Chunk("IHDR", header, error) && Chunk("acTL", control, error);
    }

    bool AddFrame(const RgbaFrame& frame, std::uint64_t played, std::string& error) override {
        ToCanvas(frame);
        const Rectangle changed = played == 0 ? Rectangle{0, 0, m_width, m_height} : Changed();
        std::vector<std::uint8_t> control;
        PutBigEndian(control, m_sequence++);
        for (std::uint32_t value : {changed.width, changed.height, changed.x, changed.y}) PutBigEndian(control, value);
        // Shown for exactly 1/fps of a second; drawn over nothing
        // (APNG_DISPOSE_OP_NONE) and replacing what lies below
        // (APNG_BLEND_OP_SOURCE), so a transparent pixel clears it.
        control.insert(control.end(), {0, 1, 0, std::uint8_t(m_setup.options.framesPerSecond), 0, 0});
        if (!Chunk("fcTL", control, error)) return false;
        if (!Compress(changed, played == 0, error)) return false;
        m_previous.swap(m_canvas);
        return true;
    }

    bool Finish(std::string& error) override { return Chunk("IEND", {}, error); }

private:
    static bool Failed(const char* reason, std::string& error) {
        error = reason;
        return false;
    }

    bool Send(std::span<const std::uint8_t> bytes, std::string& error) {
        try {
            return m_setup.sink(bytes);
        } catch (const std::bad_alloc&) {
            return Failed("not enough memory", error);
        }
    }

    bool Chunk(const char (&type)[5], std::span<const std::uint8_t> data, std::string& error) {
        m_chunk.clear();
        PutBigEndian(m_chunk, std::uint32_t(data.size()));
        m_chunk.insert(m_chunk.end(), type, type + 4);
        m_chunk.insert(m_chunk.end(), data.begin(), data.end());
        PutBigEndian(m_chunk, std::uint32_t(m_zlib->Crc32(0, m_chunk.data() + 4, uInt(m_chunk.size() - 4))));
        return Send(m_chunk, error);
    }

    // The frame as the file stores it: scaled, RGB or RGBA.
    void ToCanvas(const RgbaFrame& frame) {
        std::span<const std::uint8_t> rgba = frame.pixels;
        if (m_setup.options.scale > 1) {
            Enlarge<4>(rgba, frame.width, frame.height, m_setup.options.scale, m_scaled);
            rgba = m_scaled;
        }
        if (m_pixelBytes == 4) {
            m_canvas.assign(rgba.begin(), rgba.end());
            return;
        }
        m_canvas.resize(rgba.size() / 4 * 3);
        for (std::size_t from = 0, to = 0; from < rgba.size(); from += 4, to += 3)
            std::copy_n(rgba.data() + from, 3, m_canvas.data() + to);
    }

    // The smallest rectangle holding every pixel that differs from the last
    // frame; one pixel when none does, as a frame holds at least one.
    Rectangle Changed() const {
        const std::size_t rowBytes = std::size_t(m_width) * m_pixelBytes;
        std::uint32_t top = m_height, bottom = 0, left = m_width, right = 0;
        for (std::uint32_t y = 0; y < m_height; ++y) {
            const std::uint8_t* now = m_canvas.data() + y * rowBytes;
            const std::uint8_t* before = m_previous.data() + y * rowBytes;
            if (std::equal(now, now + rowBytes, before)) continue;
            top = std::min(top, y), bottom = y;
            std::uint32_t first = 0, last = m_width - 1;
            while (
                std::equal(now + first * m_pixelBytes, now + (first + 1) * m_pixelBytes, before + first * m_pixelBytes))
                ++first;
            while (std::equal(now + last * m_pixelBytes, now + (last + 1) * m_pixelBytes, before + last * m_pixelBytes))
                --last;
            left = std::min(left, first), right = std::max(right, last);
        }
        if (top == m_height) return {0, 0, 1, 1};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // The rectangle's rows, filtered and deflated into IDAT chunks for the
    // first frame and fdAT chunks for the others. Measured on 64 frames of
    // 256²: pictures of few colours, like sprites, compress best unfiltered
    // and with deflate's longer search (level 8: 3 % smaller than level 6 at
    // 11 % more time); photographic ones need the filters, and level 3 keeps
    // them within 1 % of level 6's size at 72 % of its time.
    bool Compress(const Rectangle& area, bool first, std::string& error) {
        const std::size_t rowBytes = std::size_t(m_width) * m_pixelBytes;
        const bool few = HasFewColours(m_canvas, rowBytes, m_pixelBytes, area);
        if (m_zlib->DeflateReset(&m_stream) != Z_OK ||
            m_zlib->DeflateParams(&m_stream, few ? 8 : 3, Z_DEFAULT_STRATEGY) != Z_OK)
            return Failed("cannot encode APNG: deflate failed", error);
        const std::size_t areaBytes = std::size_t(area.width) * m_pixelBytes;
        const std::size_t start = first ? 0 : 4;  // an fdAT chunk's data begins with its sequence number
        m_out.assign(start + kChunkBytes, 0);
        m_stream.next_out = m_out.data() + start;
        m_stream.avail_out = uInt(kChunkBytes);
        const auto flush = [&](bool last) {
            const std::size_t used = m_out.size() - m_stream.avail_out;
            if (!first) {
                std::vector<std::uint8_t> number;
                PutBigEndian(number, m_sequence++);
                std::copy(number.begin(), number.end(), m_out.begin());
            }
            if (!Chunk(first ? "IDAT" : "fdAT", std::span(m_out).first(used), error)) return false;
            if (!last) {
                m_stream.next_out = m_out.data() + start;
                m_stream.avail_out = uInt(kChunkBytes);
            }
            return true;
        };
        std::span<const std::uint8_t> above;
        for (std::uint32_t y = 0; y <= area.height; ++y) {
            const bool end = y == area.height;
            if (!end) {
                const std::span<const std::uint8_t> row =
                    std::span(m_canvas).subspan((area.y + y) * rowBytes + area.x * m_pixelBytes, areaBytes);
                m_filtered.clear();
                if (few) {
                    m_filtered.push_back(0);
                    m_filtered.insert(m_filtered.end(), row.begin(), row.end());
                } else {
                    m_filter.Filter(row, above, m_pixelBytes, m_filtered);
                }
                above = row;
                m_stream.next_in = m_filtered.data();
                m_stream.avail_in = uInt(m_filtered.size());
            }
            for (;;) {
                const int result = m_zlib->Deflate(&m_stream, end ? Z_FINISH : Z_NO_FLUSH);
                if (result == Z_STREAM_ERROR) return Failed("cannot encode APNG: deflate failed", error);
                if (end && result == Z_STREAM_END) return flush(true);
                if (m_stream.avail_out == 0) {
                    if (!flush(false)) return false;
                    continue;
                }
                if (!end && m_stream.avail_in == 0) break;
            }
        }
        return true;
    }

    EncoderSetup m_setup;
    std::uint32_t m_width, m_height;
    std::size_t m_pixelBytes;
    const ZlibLibrary* m_zlib = Zlib();
    z_stream m_stream{};
    bool m_deflating = false;
    std::uint32_t m_sequence = 0;
    RowFilter m_filter;
    std::vector<std::uint8_t> m_canvas, m_previous, m_scaled, m_filtered, m_out, m_chunk;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeApngEncoder(const EncoderSetup& setup, std::string& error) {
    auto encoder = std::make_unique<ApngEncoder>(setup);
    if (!encoder->Start(error)) return nullptr;
    return encoder;
}

}  // namespace image
