/*
 * Builds a sprite sheet in two stages. LayOutSheet turns animations into frames, pictures and
 * places: a packed sheet reads, trims and shares its pictures at once, while a grid only works out
 * cells and keeps the strips. EncodeSheet then composes the sheet a row at a time for the PNG
 * encoder, taking pictures from memory or reading them from the strips. The two stages share one
 * numbering: a frame's picture is an index into places, and also into pictures when packed or into
 * frames when a grid.
 */
#include "export/SpriteSheet.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "bmp/BitmapFile.h"
#include "decoding/SizeText.h"
#include "export/SheetLayout.h"
#include "image/PngWriter.h"

namespace exports {

namespace {

// Each distinct picture once, in the order first added.
class PictureStore {
public:
    // The index of picture among those stored, storing it when it is new.
    std::size_t Add(SpriteFrame picture) {
        const std::string_view bytes(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size());
        // The width is mixed in because the same bytes can be a 2 × 3 or a 3 × 2 picture. A hash
        // match is only a hint: the full comparison below decides, so a collision cannot merge
        // different pictures.
        const std::size_t hash = std::hash<std::string_view>{}(bytes) ^ (std::size_t(picture.width) << 1);
        for (auto [it, end] = m_byHash.equal_range(hash); it != end; ++it)
            if (m_pictures[it->second] == picture) return it->second;
        // Entered before the push, while the size is still the index the new picture will get.
        m_byHash.emplace(hash, m_pictures.size());
        m_pictures.push_back(std::move(picture));
        return m_pictures.size() - 1;
    }
    // Ends the store's use: m_byHash still holds indices into the pictures moved away.
    std::vector<SpriteFrame> Take() { return std::move(m_pictures); }

private:
    std::vector<SpriteFrame> m_pictures;
    std::unordered_multimap<std::size_t, std::size_t> m_byHash;
};

}  // namespace

std::optional<SpriteSheet> LayOutSheet(std::vector<Animation> animations, SheetKind kind,
                                       const Transparency& transparency, std::uint32_t padding, std::string& error) {
    SpriteSheet sheet;
    sheet.kind = kind;
    sheet.transparency = transparency;
    std::uint32_t cellWidth = 0, cellHeight = 0;
    PictureStore store;
    std::uint64_t storedBytes = 0;
    for (const Animation& animation : animations) {
        const StripFrames& strip = animation.frames;
        // The frame count so far is where this run begins, so this must come before the strip's
        // frames are added: strips of 4 and 3 frames give runs (0, 4) and (4, 3).
        sheet.animations.push_back({animation.name, animation.loops, sheet.frames.size(), strip.records.size()});
        cellWidth = std::max(cellWidth, strip.width);
        cellHeight = std::max(cellHeight, strip.height);
        FrameReader reader(strip);
        for (std::size_t i = 0; i < strip.records.size(); ++i) {
            // Starts as a grid's frame: its own index as picture and the full frame as box. The
            // packed branch replaces both.
            SheetFrame placed{sheet.frames.size(), strip.width, strip.height, {0, 0, strip.width, strip.height}};
            if (kind == SheetKind::Packed) {
                std::optional<SpriteFrame> frame = reader.Read(i, error);
                if (!frame) return std::nullopt;
                placed.box = VisibleBox(*frame, transparency);
                // Held until the sheet is written: no more than a sheet can hold.
                storedBytes += std::uint64_t(placed.box.width) * placed.box.height * 3;
                // Counted before Add looks for duplicates, so repeated pictures add to the sum
                // too. It uses trimmed sizes: a 100 × 100 frame with a 10 × 10 box counts 300
                // bytes.
                if (storedBytes > bmp::kMaxFrameBytes) {
                    error = "the frames would take more than 1 GiB, the most a sheet holds";
                    return std::nullopt;
                }
                // An untrimmed frame is moved rather than copied; frame is not used after this.
                // Identical trimmed pictures share an index even when their boxes lie at different
                // positions, since each frame keeps its own box.
                placed.picture = store.Add(placed.Trimmed() ? Crop(*frame, placed.box) : std::move(*frame));
            }
            sheet.frames.push_back(placed);
        }
    }
    SheetLayout layout;
    if (kind == SheetKind::Packed) {
        sheet.pictures = store.Take();
        std::vector<BoxSize> boxes;
        for (const SpriteFrame& picture : sheet.pictures) boxes.push_back({picture.width, picture.height});
        layout = PackedLayout(boxes, padding);
    } else {
        layout = GridLayout(sheet.frames.size(), cellWidth, cellHeight, padding);
        // A frame smaller than the cell lies at its top left, its own size.
        for (std::size_t i = 0; i < layout.places.size(); ++i) {
            // EncodeSheet drops a picture once its place's height has passed, so the place needs
            // the frame's own height: with a cell's 16 for a frame of 10 it would ask Row for rows
            // 10 to 15.
            layout.places[i].width = sheet.frames[i].sourceWidth;
            layout.places[i].height = sheet.frames[i].sourceHeight;
        }
        // Moved only now, after the loop's readers, which were made from these strips, are gone.
        sheet.strips = std::move(animations);
    }
    // The sides are checked first, so the width is within bmp::kMaxDimension before it is cast to
    // a signed number for the row size.
    if (layout.width > std::uint32_t(bmp::kMaxDimension) || layout.height > std::uint32_t(bmp::kMaxDimension) ||
        bmp::FrameRowBytes(std::int32_t(layout.width)) * layout.height > bmp::kMaxFrameBytes) {
        error = "a sheet of " + std::to_string(sheet.frames.size()) + " frames would be " +
                decoding::SizeText(layout.width, layout.height) + " pixels, more than " +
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
    // Between the pictures lies the key colour: transparent as the frames'
    // own background is (black for opaque frames, whose sheet has no
    // transparent colour).
    const Colour gap = transparency.opaque ? Colour{0, 0, 0} : transparency.key;
    // One row of nothing but gap colour, copied over row before the pictures are drawn, so no
    // pixels of the row before remain beside or below a picture.
    std::vector<std::uint8_t> blank(std::size_t(sheet.width) * 3);
    for (std::size_t at = 0; at < blank.size(); at += 3)
        std::copy(gap.begin(), gap.end(), blank.begin() + std::ptrdiff_t(at));
    std::vector<std::uint8_t> row(blank.size());

    // The pictures come in by their top rows and go once the rows have
    // passed them: a grid holds one row of cells at a time.
    std::vector<std::size_t> byTop(sheet.places.size());
    std::iota(byTop.begin(), byTop.end(), std::size_t{0});
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&](std::size_t a, std::size_t b) { return sheet.places[a].y < sheet.places[b].y; });
    std::vector<FrameReader> readers;
    for (const Animation& strip : sheet.strips) readers.emplace_back(strip.frames);
    // frame is what the row code reads, whoever owns the pixels: read for a grid, sheet.pictures
    // for a packed sheet, where read is null. As read holds the frame on the heap, frame stays
    // valid when held grows or erases entries.
    struct Held {
        std::size_t picture;
        std::unique_ptr<const SpriteFrame> read;  // a grid's, read for the rows it crosses
        const SpriteFrame* frame;
    };
    std::vector<Held> held;
    std::size_t next = 0;
    // Picture i of a grid: frame i of the animations in order.
    const auto readGridPicture = [&](std::size_t picture) -> std::unique_ptr<const SpriteFrame> {
        // With runs (0, 4) and (4, 3), picture 5 passes the first run and is record 5 - 4 = 1 of
        // the second strip.
        std::size_t a = 0;
        while (picture >= sheet.animations[a].first + sheet.animations[a].count) ++a;
        std::optional<SpriteFrame> frame = readers[a].Read(picture - sheet.animations[a].first, error);
        return frame ? std::make_unique<const SpriteFrame>(std::move(*frame)) : nullptr;
    };

    const auto rowFromTop = [&](std::uint32_t y) -> std::span<const std::uint8_t> {
        // The encoder counts the colours first, then goes over the rows again.
        if (y == 0) {
            // Starting over at row 0 also makes a grid read its pictures again on each pass.
            // Within a pass the rows must come in rising order, as next never goes back.
            held.clear();
            next = 0;
        }
        // Done before new pictures come in, so a finished row of cells is freed before the next is
        // read. A picture at y 10 with height 5 is last drawn on row 14 and goes at row 15.
        std::erase_if(held,
                      [&](const Held& h) { return sheet.places[h.picture].y + sheet.places[h.picture].height <= y; });
        for (; next < byTop.size() && sheet.places[byTop[next]].y <= y; ++next) {
            const std::size_t picture = byTop[next];
            if (sheet.kind == SheetKind::Packed) {
                held.push_back({picture, nullptr, &sheet.pictures[picture]});
                continue;
            }
            std::unique_ptr<const SpriteFrame> read = readGridPicture(picture);
            // An empty row marks the failure; the read was handed error for the reason.
            if (!read) return {};
            const SpriteFrame* frame = read.get();
            held.push_back({picture, std::move(read), frame});
        }
        std::copy(blank.begin(), blank.end(), row.begin());
        for (const Held& h : held) {
            const Rect& place = sheet.places[h.picture];
            // Within the picture: byTop lets it in no earlier than place.y, and the erase above
            // removes it at its last row's end.
            const std::span<const std::uint8_t> from = h.frame->Row(y - place.y);
            std::copy(from.begin(), from.end(), row.begin() + std::ptrdiff_t(place.x) * 3);
        }
        // A view of the shared buffer, which the next call overwrites.
        return row;
    };
    return image::EncodePng(sheet.width, sheet.height, rowFromTop, error,
                            transparency.opaque ? std::nullopt : std::optional(transparency.key));
}

}  // namespace exports
