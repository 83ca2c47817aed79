#include "SheetData.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "file/PosixFile.h"
#include "res/Version.h"

using kinestrip::SheetCell;
using kinestrip::SheetRect;
using kinestrip::SheetTrim;

// Sheet positions and sizes are pixel counts of a picture: 0 to 2^31 - 1.
constexpr std::int64_t kMaxSheetNumber = 0x7fffffff;

// Keys keep the order engines' own exporters write them in.
using json = nlohmann::ordered_json;

namespace {

// The library makes an object of a braced list when each element is a pair that starts with a
// string; any other shape would become an array.
json Size(std::int64_t width, std::int64_t height) { return {{"w", width}, {"h", height}}; }

json Rect(const SheetRect& rect) { return {{"x", rect.x}, {"y", rect.y}, {"w", rect.width}, {"h", rect.height}}; }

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
    const json meta = {{"app", "Velmora"},   {"version", res::VersionText()},         {"image", imageName},
                       {"format", "RGB888"}, {"size", Size(imageWidth, imageHeight)}, {"scale", "1"}};
    // A file name that is not UTF-8 is kept readable rather than refused.
    return json{{"frames", std::move(list)}, {"meta", meta}}.dump(1, '\t', false,
                                                                  nlohmann::json::error_handler_t::replace) +
           "\n";
}

namespace {

// Where a value of the description stands; everything else is passed over.
enum class Place { RootObject, Frames, Frame, Rect, Elsewhere };

const char* const kRectKeys[4] = {"x", "y", "w", "h"};

// The members of a frame that are read: three rectangles (a size is a
// rectangle of which only "w" and "h" count) and whether it is rotated.
enum FrameMember { kCutRect, kPlacedRect, kSourceSize, kRotated, kFrameMembers };
const char* const kFrameKeys[kFrameMembers] = {"frame", "spriteSourceSize", "sourceSize", "rotated"};
constexpr int kFrameRects = kRotated;

// Reads the frames' cells as the parser meets them, holding nothing but the
// cells and the containers open around the value being read.
// Where a key comes twice in an object, the last one counts, as in a
// document read whole. A fault of a frame is kept and the rest read on, so
// text that does not parse is named as such before anything it holds.
class RectReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return Scalar({}); }
    bool boolean(bool value) override {
        if (!m_open.empty() && m_open.back() == Place::Frame && m_key == kRotated) m_rotated = value;
        return Scalar({});
    }
    bool number_integer(number_integer_t value) override {
        return Scalar({true, value < 0, value < 0 ? 0 : std::uint64_t(value), std::to_string(value)});
    }
    bool number_unsigned(number_unsigned_t value) override {
        return Scalar({true, false, value, std::to_string(value)});
    }
    bool number_float(number_float_t, const string_t&) override { return Scalar({}); }
    bool string(string_t&) override { return Scalar({}); }
    bool binary(binary_t&) override { return Scalar({}); }

    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override {
        switch (m_open.back()) {
            case Place::RootObject: m_key = name == "frames" ? 0 : -1; break;
            case Place::Frame: m_key = IndexOf(kFrameKeys, name); break;
            case Place::Rect: m_key = IndexOf(kRectKeys, name); break;
            default: m_key = -1; break;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        m_error = "not JSON that parses";
        return false;
    }

    std::optional<std::vector<SheetCell>> Result(std::string& error) {
        if (m_error.empty() && !m_framesIsArray) m_error = "no \"frames\" array";
        if (!m_error.empty()) {
            error = m_error;
            return std::nullopt;
        }
        if (!m_frameError.empty()) {
            error = m_frameError;
            return std::nullopt;
        }
        return std::move(m_cells);
    }

private:
    // A rectangle's value for one key, as the text gave it.
    struct Value {
        bool whole = false;  // a whole number, of any size or sign
        bool negative = false;
        std::uint64_t number = 0;  // when whole and not negative
        std::string text;          // the number as a person reads it
    };

    template <std::size_t N>
    static int IndexOf(const char* const (&keys)[N], const std::string& name) {
        const auto found = std::find(std::begin(keys), std::end(keys), name);
        return found == std::end(keys) ? -1 : int(found - std::begin(keys));
    }

    // Where a value opened or met now stands, by the container around it and its key.
    Place PlaceOfValue() const {
        if (m_open.empty()) return Place::RootObject;
        switch (m_open.back()) {
            case Place::RootObject: return m_key == 0 ? Place::Frames : Place::Elsewhere;
            case Place::Frames: return Place::Frame;
            case Place::Frame: return m_key >= 0 && m_key < kFrameRects ? Place::Rect : Place::Elsewhere;
            default: return Place::Elsewhere;
        }
    }

    std::string FrameWords() const { return "frame " + std::to_string(m_frameIndex); }

    void FrameFault(const std::string& reason) {
        if (!m_frameError.empty()) return;
        m_frameError = reason;
        m_cells = {};  // nothing more is kept once a frame is refused
    }

    bool Scalar(Value value) {
        if (m_open.empty()) return true;  // the root is no object: no frames
        switch (m_open.back()) {
            case Place::RootObject:
                if (m_key == 0) StartFrames(false);
                break;
            case Place::Frames:
                FrameFault(FrameWords() + " has no \"frame\" rectangle");
                ++m_frameIndex;
                break;
            case Place::Frame:
                if (m_key >= 0 && m_key < kFrameRects) m_hasRect[m_key] = false;
                break;
            case Place::Rect:
                if (m_key >= 0) m_values[m_key] = std::move(value);
                break;
            case Place::Elsewhere: break;
        }
        return true;
    }

    void StartFrames(bool isArray) {
        // A later "frames" replaces an earlier one.
        m_framesIsArray = isArray;
        m_cells = {};
        m_frameError.clear();
        m_frameIndex = 0;
    }

    bool Open(bool isObject) {
        if (m_open.size() == kMaxSheetJsonDepth) {
            m_error = "nested more than " + std::to_string(kMaxSheetJsonDepth) + " levels deep";
            return false;
        }
        Place place = PlaceOfValue();
        if (place == Place::RootObject && !isObject) place = Place::Elsewhere;
        if (place == Place::Frames) StartFrames(!isObject);
        if (place == Place::Frames && isObject) place = Place::Elsewhere;
        if (place == Place::Frame && !isObject) {
            Scalar({});  // a frame that is no object
            place = Place::Elsewhere;
        }
        if (place == Place::Rect && !isObject) {
            m_hasRect[m_key] = false;
            place = Place::Elsewhere;
        }
        if (!m_open.empty() && m_open.back() == Place::Rect && m_key >= 0) m_values[m_key] = Value{};
        if (place == Place::Frame) {
            std::fill(std::begin(m_hasRect), std::end(m_hasRect), false);
            m_rotated = false;
        }
        if (place == Place::Rect) {
            std::fill(std::begin(m_values), std::end(m_values), Value{});
            m_rectMember = m_key;
        }
        m_open.push_back(place);
        m_key = -1;
        return true;
    }

    bool Close() {
        const Place closed = m_open.back();
        m_open.pop_back();
        m_key = -1;
        if (closed == Place::Rect) {
            std::copy(std::begin(m_values), std::end(m_values), std::begin(m_rectValues[m_rectMember]));
            m_hasRect[m_rectMember] = true;
        }
        if (closed == Place::Frame) return EndFrame();
        return true;
    }

    bool EndFrame() {
        const std::string which = FrameWords();
        ++m_frameIndex;
        if (!m_hasRect[kCutRect]) {
            FrameFault(which + " has no \"frame\" rectangle");
            return true;
        }
        if (m_rotated) {
            FrameFault(which + " is rotated in the sheet; rotated frames are not read");
            return true;
        }
        SheetRect cut, placed, source;
        if (!Numbers(which, kCutRect, 0, cut)) return true;
        SheetCell cell{cut};
        // A frame trimmed to what shows says where it lies in its full frame;
        // one of the two alone says nothing, and the cut is the whole frame.
        if (m_hasRect[kPlacedRect] && m_hasRect[kSourceSize]) {
            if (!Numbers(which, kPlacedRect, 0, placed) || !Numbers(which, kSourceSize, 2, source)) return true;
            const SheetTrim trim{placed, source.width, source.height};
            if (trim != SheetTrim{{0, 0, cut.width, cut.height}, cut.width, cut.height}) cell.trim = trim;
        }
        if (!m_frameError.empty()) return true;
        if (m_cells.size() == kMaxSheetJsonFrames) {
            m_error = "lists more than " + std::to_string(kMaxSheetJsonFrames) + " frames";
            return false;
        }
        m_cells.push_back(cell);
        return true;
    }

    // The whole numbers of one of the frame's rectangles, its keys from the
    // first wanted on (2: only "w" and "h"); false, with the frame refused,
    // when one is missing or out of range.
    bool Numbers(const std::string& which, FrameMember member, int firstWanted, SheetRect& rect) {
        // The cut rectangle is "the rectangle"; the others go by their keys.
        const std::string named = member == kCutRect ? "" : std::string("\"") + kFrameKeys[member] + "\"";
        std::int64_t numbers[4] = {};
        for (int i = firstWanted; i < 4; ++i) {
            const Value& value = m_rectValues[member][i];
            if (!value.whole) {
                FrameFault(which + "'s " + (named.empty() ? "rectangle" : named) + " has no whole number \"" +
                           kRectKeys[i] + "\"");
                return false;
            }
            // Refused by its own text: a value past 2^63 would wrap if read as a signed number.
            if (value.negative || value.number > std::uint64_t(kMaxSheetNumber)) {
                FrameFault(which + "'s " + (named.empty() ? "" : named + " ") + "\"" + kRectKeys[i] + "\" is " +
                           value.text + ", not a number from 0 to " + std::to_string(kMaxSheetNumber));
                return false;
            }
            numbers[i] = std::int64_t(value.number);
        }
        rect = {numbers[0], numbers[1], numbers[2], numbers[3]};
        return true;
    }

    std::vector<Place> m_open;  // the containers open around the parser, outermost first
    int m_key = -1;             // the key just read: the one wanted where it is, or -1
    bool m_framesIsArray = false;
    std::size_t m_frameIndex = 0;
    // Of the frame being read: which rectangles it has, their values (the last
    // of each), whether it is rotated; and the values of the rectangle being read.
    bool m_hasRect[kFrameRects] = {};
    Value m_rectValues[kFrameRects][4];
    bool m_rotated = false;
    int m_rectMember = kCutRect;
    Value m_values[4];
    std::vector<SheetCell> m_cells;
    std::string m_frameError;  // the first frame refused
    std::string m_error;       // why reading stopped
};

template <typename Input>
std::optional<std::vector<SheetCell>> ParseFrom(Input&& input, std::string& error) {
    RectReader reader;
    nlohmann::json::sax_parse(std::forward<Input>(input), &reader);
    return reader.Result(error);
}

}  // namespace

std::optional<std::vector<SheetCell>> ParseSheetJson(const std::string& text, std::string& error) {
    return ParseFrom(text, error);
}

std::optional<std::vector<SheetCell>> ReadSheetJson(const std::string& path, std::string& error) {
    int code = 0;
    std::int64_t size = -1;
    file::PosixFile file = file::PosixFile::OpenForReading(path, code, size);
    if (size < 0) {
        error = "cannot open: " + file::ErrorText(code);
        return std::nullopt;
    }
    if (size > kMaxSheetJsonBytes) {
        error = "larger than a sheet's description (" + std::to_string(size) + " bytes)";
        return std::nullopt;
    }
    // Read through stdio's buffer, the parser taking a byte at a time.
    const int descriptor = file.Release();
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(::fdopen(descriptor, "rb"), std::fclose);
    if (!stream) {
        error = "cannot open: " + file::ErrorText(errno);
        ::close(descriptor);
        return std::nullopt;
    }
    errno = 0;
    std::optional<std::vector<SheetCell>> cells = ParseFrom(stream.get(), error);
    if (std::ferror(stream.get())) {
        error = "cannot read: " + file::ErrorText(errno ? errno : EIO);
        return std::nullopt;
    }
    return cells;
}
