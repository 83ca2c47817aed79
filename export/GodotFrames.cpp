/*
 * Writes the resource in two passes. The first goes over all the sheet's frames, emits one
 * AtlasTexture for each distinct look and notes in textureOf which texture each frame uses. The
 * second goes over the animations and refers to those textures by number. The header is put
 * together between the two because its load_steps needs the number of textures.
 */
#include "export/GodotFrames.h"

#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

namespace exports {

namespace {

// A Godot string: the engine's escapes are JSON's. A name that is not UTF-8
// is kept readable rather than refused.
std::string Quoted(const std::string& text) {
    // dump() adds the surrounding quotes as well as the escapes, so callers add none.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Godot 3 writes a space inside the parentheses of a constructor, Godot 4 none.
std::string Call(GodotVersion version, const char* name, const std::string& arguments) {
    return version == GodotVersion::Godot3 ? std::string(name) + "( " + arguments + " )"
                                           : std::string(name) + "(" + arguments + ")";
}

std::string Rect2(GodotVersion version, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    return Call(version, "Rect2",
                std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h));
}

// Ids count from 1: index 0 becomes 1 for Godot 3 and "AtlasTexture_1", quotes included, for Godot
// 4. Definitions and references both go through here, so they agree.
std::string SubResourceId(GodotVersion version, std::size_t index) {
    return version == GodotVersion::Godot3 ? std::to_string(index + 1)
                                           : Quoted("AtlasTexture_" + std::to_string(index + 1));
}

}  // namespace

std::string GodotSpriteFrames(const SpriteSheet& sheet, GodotVersion version, const std::string& imagePath, int fps) {
    const bool godot3 = version == GodotVersion::Godot3;
    // Frames that draw the same region at the same place share one texture.
    using Look = std::tuple<std::size_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
    std::map<Look, std::size_t> textureOfLook;
    std::vector<std::size_t> textureOf;
    std::string textures;
    const std::string atlas = godot3 ? "ExtResource( 1 )" : "ExtResource(\"1_sheet\")";
    for (const SheetFrame& frame : sheet.frames) {
        // The source size is part of the key because the margin depends on it: the same picture at
        // the same offset in a larger frame needs its own texture.
        const Look look{frame.picture, frame.box.x, frame.box.y, frame.sourceWidth, frame.sourceHeight};
        // The map's size before insertion is the next free number; a look already present keeps
        // its old one. Frames with looks A, B, A get 0, 1, 0. The number is pushed even when
        // nothing is added, so that textureOf stays in step with sheet.frames.
        const auto [found, added] = textureOfLook.emplace(look, textureOfLook.size());
        textureOf.push_back(found->second);
        if (!added) continue;
        const Rect& place = sheet.places[frame.picture];
        textures += "[sub_resource type=\"AtlasTexture\" id=" + SubResourceId(version, found->second) + "]\n";
        textures += "atlas = " + atlas + "\n";
        textures += "region = " + Rect2(version, place.x, place.y, place.width, place.height) + "\n";
        // The margin's position is where the region lies in the full frame,
        // its size what the region lacks of the frame's.
        if (frame.Trimmed())
            textures += "margin = " +
                        Rect2(version, frame.box.x, frame.box.y, frame.sourceWidth - frame.box.width,
                              frame.sourceHeight - frame.box.height) +
                        "\n";
        textures += "\n";
    }

    // The 2 stands for the external sheet and the resource itself: two textures give load_steps=4.
    std::string text = "[gd_resource type=\"SpriteFrames\" load_steps=" + std::to_string(textureOfLook.size() + 2) +
                       " format=" + (godot3 ? "2" : "3") + "]\n\n";
    text += godot3 ? "[ext_resource path=" + Quoted(imagePath) + " type=\"Texture\" id=1]\n\n"
                   : "[ext_resource type=\"Texture2D\" path=" + Quoted(imagePath) + " id=\"1_sheet\"]\n\n";
    text += textures;
    text += "[resource]\nanimations = [";
    const std::string speed = std::to_string(fps) + ".0";
    for (std::size_t a = 0; a < sheet.animations.size(); ++a) {
        const SheetAnimation& animation = sheet.animations[a];
        text += a == 0 ? (godot3 ? " {\n" : "{\n") : ", {\n";
        text += godot3 ? "\"frames\": [ " : "\"frames\": [";
        for (std::size_t i = 0; i < animation.count; ++i) {
            const std::string texture =
                Call(version, "SubResource", SubResourceId(version, textureOf[animation.first + i]));
            if (i > 0) text += ", ";
            // In Godot 4 a frame's duration is relative to the animation's speed, so 1.0 leaves
            // the timing to fps alone.
            text += godot3 ? texture : "{\n\"duration\": 1.0,\n\"texture\": " + texture + "\n}";
        }
        text += godot3 ? " ],\n" : "],\n";
        text += std::string("\"loop\": ") + (animation.loops ? "true" : "false") + ",\n";
        // The & makes the name a StringName literal in Godot 4.
        text += "\"name\": " + std::string(godot3 ? "" : "&") + Quoted(animation.name) + ",\n";
        text += "\"speed\": " + speed + "\n}";
    }
    text += godot3 ? " ]\n" : "]\n";
    return text;
}

}  // namespace exports
