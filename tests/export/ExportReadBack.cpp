/*
 * Turns a Godot resource or an aseprite JSON into a ReadExport and checks its structure on the
 * way. The Godot path has ParseGodotResource split the text into sections, gathers the textures by
 * id, and then resolves each animation's references through that map. The JSON path walks the tags
 * in order and takes the run of frames each one names. A broken rule throws through Require, and a
 * missing key throws from at(), so a caller gets a complete result or an exception.
 */
#include "export/ExportReadBack.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "export/SheetReadBack.h"

namespace {

// Throwing, unlike a gtest ASSERT, works in functions that return a value, and it stops the
// reading before a bad value is used.
void Require(bool holds, const std::string& what) {
    if (!holds) throw std::runtime_error(what);
}

std::array<std::int64_t, 4> RectOf(const GodotValue& value) {
    const GodotValue::Call& call = value.Called();
    Require(call.name == "Rect2" && call.arguments.size() == 4, "not a Rect2");
    std::array<std::int64_t, 4> rect;
    // The order is x, y, width, height. Numbers are parsed as doubles, and the cast drops any
    // fraction.
    for (std::size_t i = 0; i < 4; ++i) rect[i] = std::int64_t(call.arguments[i].Number());
    return rect;
}

// The id a reference names: ExtResource( 1 ) or SubResource("AtlasTexture_1").
std::string IdOf(const GodotValue& value, const char* kind) {
    const GodotValue::Call& call = value.Called();
    Require(call.name == kind && call.arguments.size() == 1, std::string("not a ") + kind);
    // A numeric id goes through an integer so that 1 becomes "1" and not "1.000000". An id that is
    // neither number nor string makes std::get throw.
    const auto& id = call.arguments[0].value;
    return std::holds_alternative<double>(id) ? std::to_string(std::int64_t(std::get<double>(id)))
                                              : std::get<std::string>(id);
}

// Spells a section's own id just as IdOf spells a reference to it; the two must agree, since they
// are compared as map keys.
std::string IdText(const GodotValue& value) {
    return std::holds_alternative<double>(value.value) ? std::to_string(std::int64_t(value.Number())) : value.Text();
}

}  // namespace

ReadExport ReadGodotExport(const std::string& text, bool godot4) {
    const std::vector<GodotSection> sections = ParseGodotResource(text);
    // The test for an empty list comes first, as sections[0] may not be touched without it.
    Require(!sections.empty() && sections[0].heading == "gd_resource", "no gd_resource heading");
    const GodotSection& head = sections[0];
    Require(head.attributes.at("type").Text() == "SpriteFrames", "not a SpriteFrames resource");
    Require(head.attributes.at("format").Number() == (godot4 ? 3 : 2), "the wrong format");
    // Every resource of the file counts, the [resource] itself too.
    Require(head.attributes.at("load_steps").Number() == double(sections.size() - 1),
            "load_steps is not the resources");

    ReadExport read;
    // Empty until the ext_resource is read, which is also how a second one is noticed.
    std::string sheetId;
    std::map<std::string, ReadFrame> textures;
    // Points into sections, which stays unchanged until the function returns.
    const GodotSection* resource = nullptr;
    for (const GodotSection& section : sections) {
        if (section.heading == "ext_resource") {
            Require(sheetId.empty(), "more than one ext_resource");
            Require(section.attributes.at("type").Text() == (godot4 ? "Texture2D" : "Texture"),
                    "the wrong texture type");
            read.image = section.attributes.at("path").Text();
            sheetId = IdText(section.attributes.at("id"));
        } else if (section.heading == "sub_resource") {
            Require(section.attributes.at("type").Text() == "AtlasTexture", "a sub_resource that is no AtlasTexture");
            // This also demands an order: an ext_resource that came after its textures would leave
            // sheetId empty here, and the comparison would fail.
            Require(IdOf(section.properties.at("atlas"), "ExtResource") == sheetId, "an atlas other than the sheet");
            const auto region = RectOf(section.properties.at("region"));
            // Without a margin the region is the whole frame: offset 0, 0 and a full size equal to
            // the region's.
            ReadFrame frame{region, 0, 0, std::uint32_t(region[2]), std::uint32_t(region[3])};
            if (section.properties.contains("margin")) {
                const auto margin = RectOf(section.properties.at("margin"));
                frame.offsetX = margin[0];
                frame.offsetY = margin[1];
                // A margin's size is what the full frame has beyond the region. A 6 × 3 region at
                // 0, 1 in a 10 × 6 frame has the margin 0, 1, 4, 3, and 6 + 4 and 3 + 3 give the
                // 10 × 6 back.
                frame.sourceWidth = std::uint32_t(frame.region[2] + margin[2]);
                frame.sourceHeight = std::uint32_t(frame.region[3] + margin[3]);
            }
            // emplace keeps the first entry and reports false for a repeated id.
            Require(textures.emplace(IdText(section.attributes.at("id")), frame).second, "two textures of one id");
        } else if (section.heading == "resource") {
            resource = &section;
        }
    }
    Require(resource != nullptr, "no [resource]");
    // Done after the loop over the sections, when the textures that the frames refer to are known.
    for (const GodotValue& entry : resource->properties.at("animations").List()) {
        ReadAnimation animation{entry["name"].Text(), entry["loop"].Boolean(), entry["speed"].Number(), {}};
        for (const GodotValue& frame : entry["frames"].List()) {
            // Godot 3 lists the texture references themselves; Godot 4 wraps each in a dictionary
            // with its duration.
            const GodotValue* texture = &frame;
            if (godot4) {
                Require(frame["duration"].Number() == 1.0, "a duration other than 1.0");
                texture = &frame["texture"];
            }
            // An unknown id throws from at(). The texture is copied, so repeated frames may name
            // the same one.
            animation.frames.push_back(textures.at(IdOf(*texture, "SubResource")));
        }
        read.animations.push_back(std::move(animation));
    }
    return read;
}

ReadExport ReadAsepriteExport(const std::string& text, std::uint32_t sheetWidth, std::uint32_t sheetHeight) {
    const nlohmann::json document = nlohmann::json::parse(text);
    const nlohmann::json& meta = document.at("meta");
    Require(meta.at("format") == "RGBA8888" && meta.at("scale") == "1", "the wrong format or scale");
    Require(meta.at("app") == "Velmora" && meta.at("version").is_string(), "no app and version");
    Require(meta.at("size") == nlohmann::json{{"w", sheetWidth}, {"h", sheetHeight}}, "a size other than the sheet's");
    const nlohmann::json& frames = document.at("frames");
    ReadExport read;
    read.image = meta.at("image");
    // The index at which the next tag has to start. For 5 frames, tags 0 to 2 and 3 to 4 move it
    // to 3 and then to 5, so gaps and overlaps both show.
    std::size_t expectedFrom = 0;
    for (const nlohmann::json& tag : meta.at("frameTags")) {
        const std::size_t from = tag.at("from"), to = tag.at("to");
        Require(from == expectedFrom && to >= from && to < frames.size(), "tags that do not follow each other");
        Require(tag.at("direction") == "forward", "a direction other than forward");
        expectedFrom = to + 1;
        // Looping is not read from the JSON, so it is set to true; the speed is filled in from the
        // frames below.
        ReadAnimation animation{tag.at("name"), true, 0, {}};
        for (std::size_t i = from; i <= to; ++i) {
            const nlohmann::json& frame = frames.at(i);
            const nlohmann::json& rect = frame.at("frame");
            const nlohmann::json& placed = frame.at("spriteSourceSize");
            const nlohmann::json& source = frame.at("sourceSize");
            Require(frame.at("rotated") == false, "a rotated frame");
            Require(placed.at("w") == rect.at("w") && placed.at("h") == rect.at("h"), "a box unlike its frame");
            // A frame is whole when its box starts at 0, 0 and has the full size; trimmed must say
            // exactly the opposite.
            const bool whole = placed.at("x") == 0 && placed.at("y") == 0 && placed.at("w") == source.at("w") &&
                               placed.at("h") == source.at("h");
            Require(frame.at("trimmed") == !whole, "trimmed says otherwise than the boxes");
            // Numbers restart at 0 with each tag: the first frame of "move" is "move 0" wherever
            // it stands in the list.
            Require(frame.at("filename") == animation.name + " " + std::to_string(i - from), "an unexpected filename");
            const int duration = frame.at("duration");
            // Checked before the division below. Durations are milliseconds, so 125 gives 8 frames
            // a second, and the tag's last frame sets the speed that is kept.
            Require(duration > 0, "no duration");
            animation.speed = 1000.0 / duration;
            animation.frames.push_back({{rect.at("x"), rect.at("y"), rect.at("w"), rect.at("h")},
                                        placed.at("x"),
                                        placed.at("y"),
                                        source.at("w"),
                                        source.at("h")});
        }
        read.animations.push_back(std::move(animation));
    }
    // Without tags this holds only for an empty frame list.
    Require(expectedFrom == frames.size(), "frames that no tag holds");
    return read;
}
