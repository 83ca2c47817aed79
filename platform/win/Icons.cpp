/*
 * Turns icons written as rows of text into surfaces and hands out one handle for each resource id.
 * LoadIconResource finds the resource, decodes its big and small image through kIconPalette and
 * keeps the handle for later calls.
 */
#include "platform/win/Icons.h"

#include <map>
#include <memory>

#include "platform/gdi/Gdi.h"

namespace platform::win {

using gdi::MakePixel;

const gdi::Pixel kIconPalette[16] = {
    MakePixel(0x00, 0x00, 0x00), MakePixel(0x80, 0x00, 0x00), MakePixel(0x00, 0x80, 0x00), MakePixel(0x80, 0x80, 0x00),
    MakePixel(0x00, 0x00, 0x80), MakePixel(0x80, 0x00, 0x80), MakePixel(0x00, 0x80, 0x80), MakePixel(0xC0, 0xC0, 0xC0),
    MakePixel(0x80, 0x80, 0x80), MakePixel(0xFF, 0x00, 0x00), MakePixel(0x00, 0xFF, 0x00), MakePixel(0xFF, 0xFF, 0x00),
    MakePixel(0x00, 0x00, 0xFF), MakePixel(0xFF, 0x00, 0xFF), MakePixel(0x00, 0xFF, 0xFF), MakePixel(0xFF, 0xFF, 0xFF),
};

// Each character is a lower-case hex digit that picks a colour: 'c' gives index 12. Any other
// character, a short row or a missing row leaves pixels at their initial 0, and whatever exceeds
// image.size is ignored.
gdi::Surface DecodeIconImage(const IconImage& image) {
    gdi::Surface surface(image.size, image.size, 0);
    for (int y = 0; y < image.size && y < int(image.rows.size()); ++y) {
        const std::string_view row = image.rows[std::size_t(y)];
        for (int x = 0; x < image.size && x < int(row.size()); ++x) {
            const char c = row[std::size_t(x)];
            int index = -1;
            if (c >= '0' && c <= '9') index = c - '0';
            if (c >= 'a' && c <= 'f') index = c - 'a' + 10;
            if (index >= 0) surface.SetPixel(x, y, kIconPalette[index]);
        }
    }
    return surface;
}

HICON LoadIconResource(UINT id) {
    // Allocated and never deleted, so the map outlives every static destructor that might still
    // load an icon.
    static auto& loaded = *new std::map<UINT, HICON>();
    if (auto it = loaded.find(id); it != loaded.end()) return it->second;
    const IconResource* resource = FindIcon(id);
    // An unknown id is not remembered, so it is looked up again on the next call.
    if (!resource) return nullptr;
    const HICON handle = gdi::AddIcon({DecodeIconImage(resource->big), DecodeIconImage(resource->small)});
    loaded.emplace(id, handle);
    return handle;
}

}  // namespace platform::win
