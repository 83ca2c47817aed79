// What the export tests read back with code of their own: the sheet's
// pixels through libspng, Godot's text resources through a small reader of
// their syntax, and frames cut out of a sheet as an engine draws them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/StripBuilder.h"

// A sheet or a frame: 4 bytes a pixel, red, green, blue, alpha, rows from the top.
struct Rgba {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    std::array<std::uint8_t, 4> At(std::uint32_t x, std::uint32_t y) const {
        const std::size_t at = (std::size_t(y) * width + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    bool operator==(const Rgba&) const = default;
};

// The PNG file decoded to RGBA by libspng, its transparent colour (tRNS)
// applied, or nullopt.
std::optional<Rgba> ReadRgbaPng(const std::string& path);

// The frame an engine draws from region (x, y, w, h) of the sheet, put at
// (offsetX, offsetY) in a transparent frame of sourceWidth × sourceHeight.
// Every transparent pixel is 0, 0, 0, 0: what colour lies under alpha 0 is
// no part of the picture.
Rgba CutFrame(const Rgba& sheet, std::array<std::int64_t, 4> region, std::int64_t offsetX, std::int64_t offsetY,
              std::uint32_t sourceWidth, std::uint32_t sourceHeight);

// The frame a strip's pixel function gives, with pixels of key transparent
// (0, 0, 0, 0) unless none is.
Rgba ExpectedFrame(const StripPixel& pixel, int frame, std::uint32_t width, std::uint32_t height,
                   std::optional<std::array<std::uint8_t, 3>> key);

// "" when the frames are alike, else their sizes or the first pixel that
// differs, with both values.
std::string FirstDifference(const Rgba& got, const Rgba& expected);

// A value of Godot's text format: numbers, strings (a &"name" too),
// booleans, arrays, dictionaries and constructor calls such as
// Rect2( 0, 0, 4, 4 ) or SubResource("id").
struct GodotValue {
    struct Call {
        std::string name;
        std::vector<GodotValue> arguments;
    };
    using Array = std::vector<GodotValue>;
    using Dictionary = std::map<std::string, GodotValue>;
    std::variant<double, std::string, bool, Array, Dictionary, Call> value;

    double Number() const { return std::get<double>(value); }
    const std::string& Text() const { return std::get<std::string>(value); }
    bool Boolean() const { return std::get<bool>(value); }
    const Array& List() const { return std::get<Array>(value); }
    const GodotValue& operator[](const std::string& key) const { return std::get<Dictionary>(value).at(key); }
    const Call& Called() const { return std::get<Call>(value); }
};

// A [heading key=value ...] and the key = value lines after it.
struct GodotSection {
    std::string heading;
    std::map<std::string, GodotValue> attributes;
    std::map<std::string, GodotValue> properties;
};

// The sections of a .tres file; throws std::runtime_error naming the line
// where the text is not Godot's syntax.
std::vector<GodotSection> ParseGodotResource(const std::string& text);
