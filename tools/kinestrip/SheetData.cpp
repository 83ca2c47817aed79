#include "SheetData.h"

#include <nlohmann/json.hpp>

#include "res/Version.h"

using kinestrip::SheetRect;

// Sheet positions and sizes are pixel counts of a picture: 0 to 2^31 - 1.
constexpr std::int64_t kMaxSheetNumber = 0x7fffffff;

// Keys keep the order engines' own exporters write them in.
using json = nlohmann::ordered_json;

namespace {

json Size(std::int64_t width, std::int64_t height) { return {{"w", width}, {"h", height}}; }

json Rect(const SheetRect& rect) {
    return {{"x", rect.x}, {"y", rect.y}, {"w", rect.width}, {"h", rect.height}};
}

}  // namespace

std::string SheetJson(const std::vector<SheetFrame>& frames, const std::string& imageName, std::uint32_t imageWidth,
                      std::uint32_t imageHeight) {
    json list = json::array();
    for (const SheetFrame& frame : frames) {
        const SheetTrim whole{{0, 0, frame.rect.width, frame.rect.height}, frame.rect.width, frame.rect.height};
        const SheetTrim& trim = frame.trim.value_or(whole);
        list.push_back({{"filename", frame.fileName},
                        {"frame", Rect(frame.rect)},
                        {"rotated", false},
                        {"trimmed", frame.trim.has_value()},
                        {"spriteSourceSize", Rect(trim.placed)},
                        {"sourceSize", Size(trim.sourceWidth, trim.sourceHeight)},
                        {"duration", kFrameMilliseconds}});
    }
    const json meta = {{"app", "Velmora"},         {"version", res::VersionText()},
                       {"image", imageName},       {"format", "RGB888"},
                       {"size", Size(imageWidth, imageHeight)}, {"scale", "1"}};
    // A file name that is not UTF-8 is kept readable rather than refused.
    return json{{"frames", std::move(list)}, {"meta", meta}}.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<std::vector<SheetRect>> ParseSheetJson(const std::string& text, std::string& error) {
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = "not JSON that parses";
        return std::nullopt;
    }
    if (!document.is_object() || !document.contains("frames") || !document["frames"].is_array()) {
        error = "no \"frames\" array";
        return std::nullopt;
    }
    std::vector<SheetRect> rects;
    for (const json& frame : document["frames"]) {
        const std::string which = "frame " + std::to_string(rects.size());
        if (!frame.is_object() || !frame.contains("frame") || !frame["frame"].is_object()) {
            error = which + " has no \"frame\" rectangle";
            return std::nullopt;
        }
        const json& rect = frame["frame"];
        std::int64_t values[4] = {};
        const char* keys[4] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i) {
            if (!rect.contains(keys[i]) || !rect[keys[i]].is_number_integer()) {
                error = which + "'s rectangle has no whole number \"" + keys[i] + "\"";
                return std::nullopt;
            }
            // Refused by its own text: a value past 2^63 would wrap if read as a signed number.
            const json& value = rect[keys[i]];
            if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::uint64_t(kMaxSheetNumber)) {
                error = which + "'s \"" + keys[i] + "\" is " + value.dump() + ", not a number from 0 to " +
                        std::to_string(kMaxSheetNumber);
                return std::nullopt;
            }
            values[i] = value.get<std::int64_t>();
        }
        rects.push_back({values[0], values[1], values[2], values[3]});
    }
    return rects;
}
