/*
 * Supplies what the export tests compare with: a PNG's pixels, frames cut from a sheet, the frames
 * a strip should give, and the sections of a Godot resource. CutFrame and ExpectedFrame both write
 * a transparent pixel as four zeros, which lets FirstDifference compare them byte for byte. The
 * resource text is read by a recursive reader that moves one position forward through it and
 * throws with the line number where the text does not fit.
 */
#include "export/SheetReadBack.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "support/TempDir.h"

std::optional<Rgba> ReadRgbaPng(const std::string& path) {
    Rgba sheet;
    // The decoder fills in the width and height; without pixels the half-filled sheet is dropped
    // and the caller gets nullopt.
    std::optional<std::vector<std::uint8_t>> pixels = DecodePngFile(path, true, sheet.width, sheet.height);
    if (!pixels) return std::nullopt;
    sheet.pixels = std::move(*pixels);
    return sheet;
}

Rgba CutFrame(const Rgba& sheet, std::array<std::int64_t, 4> region, std::int64_t offsetX, std::int64_t offsetY,
              std::uint32_t sourceWidth, std::uint32_t sourceHeight) {
    // Starts as all zeros, so what the region does not cover stays transparent, like the border
    // that trimming took away.
    Rgba frame{sourceWidth, sourceHeight, std::vector<std::uint8_t>(std::size_t(sourceWidth) * sourceHeight * 4)};
    for (std::int64_t y = 0; y < region[3]; ++y)
        for (std::int64_t x = 0; x < region[2]; ++x) {
            // Signed 64-bit values keep a negative offset negative in the comparisons below
            // instead of wrapping round. For a region at 8, 0 placed at 0, 1 in a frame 10 wide,
            // sheet pixel 8, 0 goes to frame pixel 0, 1, which starts at byte 40.
            const std::int64_t toX = offsetX + x, toY = offsetY + y, fromX = region[0] + x, fromY = region[1] + y;
            // What lies outside the frame or the sheet is no pixel of it: the
            // comparison with the expected frame shows what went wrong.
            if (toX < 0 || toY < 0 || toX >= sourceWidth || toY >= sourceHeight || fromX < 0 || fromY < 0 ||
                fromX >= sheet.width || fromY >= sheet.height)
                continue;
            auto pixel = sheet.At(std::uint32_t(fromX), std::uint32_t(fromY));
            // The colour beneath a fully transparent pixel does not count, so it is cleared to
            // match ExpectedFrame.
            if (pixel[3] == 0) pixel = {0, 0, 0, 0};
            std::copy(pixel.begin(), pixel.end(), frame.pixels.begin() + (toY * sourceWidth + toX) * 4);
        }
    return frame;
}

// Without a key no pixel is made transparent, as in an opaque export.
Rgba ExpectedFrame(const StripPixel& pixel, int frame, std::uint32_t width, std::uint32_t height,
                   std::optional<std::array<std::uint8_t, 3>> key) {
    // Starts empty and grows by four bytes a pixel, row by row; the loops' order is what puts each
    // pixel in its place.
    Rgba expected{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto rgb = pixel(frame, int(x), int(y));
            if (key && rgb == *key) {
                expected.pixels.insert(expected.pixels.end(), {0, 0, 0, 0});
            } else {
                expected.pixels.insert(expected.pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
            }
        }
    return expected;
}

// Equal images give an empty string, so a test that expects "" prints the first wrong pixel when
// it fails.
std::string FirstDifference(const Rgba& got, const Rgba& expected) {
    // Sizes are settled first, since the loop below reads both images at the same coordinates.
    if (got.width != expected.width || got.height != expected.height)
        return std::to_string(got.width) + " x " + std::to_string(got.height) + ", not " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
    const auto text = [](std::array<std::uint8_t, 4> pixel) {
        return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
               std::to_string(pixel[3]);
    };
    for (std::uint32_t y = 0; y < got.height; ++y)
        for (std::uint32_t x = 0; x < got.width; ++x)
            if (got.At(x, y) != expected.At(x, y))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " is " + text(got.At(x, y)) +
                       ", not " + text(expected.At(x, y));
    return "";
}

namespace {

// Holds the text by reference, so the text must outlive the reader. The members share m_at: each
// starts where the last one stopped, and none goes back.
class GodotReader {
public:
    explicit GodotReader(const std::string& text) : m_text(text) {}

    std::vector<GodotSection> Sections() {
        std::vector<GodotSection> sections;
        // Each pass takes at least one character or throws, so the loop ends. A '[' seen here
        // opens a section, because Value has already consumed the arrays.
        for (SkipSpace(); m_at < m_text.size(); SkipSpace()) {
            if (m_text[m_at] == '[') {
                ++m_at;
                sections.push_back({Word(), {}, {}});
                // At the end of the text Peek gives '\0', Word then finds no name and throws, so
                // an unclosed heading cannot loop for ever.
                for (SkipSpace(); Peek() != ']'; SkipSpace()) {
                    const std::string key = Word();
                    Expect('=');
                    sections.back().attributes[key] = Value();
                }
                Expect(']');
            } else {
                // Guards back(), which may not be called on an empty list.
                if (sections.empty()) Fail("a property before any section");
                const std::string key = Word();
                Expect('=');
                sections.back().properties[key] = Value();
            }
        }
        return sections;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        // Lines are counted only on failure, from the newlines before the current position.
        const std::size_t line = 1 + std::size_t(std::count(m_text.begin(), m_text.begin() + long(m_at), '\n'));
        throw std::runtime_error("line " + std::to_string(line) + ": " + what);
    }
    void SkipSpace() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    }
    // Skips space first, so callers may treat tokens as adjacent. The '\0' for the end equals none
    // of the characters they ask for.
    char Peek() {
        SkipSpace();
        return m_at < m_text.size() ? m_text[m_at] : '\0';
    }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("expected '") + c + "'");
        ++m_at;
    }
    std::string Word() {
        SkipSpace();
        const std::size_t start = m_at;
        // The cast matters for bytes above 127: isalnum is undefined for a negative char.
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_'))
            ++m_at;
        if (start == m_at) Fail("expected a name");
        return m_text.substr(start, m_at - start);
    }
    std::string String() {
        Expect('"');
        std::string text;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            // A backslash is dropped and the character after it kept as it is, so an escaped quote
            // does not end the string.
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size()) ++m_at;
            text.push_back(m_text[m_at++]);
        }
        // Also catches a string that runs to the end of the text.
        Expect('"');
        return text;
    }
    // The first character decides the kind of value. Arrays, dictionaries and calls come back here
    // for their items, so they nest.
    GodotValue Value() {
        const char c = Peek();
        if (c == '"') return {String()};
        // Godot 4 writes a StringName as &"name"; it is read as plain text, so both versions
        // compare alike.
        if (c == '&') {
            ++m_at;
            return {String()};
        }
        if (c == '[') {
            ++m_at;
            GodotValue::Array items;
            Items(']', [&] { items.push_back(Value()); });
            return {items};
        }
        if (c == '{') {
            ++m_at;
            GodotValue::Dictionary entries;
            Items('}', [&] {
                const std::string key = String();
                Expect(':');
                entries[key] = Value();
            });
            return {entries};
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t used = 0;
            // stod stops at the first character that is not part of the number and reports the
            // length: "-5," moves the position by 2.
            const double number = std::stod(m_text.substr(m_at), &used);
            m_at += used;
            return {number};
        }
        const std::string name = Word();
        // Tested before the bracket is expected, as any other bare word must be a call. Rect2( 0,
        // 0, 6, 3 ) becomes the name Rect2 with four arguments.
        if (name == "true" || name == "false") return {name == "true"};
        GodotValue::Call call{name, {}};
        Expect('(');
        Items(')', [&] { call.arguments.push_back(Value()); });
        return {call};
    }
    // Reads items separated by commas up to close, and close itself.
    template <typename ReadItem>
    void Items(char close, const ReadItem& readItem) {
        // Looking for the close first allows an empty list, and also a comma right before the
        // close, as in [1, 2,].
        while (Peek() != close) {
            readItem();
            if (Peek() == ',')
                ++m_at;
            else if (Peek() != close)
                Fail(std::string("expected ',' or '") + close + "'");
        }
        ++m_at;
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

}  // namespace

std::vector<GodotSection> ParseGodotResource(const std::string& text) { return GodotReader(text).Sections(); }
