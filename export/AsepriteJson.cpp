/*
 * Builds the document by walking the animations and, within each, its run of sheet.frames. The
 * tags carry the sheet's own frame indices, so they match the array written only while the
 * animations cover sheet.frames in order and without gaps.
 */
#include "export/AsepriteJson.h"

#include <nlohmann/json.hpp>

namespace exports {

std::string AsepriteJson(const SpriteSheet& sheet, const std::string& imageName, int fps, const JsonMeta& meta) {
    using nlohmann::ordered_json;
    // Adding half of fps before the division rounds to the nearest: at 60 fps, 1030 / 60 gives 17,
    // where 1000 / 60 would give 16.
    const int milliseconds = (1000 + fps / 2) / fps;
    ordered_json frames = ordered_json::array();
    ordered_json tags = ordered_json::array();
    for (const SheetAnimation& animation : sheet.animations) {
        for (std::size_t i = 0; i < animation.count; ++i) {
            const SheetFrame& frame = sheet.frames[animation.first + i];
            // Frames may share a picture, so the place is looked up by frame.picture and not by
            // the frame's index.
            const Rect& place = sheet.places[frame.picture];
            frames.push_back({
                {"filename", animation.name + " " + std::to_string(i)},
                {"frame", {{"x", place.x}, {"y", place.y}, {"w", place.width}, {"h", place.height}}},
                {"rotated", false},
                {"trimmed", frame.Trimmed()},
                {"spriteSourceSize",
                 {{"x", frame.box.x}, {"y", frame.box.y}, {"w", frame.box.width}, {"h", frame.box.height}}},
                {"sourceSize", {{"w", frame.sourceWidth}, {"h", frame.sourceHeight}}},
                {"duration", milliseconds},
            });
        }
        // The range includes its last frame: first 4 and count 3 give from 4, to 6.
        tags.push_back({{"name", animation.name},
                        {"from", animation.first},
                        {"to", animation.first + animation.count - 1},
                        {"direction", "forward"}});
    }
    const ordered_json document = {
        {"frames", frames},
        {"meta",
         {{"app", meta.app},
          {"version", meta.version},
          {"image", imageName},
          {"format", "RGBA8888"},
          {"size", {{"w", sheet.width}, {"h", sheet.height}}},
          {"scale", "1"},
          {"frameTags", tags}}},
    };
    // A name that is not UTF-8 is kept readable rather than refused.
    return document.dump(1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace exports
