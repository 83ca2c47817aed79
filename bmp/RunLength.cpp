#include "bmp/RunLength.h"

#include "bmp/DecoderSupport.h"

#include <algorithm>
#include <array>
#include <string>

namespace bmp {

using decoding::Problem;
using decoding::Refusal;
using decoding::Refuse;

namespace {

// The pen of an RLE stream: where the next pixel goes, in the file's row order.
class Pen {
public:
    Pen(const Layout& layout, std::span<std::uint8_t> frame)
        : m_frame(frame), m_rowBytes(FrameRowBytes(layout.width)), m_width(std::uint64_t(layout.width)),
          m_rows(std::uint64_t(layout.rows())), m_palette(PaletteTable(layout)) {}

    // Why `count` pixels cannot be painted from here; empty when they can.
    std::string RunFault(std::uint64_t count) const {
        if (m_y >= m_rows) return "the RLE stream paints above the picture's top row";
        if (count > m_width - m_x)
            return "an RLE run of " + std::to_string(count) + " pixels at column " + std::to_string(m_x) +
                   " passes the end of the " + std::to_string(m_width) + "-pixel row";
        return {};
    }

    // How many pixels of a run of `count` lie between the pen and the end
    // of its row.
    std::uint64_t RoomInRow(std::uint64_t count) const { return std::min(count, m_width - m_x); }

    // Call only after RunFault said the pixel fits.
    void Paint(std::uint8_t index) {
        const Rgb colour = m_palette[index];
        std::uint8_t* pixel = m_frame.data() + m_y * m_rowBytes + m_x * 3;
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
        ++m_x;
    }

    // The moves below say why when the pen leaves the picture. Just above
    // its top row is allowed: only the end of bitmap may follow there.
    std::string NextLine() {
        m_x = 0;
        ++m_y;
        return PositionFault();
    }

    std::string Skip(std::uint64_t right, std::uint64_t up) {
        m_x += right;
        m_y += up;
        return PositionFault();
    }

private:
    std::string PositionFault() const {
        if (m_y > m_rows) return "the RLE stream moves above the picture's top row";
        if (m_x > m_width)
            return "an RLE delta moves to column " + std::to_string(m_x) + " of the " + std::to_string(m_width) +
                   "-pixel row";
        return {};
    }

    std::span<std::uint8_t> m_frame;
    std::uint64_t m_rowBytes;
    std::uint64_t m_width;
    std::uint64_t m_rows;
    std::array<Rgb, 256> m_palette;
    std::uint64_t m_x = 0;
    std::uint64_t m_y = 0;
};

constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

}  // namespace

bool DecodeRunLength(const Layout& layout, std::span<const std::uint8_t> stream, std::span<std::uint8_t> frame,
                     Problem& problem) {
    const bool fourBits = layout.compression == kRle4;
    // Nibbles of a byte, high first; an RLE8 byte is one index.
    auto index = [fourBits](std::uint8_t byte, std::uint64_t nth) -> std::uint8_t {
        if (!fourBits) return byte;
        return nth % 2 == 0 ? byte >> 4 : byte & 0x0f;
    };
    auto damaged = [&problem](const std::string& fault) {
        Refuse(problem, Refusal::Damaged, "damaged: " + fault);
        return false;
    };
    auto brokenOff = [&](std::size_t at) {
        return damaged("the RLE stream breaks off inside a command at byte " + std::to_string(at));
    };

    Pen pen(layout, frame);
    std::size_t at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < 2) return brokenOff(at);
        const std::uint8_t count = stream[at];
        const std::uint8_t value = stream[at + 1];
        at += 2;
        if (count > 0) {  // a run of one index (RLE8) or two alternating ones (RLE4)
            // Some writers encode a row's padding as part of its last run:
            // a run ends at the end of its row, as other readers end it.
            const std::uint64_t painted = pen.RoomInRow(count);
            if (const std::string fault = pen.RunFault(painted); !fault.empty()) return damaged(fault);
            for (std::uint64_t i = 0; i < painted; ++i) pen.Paint(index(value, i));
            continue;
        }
        switch (value) {
            case kEndOfLine:
                if (const std::string fault = pen.NextLine(); !fault.empty()) return damaged(fault);
                break;
            case kEndOfBitmap: return true;
            case kDelta: {
                if (stream.size() - at < 2) return brokenOff(at - 2);
                const std::uint8_t right = stream[at];
                const std::uint8_t up = stream[at + 1];
                at += 2;
                if (const std::string fault = pen.Skip(right, up); !fault.empty()) return damaged(fault);
                break;
            }
            default: {  // `value` indices given one by one, padded to a 2-byte boundary
                const std::size_t dataBytes = fourBits ? (value + 1u) / 2 : value;
                if (stream.size() - at < dataBytes) return brokenOff(at - 2);
                if (const std::string fault = pen.RunFault(value); !fault.empty()) return damaged(fault);
                for (std::uint64_t i = 0; i < value; ++i) pen.Paint(index(stream[at + (fourBits ? i / 2 : i)], i));
                // A stream that ends right after the data merely lacks its padding.
                at += std::min(dataBytes + dataBytes % 2, stream.size() - at);
                break;
            }
        }
    }
    return true;
}

}  // namespace bmp
