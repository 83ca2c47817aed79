// The image loader: picture files (bitmap or PNG) and bitmap resources,
// decoded by the readers the converter uses too.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "image/ImageFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/ResourceModule.h"

namespace {

using platform::gdi::MakePixel;
using platform::gdi::Surface;

// A decoded frame (rows of red, green, blue in the file's order) as a
// surface, top row first. Written in one pass with no fill first: a
// preview converts a bitmap ten times a second.
Surface SurfaceOf(const image::Picture& picture) {
    const int width = picture.width, rows = picture.rows();
    std::vector<platform::gdi::Pixel> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(rows));
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* line = picture.rowFromTop(std::uint64_t(y));
        for (const std::uint8_t* end = line + 3 * std::size_t(width); line != end; line += 3)
            pixels.push_back(MakePixel(line[0], line[1], line[2]));
    }
    return Surface(width, rows, std::move(pixels));
}

std::optional<image::Picture> DecodeResource(std::span<const std::uint8_t> file) {
    decoding::Problem problem;
    std::optional<bmp::Layout> layout =
        bmp::ParseHeaders(file.first(std::min(file.size(), bmp::kHeaderWindow)), file.size(), problem);
    if (!layout) return std::nullopt;
    // ParseHeaders keeps the block inside the file.
    return bmp::DecodeFrame(*layout, file.subspan(layout->pixelOffset, layout->blockSize), problem);
}

// The largest stretched image: a scaled load cannot ask for more memory
// than the largest bitmap the reader accepts.
constexpr std::int64_t kMaxScaledPixels = std::int64_t(bmp::kMaxDimension) * 8192;

}  // namespace

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    if (type != IMAGE_BITMAP || !name || width < 0 || height < 0) return nullptr;
    std::optional<image::Picture> bitmap;
    if (flags & LR_LOADFROMFILE) {
        decoding::Problem problem;
        bitmap = image::ReadImageFile(name, problem);
    } else {
        // Resources live in the program's module only, under numeric ids.
        if (!instance || instance != GetModuleHandle(nullptr) || !IS_INTRESOURCE(name)) return nullptr;
        const auto* resource = platform::win::FindBitmap(UINT(reinterpret_cast<UINT_PTR>(name)));
        if (!resource) return nullptr;
        bitmap = DecodeResource(resource->file);
    }
    if (!bitmap) return nullptr;
    Surface surface = SurfaceOf(*bitmap);
    const int wantedWidth = width ? width : surface.Width();
    const int wantedHeight = height ? height : surface.Height();
    if (wantedWidth != surface.Width() || wantedHeight != surface.Height()) {
        if (std::int64_t(wantedWidth) * wantedHeight > kMaxScaledPixels) return nullptr;
        surface = platform::gdi::Scaled(surface, wantedWidth, wantedHeight);
    }
    return platform::gdi::AddBitmap(std::move(surface));
}
