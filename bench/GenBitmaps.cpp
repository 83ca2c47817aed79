// Writes COUNT uncompressed, bottom-up 24-bit bitmaps DIR/0001.bmp ... of
// WIDTH x HEIGHT pixels for the benchmark. The pixels are pseudo-random but
// fixed by the frame number, so every run measures the same bytes and none
// of them compresses or repeats.
//   velmora_gen_bitmaps DIR COUNT WIDTH HEIGHT

#include "BenchBitmap.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Arguments are parsed and bounded before anything is written, then main loops over the frames,
// giving each its own PixelStream. WriteBitmap draws the pixels row by row from that stream into
// one in-memory block, asks Headers for the matching header bytes and writes the two in that
// order. The stream's state advances with each draw, so the order of rows and draws decides the
// bytes of a file. The first file that fails ends the run.
constexpr int kMaxCount = 9999;  // four-digit file names

// Accepts the text only if from_chars consumes all of it: "12" passes, while "12x", "+12", " 12"
// and an empty string give nullopt, as does a number too large for int. Both bounds are inclusive.
std::optional<int> ParseBounded(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// splitmix64: cheap, and every seed gives an unrelated stream.
class PixelStream {
public:
    explicit PixelStream(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Spends each 64-bit draw lowest byte first, using shifts, so the bytes are the same on any
    // host byte order. Bytes left over from the last draw are dropped: a 15-byte span takes two
    // draws and discards one byte, and the next call starts with a fresh draw.
    void Fill(std::span<std::uint8_t> out) {
        std::size_t at = 0;
        while (at < out.size()) {
            std::uint64_t bits = Next();
            for (int i = 0; i < 8 && at < out.size(); ++i, bits >>= 8) {
                out[at++] = static_cast<std::uint8_t>(bits);
            }
        }
    }

private:
    std::uint64_t m_state;
};

bool WriteBitmap(const std::string& path, std::int32_t width, std::int32_t height, PixelStream& pixels) {
    const std::size_t rowBytes = bench::RowBytes24(width);
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> block(rowBytes * static_cast<std::size_t>(height), 0);
    for (std::int32_t row = 0; row < height; ++row) {
        // Fill bytes stay 0, as any ordinary writer leaves them.
        pixels.Fill(std::span(block).subspan(static_cast<std::size_t>(row) * rowBytes, pixelBytes));
    }
    const std::vector<std::uint8_t> headers =
        bench::BitmapHeaders24(width, height, static_cast<std::uint32_t>(block.size()));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(headers.data()), static_cast<std::streamsize>(headers.size()));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.close();
    return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: velmora_gen_bitmaps DIR COUNT WIDTH HEIGHT\n";
        return 2;
    }
    const std::string dir = argv[1];
    const auto count = ParseBounded(argv[2], 1, kMaxCount);
    const auto width = ParseBounded(argv[3], 1, bench::kMaxDimension);
    const auto height = ParseBounded(argv[4], 1, bench::kMaxDimension);
    if (!count || !width || !height) {
        std::cerr << "velmora_gen_bitmaps: COUNT must be 1.." << kMaxCount << ", WIDTH and HEIGHT 1.."
                  << bench::kMaxDimension << "\n";
        return 2;
    }
    // A new stream per frame keeps a file's bytes independent of COUNT: frame 7 is the same in a
    // set of 10 or 100.
    for (int frame = 1; frame <= *count; ++frame) {
        // The longest name, "/9999.bmp", needs 10 bytes with its terminator.
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.bmp", frame);
        const std::string path = dir + name;
        // The size goes into the seed too, so no two sets share a stream.
        PixelStream pixels((std::uint64_t(*width) << 40) ^ (std::uint64_t(*height) << 20) ^ std::uint64_t(frame));
        if (!WriteBitmap(path, *width, *height, pixels)) {
            std::cerr << "velmora_gen_bitmaps: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
