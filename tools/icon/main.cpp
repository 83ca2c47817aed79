// Writes the program icon as a PNG file for the desktop's icon theme:
//   velmora-icon SIZE OUT.png
// 16 gives the small image, 32 the big one, a multiple of 32 the big one
// scaled up pixel for pixel (the icon is pixel art and stays crisp).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/Icons.h"
#include "res/Resources.h"

namespace {

bool WritePng(const std::string& path, const platform::gdi::Surface& image, int scale) {
    const int size = image.Width() * scale;
    std::vector<png_byte> rows(std::size_t(size) * std::size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const platform::gdi::Pixel p = image.PixelAt(x / scale, y / scale);
            png_byte* out = &rows[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            out[0] = platform::gdi::Red(p);
            out[1] = platform::gdi::Green(p);
            out[2] = platform::gdi::Blue(p);
            out[3] = platform::gdi::Alpha(p);
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(size);
    png.height = png_uint_32(size);
    png.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&png, path.c_str(), 0, rows.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "velmora-icon: cannot write %s: %s\n", path.c_str(), png.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size != 16 && (size < 32 || size % 32 != 0)) {
        std::fputs("usage: velmora-icon SIZE OUT.png   (SIZE 16, 32 or a multiple of 32)\n", stderr);
        return 2;
    }
    const platform::win::IconResource* icon = nullptr;
    for (const auto& candidate : res::VelmoraResources().icons)
        if (candidate.id == IDR_MAINFRAME) icon = &candidate;
    if (icon == nullptr) return 1;
    const platform::gdi::Surface image = platform::win::DecodeIconImage(size == 16 ? icon->small : icon->big);
    return WritePng(argv[2], image, size == 16 ? 1 : size / 32) ? 0 : 1;
}
