#include "support/StripBuilder.h"

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"
#include "support/TempDir.h"

StripBytes StripRecord(std::int32_t width, std::int32_t height, const FramePicture& picture) {
    const FrameHeader header = MakeFrameHeader(width, height);
    const auto encoded = EncodeFrameHeader(header);
    StripBytes record(encoded.begin(), encoded.end());
    record.resize(encoded.size() + header.imageSize, 0);
    const std::size_t stride = bmp::FrameRowBytes(width);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = record.data() + encoded.size() + std::size_t(height - 1 - y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const COLORREF colour = picture(x, y);
            row[3 * x] = GetRValue(colour);
            row[3 * x + 1] = GetGValue(colour);
            row[3 * x + 2] = GetBValue(colour);
        }
    }
    return record;
}

StripBytes StripRecord(std::int32_t width, std::int32_t height, COLORREF colour) {
    return StripRecord(width, height, [colour](int, int) { return colour; });
}

void WriteStrip(const std::string& path, int count, std::int32_t width, std::int32_t height,
                const std::function<COLORREF(int frame)>& colours) {
    StripBytes all;
    for (int i = 0; i < count; ++i) {
        const StripBytes record = StripRecord(width, height, colours(i));
        all.insert(all.end(), record.begin(), record.end());
    }
    WriteFileBytes(path, all);
}
