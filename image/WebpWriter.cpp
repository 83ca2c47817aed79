// Animated WebP written as the frames come: libwebp encodes each frame, or
// the rectangle of it that changed, on its own, and this file lays out the
// container around it. Memory holds two frames and one encoded frame,
// whatever their number; the header's size and alpha flag, known only at
// the end, are written over then.

#include <cstring>
#include <new>

#include "image/AnimationEncoder.h"
#include "image/EncoderLibraries.h"

namespace image {

namespace {

constexpr std::uint8_t kAnimationFlag = 0x02;
constexpr std::uint8_t kAlphaFlag = 0x10;
// A frame drawn over the canvas as it is, not blended with it.
constexpr std::uint8_t kNoBlending = 0x02;
constexpr std::uint32_t kLongestDuration = 0xFFFFFF;  // milliseconds, in 24 bits
constexpr std::size_t kFlagsAt = 20;                  // in the VP8X chunk
constexpr std::uint64_t kLargestRiff = 0xFFFFFFFE;

void PutLittleEndian(std::vector<std::uint8_t>& to, std::uint32_t value, int bytes) {
    for (int byte = 0; byte < bytes; ++byte) to.push_back(std::uint8_t(value >> (8 * byte)));
}

void PutChunkHeader(std::vector<std::uint8_t>& to, const char* fourCc, std::uint32_t size) {
    to.insert(to.end(), fourCc, fourCc + 4);
    PutLittleEndian(to, size, 4);
}

struct Rectangle {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The encoded frame not yet written: it waits for the frames after it that
// show the same picture, which lengthen it instead of being stored.
struct PendingFrame {
    Rectangle rectangle;
    std::uint32_t duration = 0;
    std::uint8_t flags = 0;
    std::vector<std::uint8_t> chunks;  // ALPH, VP8 or VP8L, as libwebp wrote them
};

class WebpEncoder final : public AnimationEncoder {
public:
    WebpEncoder(const WebpLibrary& webp, const EncoderSetup& setup, const ByteOverwrite& overwrite)
        : m_webp(webp), m_setup(setup), m_overwrite(overwrite) {}

    bool Start(std::string& error) {
        if (!m_webp.ConfigInit(&m_config)) return Failed("libwebp's version differs from its header", error);
        m_config.lossless = m_setup.options.quality ? 0 : 1;
        if (m_setup.options.quality) m_config.quality = float(*m_setup.options.quality);
        // Pixels under full transparency are not kept: their colour is never seen.
        m_config.exact = 0;
        if (!m_webp.ValidateConfig(&m_config)) return Failed("libwebp refuses the options", error);

        std::vector<std::uint8_t> header;
        PutChunkHeader(header, "RIFF", 0);  // the size is written over at the end
        header.insert(header.end(), {'W', 'E', 'B', 'P'});
        PutChunkHeader(header, "VP8X", 10);
        PutLittleEndian(header, kAnimationFlag, 4);  // the alpha flag is written over at the end
        PutLittleEndian(header, Width() - 1, 3);
        PutLittleEndian(header, Height() - 1, 3);
        PutChunkHeader(header, "ANIM", 6);
        PutLittleEndian(header, 0xFFFFFFFF, 4);  // a white background, which players mostly ignore
        PutLittleEndian(header, m_setup.options.plays, 2);
        return Put(header, error);
    }

    bool AddFrame(const RgbaFrame& frame, std::uint64_t played, std::string& error) override {
        std::span<const std::uint8_t> pixels = frame.pixels;
        if (m_setup.options.scale > 1) {
            Enlarge<4>(pixels, frame.width, frame.height, m_setup.options.scale, m_scaled);
            pixels = m_scaled;
        }
        const std::uint32_t delay = CarriedDelay(played, m_setup.options.framesPerSecond, 1000);
        const bool first = m_previous.empty();
        Rectangle changed = first ? Rectangle{0, 0, Width(), Height()} : Changed(pixels);
        if (changed.width == 0) {
            if (m_pending.duration + delay <= kLongestDuration) {
                m_pending.duration += delay;
                return true;
            }
            changed = {0, 0, 1, 1};
        }
        // Offsets are stored halved.
        changed.width += changed.x % 2, changed.x -= changed.x % 2;
        changed.height += changed.y % 2, changed.y -= changed.y % 2;

        const bool blend = !first && m_config.lossless && CanBlend(pixels, changed);
        const bool transparent = Cut(pixels, changed, blend);
        if (!first && !Flush(error)) return false;
        if (!Encode(changed, transparent, error)) return false;
        m_pending.rectangle = changed;
        m_pending.duration = delay;
        m_pending.flags = blend ? 0 : kNoBlending;
        m_anyTransparent = m_anyTransparent || transparent;
        m_previous.assign(pixels.begin(), pixels.end());
        return true;
    }

    bool Finish(std::string& error) override {
        if (!Flush(error)) return false;
        std::vector<std::uint8_t> size;
        PutLittleEndian(size, std::uint32_t(m_written - 8), 4);
        const std::uint8_t flags = kAnimationFlag | (m_anyTransparent ? kAlphaFlag : 0);
        return Overwrite(4, size, error) && Overwrite(kFlagsAt, std::span(&flags, 1), error);
    }

private:
    std::uint32_t Width() const { return m_setup.width * m_setup.options.scale; }
    std::uint32_t Height() const { return m_setup.height * m_setup.options.scale; }

    const std::uint8_t* PreviousAt(std::uint32_t x, std::uint32_t y) const {
        return m_previous.data() + (std::size_t(y) * Width() + x) * 4;
    }

    // The smallest rectangle holding every pixel that differs from the
    // previous frame; empty when none does.
    Rectangle Changed(std::span<const std::uint8_t> pixels) const {
        std::uint32_t left = Width(), right = 0, top = Height(), bottom = 0;
        const std::size_t rowBytes = std::size_t(Width()) * 4;
        for (std::uint32_t y = 0; y < Height(); ++y) {
            const std::uint8_t* row = pixels.data() + y * rowBytes;
            const std::uint8_t* before = PreviousAt(0, y);
            if (std::memcmp(row, before, rowBytes) == 0) continue;
            top = std::min(top, y), bottom = y;
            std::uint32_t x = 0;
            while (std::memcmp(row + x * 4, before + x * 4, 4) == 0) ++x;
            left = std::min(left, x);
            x = Width() - 1;
            while (std::memcmp(row + x * 4, before + x * 4, 4) == 0) --x;
            right = std::max(right, x);
        }
        if (top == Height()) return {};
        return {left, top, right - left + 1, bottom - top + 1};
    }

    // Blending lets the pixels that stay the same be stored as transparent,
    // which compresses well, but it cannot make an opaque pixel transparent.
    bool CanBlend(std::span<const std::uint8_t> pixels, const Rectangle& area) const {
        for (std::uint32_t y = area.y; y < area.y + area.height; ++y)
            for (std::uint32_t x = area.x; x < area.x + area.width; ++x) {
                const std::size_t at = (std::size_t(y) * Width() + x) * 4 + 3;
                if (pixels[at] == 0 && PreviousAt(x, y)[3] != 0) return false;
            }
        return true;
    }

    // Copies the area of the frame into m_area, the pixels that stay the
    // same made transparent when blended; true when any pixel of it is
    // transparent.
    bool Cut(std::span<const std::uint8_t> pixels, const Rectangle& area, bool blend) {
        m_area.resize(std::size_t(area.width) * area.height * 4);
        std::uint8_t* out = m_area.data();
        bool transparent = false;
        for (std::uint32_t y = area.y; y < area.y + area.height; ++y) {
            const std::uint8_t* in = pixels.data() + (std::size_t(y) * Width() + area.x) * 4;
            for (std::uint32_t x = area.x; x < area.x + area.width; ++x, in += 4, out += 4) {
                if (blend && std::memcmp(in, PreviousAt(x, y), 4) == 0)
                    std::memset(out, 0, 4);
                else
                    std::memcpy(out, in, 4);
                transparent = transparent || out[3] == 0;
            }
        }
        return transparent;
    }

    // Encodes m_area into m_pending.chunks: the bitstream's chunks of a
    // still WebP, without its RIFF header and VP8X chunk.
    bool Encode(const Rectangle& area, bool transparent, std::string& error) {
        WebPPicture picture;
        if (!m_webp.PictureInit(&picture)) return Failed("libwebp's version differs from its header", error);
        picture.use_argb = 1;
        picture.width = int(area.width);
        picture.height = int(area.height);
        WebPMemoryWriter memory;
        m_webp.MemoryWriterInit(&memory);
        picture.writer = m_webp.MemoryWrite;
        picture.custom_ptr = &memory;
        const int rowBytes = picture.width * 4;
        const bool imported = transparent ? m_webp.PictureImportRGBA(&picture, m_area.data(), rowBytes)
                                          : m_webp.PictureImportRGBX(&picture, m_area.data(), rowBytes);
        const bool encoded = imported && m_webp.Encode(&m_config, &picture);
        const WebPEncodingError why = picture.error_code;
        m_webp.PictureFree(&picture);
        bool kept = false;
        if (!imported)
            error = "not enough memory";
        else if (!encoded)
            error = "cannot encode WebP: libwebp's error " + std::to_string(int(why));
        else
            kept = KeepChunks({memory.mem, memory.size}, error);
        m_webp.MemoryWriterClear(&memory);
        return kept;
    }

    bool KeepChunks(std::span<const std::uint8_t> still, std::string& error) {
        m_pending.chunks.clear();
        std::size_t at = 12;  // past RIFF, its size and WEBP
        while (at + 8 <= still.size()) {
            const std::uint8_t* chunk = still.data() + at;
            const std::size_t size = std::size_t(chunk[4]) | std::size_t(chunk[5]) << 8 | std::size_t(chunk[6]) << 16 |
                                     std::size_t(chunk[7]) << 24;
            const std::size_t whole = 8 + size + size % 2;
            if (whole > still.size() - at) break;
            if (std::memcmp(chunk, "VP8X", 4) != 0)
                m_pending.chunks.insert(m_pending.chunks.end(), chunk, chunk + whole);
            at += whole;
        }
        if (at != still.size() || m_pending.chunks.empty())
            return Failed("libwebp wrote a still WebP that cannot be read", error);
        return true;
    }

    // Writes the pending frame as an ANMF chunk.
    bool Flush(std::string& error) {
        const Rectangle& area = m_pending.rectangle;
        std::vector<std::uint8_t> header;
        PutChunkHeader(header, "ANMF", std::uint32_t(16 + m_pending.chunks.size()));
        PutLittleEndian(header, area.x / 2, 3);
        PutLittleEndian(header, area.y / 2, 3);
        PutLittleEndian(header, area.width - 1, 3);
        PutLittleEndian(header, area.height - 1, 3);
        PutLittleEndian(header, m_pending.duration, 3);
        header.push_back(m_pending.flags);
        if (m_written + header.size() + m_pending.chunks.size() > kLargestRiff)
            return Failed("a WebP holds at most 4 GiB", error);
        return Put(header, error) && Put(m_pending.chunks, error);
    }

    bool Put(std::span<const std::uint8_t> bytes, std::string& error) {
        try {
            if (!m_setup.sink(bytes)) return false;
        } catch (const std::bad_alloc&) {
            return Failed("not enough memory", error);
        }
        m_written += bytes.size();
        return true;
    }

    bool Overwrite(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& error) {
        try {
            return m_overwrite(offset, bytes);
        } catch (const std::bad_alloc&) {
            return Failed("not enough memory", error);
        }
    }

    static bool Failed(const std::string& reason, std::string& error) {
        error = reason;
        return false;
    }

    const WebpLibrary& m_webp;
    EncoderSetup m_setup;
    ByteOverwrite m_overwrite;
    WebPConfig m_config{};
    std::vector<std::uint8_t> m_scaled;
    std::vector<std::uint8_t> m_previous;  // the frame before, as the canvas shows it when lossless
    std::vector<std::uint8_t> m_area;      // the part of the frame encoded
    PendingFrame m_pending;
    std::uint64_t m_written = 0;
    bool m_anyTransparent = false;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeWebpEncoder(const EncoderSetup& setup, const ByteOverwrite& overwrite,
                                                  std::string& error) {
    const WebpLibrary* webp = Webp();
    if (!webp) {
        error = std::string("cannot encode WebP: ") + kWebpName + " cannot be loaded";
        return nullptr;
    }
    auto encoder = std::make_unique<WebpEncoder>(*webp, setup, overwrite);
    if (!encoder->Start(error)) return nullptr;
    return encoder;
}

}  // namespace image
