/*
 * Scales a 24-bit picture so that its longer side equals the box, working from rows fetched one at
 * a time. FitFrame handles a frame in memory by passing FitRows a callback that reads from it.
 * FitRows takes its size from FittedSize, then either repeats source pixels or averages blocks of
 * them, going down the source in both cases so that no row has to be fetched twice.
 */
#include "image/FitFrame.h"

#include <algorithm>

#include "bmp/BitmapFile.h"
#include "image/Nearest.h"

namespace image {

void FittedSize(std::uint32_t width, std::uint32_t height, std::uint32_t box, std::uint32_t& fittedWidth,
                std::uint32_t& fittedHeight) {
    const std::uint64_t longer = std::max(width, height);
    auto scaled = [&](std::uint32_t side) {
        // Adding half the divisor rounds to nearest: 300 × 200 in a box of 128 gives (25600 + 150)
        // / 300 = 85 rows. The product is taken in 64 bits because side × box can pass 32, and max
        // keeps a very thin picture, such as 1000 × 3 in 100, from rounding to 0.
        return std::uint32_t(std::max<std::uint64_t>(1, (std::uint64_t(side) * box + longer / 2) / longer));
    };
    fittedWidth = width >= height ? box : scaled(width);
    fittedHeight = height >= width ? box : scaled(height);
}

bmp::Frame FitFrame(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame, std::uint32_t box) {
    const bmp::FrameView original{width, height, frame};
    // Dereferenced without a check: FitRows gives nullopt only for an empty row, so the frame has
    // to be whole.
    return *FitRows(width, height, box, [&](std::uint32_t fromTop) { return original.pixelsFromTop(fromTop); });
}

std::optional<bmp::Frame> FitRows(std::int32_t width, std::int32_t height, std::uint32_t box,
                                  const RowFromTop& sourceRow) {
    const std::uint32_t sourceWidth = std::uint32_t(width);
    const std::uint32_t sourceRows = std::uint32_t(bmp::RowsOf(height));

    std::uint32_t fittedWidth = 0, fittedRows = 0;
    FittedSize(sourceWidth, sourceRows, box, fittedWidth, fittedRows);
    bmp::Frame picture{std::int32_t(fittedWidth), -std::int32_t(fittedRows), {}};
    picture.frame.resize(picture.bytes());
    // The source pixels under output pixel i are [start(i), start(i + 1)).
    auto span = [](std::uint32_t source, std::uint32_t fitted) {
        std::vector<std::uint32_t> start(fitted + 1);
        // Neighbouring blocks share a bound and the last bound equals source, so no pixel is
        // skipped or counted twice: 10 pixels onto 4 start at 0, 2, 5, 7 and end at 10.
        for (std::uint32_t i = 0; i <= fitted; ++i) start[i] = std::uint32_t(std::uint64_t(i) * source / fitted);
        return start;
    };
    const std::vector<std::uint32_t> columns = span(sourceWidth, fittedWidth);
    const std::vector<std::uint32_t> rows = span(sourceRows, fittedRows);

    if (box >= std::max(sourceWidth, sourceRows)) {
        // Enlarging (or copying): each output pixel repeats the source pixel it falls on.
        const std::vector<std::int64_t> sourceColumn = NearestSources(0, fittedWidth, 0, sourceWidth, fittedWidth);
        for (std::uint32_t y = 0; y < fittedRows; ++y) {
            std::uint8_t* out = picture.rowFromTop(y);
            const std::uint32_t row = std::uint32_t(NearestSource(y, 0, sourceRows, fittedRows));
            // The y > 0 test comes first because y - 1 would wrap round on the first row.
            if (y > 0 && row == std::uint32_t(NearestSource(y - 1, 0, sourceRows, fittedRows))) {
                std::copy_n(picture.rowFromTop(y - 1), picture.rowBytes(), out);  // the same source row again
                continue;
            }
            const std::span<const std::uint8_t> source = sourceRow(row);
            if (source.empty()) return std::nullopt;
            const std::uint8_t* in = source.data();
            for (const std::int64_t column : sourceColumn) {
                const std::uint8_t* pixel = in + column * 3;
                out = std::copy(pixel, pixel + 3, out);
            }
        }
        return picture;
    }
    // Reducing: every output pixel is the mean of the block of source pixels
    // it covers; with fewer output pixels than source pixels each way, every
    // block holds at least one.
    std::vector<std::uint64_t> sums(std::size_t(fittedWidth) * 3);
    for (std::uint32_t y = 0; y < fittedRows; ++y) {
        std::uint8_t* out = picture.rowFromTop(y);
        std::fill(sums.begin(), sums.end(), 0);
        const std::uint32_t top = rows[y], bottom = rows[y + 1];
        // Only the sums outlive a source row, since its bytes are valid just until the next call.
        for (std::uint32_t row = top; row < bottom; ++row) {
            const std::span<const std::uint8_t> source = sourceRow(row);
            if (source.empty()) return std::nullopt;
            const std::uint8_t* in = source.data();
            for (std::uint32_t x = 0; x < fittedWidth; ++x) {
                const std::uint32_t left = columns[x], right = columns[x + 1];
                std::uint64_t* sum = &sums[std::size_t(x) * 3];
                for (std::uint32_t column = left; column < right; ++column) {
                    const std::uint8_t* pixel = in + std::size_t(column) * 3;
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                }
            }
        }
        for (std::uint32_t x = 0; x < fittedWidth; ++x) {
            // Never zero here, as no block is empty. Half of it is added to round the mean: six
            // pixels summing to 1000 give (1000 + 3) / 6 = 167, and all at 255 still give 255.
            const std::uint64_t count = std::uint64_t(bottom - top) * (columns[x + 1] - columns[x]);
            for (int channel = 0; channel < 3; ++channel)
                *out++ = std::uint8_t((sums[std::size_t(x) * 3 + channel] + count / 2) / count);
        }
    }
    return picture;
}

}  // namespace image
