#include "export/SpriteSheet.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "bmp/BitmapFile.h"
#include "export/SheetLayout.h"
#include "image/PngWriter.h"

namespace exports {

namespace {

// Stores each distinct picture once: pictureOf[i] is the stored picture of
// candidates[i].
std::vector<SpriteFrame> StoreOnce(std::vector<SpriteFrame> candidates, std::vector<std::size_t>& pictureOf) {
    std::vector<SpriteFrame> stored;
    std::unordered_multimap<std::size_t, std::size_t> byHash;
    pictureOf.clear();
    for (SpriteFrame& candidate : candidates) {
        const std::string_view bytes(reinterpret_cast<const char*>(candidate.pixels.data()), candidate.pixels.size());
        const std::size_t hash = std::hash<std::string_view>{}(bytes) ^ (std::size_t(candidate.width) << 1);
        std::optional<std::size_t> same;
        for (auto [it, end] = byHash.equal_range(hash); it != end && !same; ++it)
            if (stored[it->second] == candidate) same = it->second;
        if (!same) {
            same = stored.size();
            byHash.emplace(hash, *same);
            stored.push_back(std::move(candidate));
        }
        pictureOf.push_back(*same);
    }
    return stored;
}

}  // namespace

std::optional<SpriteSheet> LayOutSheet(std::vector<Animation> animations, SheetKind kind,
                                       const Transparency& transparency, std::uint32_t padding, std::string& error) {
    SpriteSheet sheet;
    sheet.transparency = transparency;
    std::vector<SpriteFrame> candidates;
    std::uint32_t cellWidth = 0, cellHeight = 0;
    for (Animation& animation : animations) {
        sheet.animations.push_back({animation.name, animation.loops, sheet.frames.size(), animation.frames.size()});
        for (SpriteFrame& frame : animation.frames) {
            SheetFrame placed{sheet.frames.size(), frame.width, frame.height, {0, 0, frame.width, frame.height}};
            cellWidth = std::max(cellWidth, frame.width);
            cellHeight = std::max(cellHeight, frame.height);
            if (kind == SheetKind::Packed) {
                placed.box = VisibleBox(frame, transparency);
                if (placed.Trimmed()) frame = Crop(frame, placed.box);
            }
            sheet.frames.push_back(placed);
            candidates.push_back(std::move(frame));
        }
    }
    SheetLayout layout;
    if (kind == SheetKind::Packed) {
        std::vector<std::size_t> pictureOf;
        sheet.pictures = StoreOnce(std::move(candidates), pictureOf);
        for (std::size_t i = 0; i < sheet.frames.size(); ++i) sheet.frames[i].picture = pictureOf[i];
        std::vector<BoxSize> boxes;
        for (const SpriteFrame& picture : sheet.pictures) boxes.push_back({picture.width, picture.height});
        layout = PackedLayout(boxes, padding);
    } else {
        sheet.pictures = std::move(candidates);
        layout = GridLayout(sheet.pictures.size(), cellWidth, cellHeight, padding);
        // A frame smaller than the cell lies at its top left, its own size.
        for (std::size_t i = 0; i < layout.places.size(); ++i) {
            layout.places[i].width = sheet.pictures[i].width;
            layout.places[i].height = sheet.pictures[i].height;
        }
    }
    if (layout.width > std::uint32_t(bmp::kMaxDimension) || layout.height > std::uint32_t(bmp::kMaxDimension) ||
        bmp::FrameRowBytes(std::int32_t(layout.width)) * layout.height > bmp::kMaxFrameBytes) {
        error = "a sheet of " + std::to_string(sheet.frames.size()) + " frames would be " +
                std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels, more than " +
                std::to_string(bmp::kMaxDimension) + " a side or 1 GiB";
        return std::nullopt;
    }
    sheet.width = layout.width;
    sheet.height = layout.height;
    sheet.places = std::move(layout.places);
    return sheet;
}

std::optional<std::vector<std::uint8_t>> EncodeSheet(const SpriteSheet& sheet, std::string& error) {
    const Transparency& transparency = sheet.transparency;
    // Rows are made one at a time from the pictures that cross them, so the
    // sheet is never held whole. Between the pictures lies the key colour:
    // transparent as the frames' own background is (black for opaque frames,
    // whose sheet has no transparent colour).
    const Colour gap = transparency.opaque ? Colour{0, 0, 0} : transparency.key;
    std::vector<std::uint8_t> blank(std::size_t(sheet.width) * 3);
    for (std::size_t at = 0; at < blank.size(); at += 3)
        std::copy(gap.begin(), gap.end(), blank.begin() + std::ptrdiff_t(at));
    std::vector<std::uint8_t> row(blank.size());
    const auto rowFromTop = [&](std::uint32_t y) -> std::span<const std::uint8_t> {
        std::copy(blank.begin(), blank.end(), row.begin());
        for (std::size_t i = 0; i < sheet.pictures.size(); ++i) {
            const Rect& place = sheet.places[i];
            if (y < place.y || y >= place.y + place.height) continue;
            const std::span<const std::uint8_t> from = sheet.pictures[i].Row(y - place.y);
            std::copy(from.begin(), from.end(), row.begin() + std::ptrdiff_t(place.x) * 3);
        }
        return row;
    };
    return image::EncodePng(sheet.width, sheet.height, rowFromTop, error,
                            transparency.opaque ? std::nullopt : std::optional(transparency.key));
}

}  // namespace exports
