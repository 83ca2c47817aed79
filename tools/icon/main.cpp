// Writes the program icon as a PNG file for the desktop's icon theme:
//   velmora-icon SIZE OUT.png
// 16 gives the small image, 32 the big one, a multiple of 32 the big one
// scaled up pixel for pixel (the icon is pixel art and stays crisp). The icon
// is loaded and drawn as the program draws it, its colours and its mask
// apart, so the file's alpha is the icon's own transparency.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "file/NewFile.h"
#include "image/Nearest.h"
#include "image/PngWriter.h"
#include "platform/win/ResourceModule.h"
#include "platform/win32.h"
#include "res/Resources.h"

namespace {

// The icon's image of side × side as red, green, blue, alpha, top row first;
// empty when the icon has no image of that size.
std::vector<std::uint8_t> IconPixels(HICON icon, int side) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(dc, side, side);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<COLORREF> colours;
    std::vector<std::uint8_t> pixels;
    if (DrawIconEx(dc, 0, 0, icon, side, side, 0, nullptr, DI_IMAGE)) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) colours.push_back(GetPixel(dc, x, y));
    }
    if (!colours.empty() && DrawIconEx(dc, 0, 0, icon, side, side, 0, nullptr, DI_MASK)) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const COLORREF colour = colours[std::size_t(y) * std::size_t(side) + std::size_t(x)];
                const bool opaque = GetPixel(dc, x, y) == RGB(0, 0, 0);
                pixels.insert(pixels.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour),
                                             std::uint8_t(opaque ? 0xFF : 0)});
            }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size != 16 && (size < 32 || size % 32 != 0)) {
        std::fputs("usage: velmora-icon SIZE OUT.png   (SIZE 16, 32 or a multiple of 32)\n", stderr);
        return 2;
    }
    const std::string path = argv[2];
    platform::win::UseResources(res::VelmoraResources());
    const HICON icon = LoadIcon(GetModuleHandle(nullptr), IDR_MAINFRAME);
    const int side = size == 16 ? 16 : 32;
    const std::vector<std::uint8_t> pixels = icon ? IconPixels(icon, side) : std::vector<std::uint8_t>();
    if (pixels.empty()) {
        std::fputs("velmora-icon: the resources hold no program icon to draw\n", stderr);
        return 1;
    }

    std::vector<std::uint8_t> row(std::size_t(size) * 4);
    const std::vector<std::int64_t> sourceColumn = image::NearestSources(0, size, 0, side, size);
    auto rowFromTop = [&](std::uint32_t y) {
        const std::size_t from = std::size_t(image::NearestSource(y, 0, side, size)) * std::size_t(side) * 4;
        for (std::size_t x = 0; x < std::size_t(size); ++x)
            for (std::size_t channel = 0; channel < 4; ++channel)
                row[x * 4 + channel] = pixels[from + std::size_t(sourceColumn[x]) * 4 + channel];
        return std::span<const std::uint8_t>(row);
    };
    std::string error;
    const auto png = image::EncodePngWithAlpha(std::uint32_t(size), std::uint32_t(size), rowFromTop, error);
    if (!png) {
        std::fprintf(stderr, "velmora-icon: cannot encode %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    if (const int failure = file::WriteNewFile(path, 0666, file::ExistingFile::Replace,
                                               [&](int descriptor) { return file::WriteAll(descriptor, *png); })) {
        std::fprintf(stderr, "velmora-icon: cannot write %s: %s\n", path.c_str(), file::ErrorText(failure).c_str());
        return 1;
    }
    return 0;
}
