// A sheet's description read as the parser meets it: the rectangles of a
// description in every shape it may take, each fault named, and text nested
// too deep or listing too many frames refused without growing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SheetData.h"
#include "support/TempDir.h"

namespace {

using kinestrip::SheetCell;
using kinestrip::SheetRect;
using kinestrip::SheetTrim;

// Wraps the text of one rectangle as a frame entry, with a filename the parser has to pass over.
// The rectangle goes in unchecked, so cases can pass faulty text.
std::string Frame(const std::string& rect) { return R"({"filename":"f.png","frame":)" + rect + "}"; }

// One description and its outcome. An empty error means the text must be accepted, even when cells
// is empty too: a description with no frames is a valid one.
struct Case {
    const char* name;
    std::string text;
    std::vector<SheetCell> cells;  // what it gives, when error is empty
    std::string error;
};

// Gives the cell {1, 2, 3, 4}; four different numbers, so swapped keys would show.
const std::string kRect = R"({"x":1,"y":2,"w":3,"h":4})";

TEST(SheetData, EachDescriptionGivesItsRectanglesOrItsFault) {
    // Faults wait for the end of the text: a later "frames" wipes out an earlier faulty one, and
    // text that stops parsing is reported as such even after a bad frame. Of several faults the
    // first is named, so {"x":1} in frame 1 is reported for "y" and the 5 after it is not. For
    // depth the root object counts as one level: 63 brackets inside it make 64 and pass, 64 make
    // 65 and are refused. 9223372036854775808 is one more than a signed 64-bit integer holds, and
    // the message must still quote it exactly.
    const Case cases[] = {
        {"one frame", R"({"frames":[)" + Frame(kRect) + "]}", {{1, 2, 3, 4}}, ""},
        {"keys in any order, others passed over",
         R"({"meta":{"size":{"w":8,"h":6},"frames":[1]},"frames":[{"trimmed":false,"frame":{"h":4,"w":3,"y":2,"x":1,"z":[{}]}},)" +
             Frame(R"({"x":0,"y":0,"w":5,"h":6})") + R"(],"extra":[[["frames"]]]})",
         {{1, 2, 3, 4}, {0, 0, 5, 6}},
         ""},
        {"the last of a key twice counts",
         R"({"frames":[{"frame":{"x":9,"y":2,"w":3,"h":4,"x":1}}],"frames":[)" +
             Frame(R"({"x":7,"y":2,"w":3,"h":4,"x":1})") + "]}",
         {{1, 2, 3, 4}},
         ""},
        {"a later frames replaces a faulty one",
         R"({"frames":[1],"frames":[)" + Frame(kRect) + "]}",
         {{1, 2, 3, 4}},
         ""},
        {"a trimmed frame",
         R"({"frames":[{"frame":{"x":1,"y":2,"w":3,"h":4},"rotated":false,"spriteSourceSize":{"x":5,"y":6,"w":3,"h":4},"sourceSize":{"w":10,"h":12}}]})",
         {{{1, 2, 3, 4}, SheetTrim{{5, 6, 3, 4}, 10, 12}}},
         ""},
        {"a trim that is the whole frame is none",
         R"({"frames":[{"frame":{"x":1,"y":2,"w":3,"h":4},"spriteSourceSize":{"x":0,"y":0,"w":3,"h":4},"sourceSize":{"w":3,"h":4}}]})",
         {{1, 2, 3, 4}},
         ""},
        {"a place without a size says nothing",
         R"({"frames":[{"frame":{"x":1,"y":2,"w":3,"h":4},"spriteSourceSize":{"x":5,"y":6,"w":3,"h":4}}]})",
         {{1, 2, 3, 4}},
         ""},
        {"a rotated frame",
         R"({"frames":[{"frame":{"x":1,"y":2,"w":3,"h":4},"rotated":true}]})",
         {},
         "frame 0 is rotated in the sheet; rotated frames are not read"},
        {"a size without its height",
         R"({"frames":[{"frame":{"x":1,"y":2,"w":3,"h":4},"spriteSourceSize":{"x":0,"y":0,"w":3,"h":4},"sourceSize":{"w":3}}]})",
         {},
         "frame 0's \"sourceSize\" has no whole number \"h\""},
        {"a negative place",
         R"({"frames":[{"frame":{"x":1,"y":2,"w":3,"h":4},"spriteSourceSize":{"x":-1,"y":0,"w":3,"h":4},"sourceSize":{"w":3,"h":4}}]})",
         {},
         "frame 0's \"spriteSourceSize\" \"x\" is -1, not a number from 0 to 2147483647"},
        {"no frames", "{}", {}, "no \"frames\" array"},
        {"frames no array", R"({"frames":{"0":{}}})", {}, "no \"frames\" array"},
        {"root no object", R"([{"frames":[]}])", {}, "no \"frames\" array"},
        {"frames only deeper", R"({"meta":{"frames":[]}})", {}, "no \"frames\" array"},
        {"a frame no object", R"({"frames":[)" + Frame(kRect) + ",[1]]}", {}, "frame 1 has no \"frame\" rectangle"},
        {"a rectangle no object", R"({"frames":[{"frame":[1,2,3,4]}]})", {}, "frame 0 has no \"frame\" rectangle"},
        {"a rectangle then none",
         R"({"frames":[{"frame":)" + kRect + R"(,"frame":null}]})",
         {},
         "frame 0 has no \"frame\" rectangle"},
        {"a key missing",
         R"({"frames":[)" + Frame(R"({"x":1,"y":2,"w":3})") + "]}",
         {},
         "frame 0's rectangle has no whole number \"h\""},
        {"a fraction",
         R"({"frames":[)" + Frame(R"({"x":1.5,"y":2,"w":3,"h":4})") + "]}",
         {},
         "frame 0's rectangle has no whole number \"x\""},
        {"a number in an array",
         R"({"frames":[)" + Frame(R"({"x":1,"y":[2],"w":3,"h":4})") + "]}",
         {},
         "frame 0's rectangle has no whole number \"y\""},
        {"a number no 64 bits hold",
         R"({"frames":[)" + Frame(R"({"x":1,"y":2,"w":9223372036854775808,"h":4})") + "]}",
         {},
         "frame 0's \"w\" is 9223372036854775808, not a number from 0 to 2147483647"},
        {"a negative number",
         R"({"frames":[)" + Frame(R"({"x":-1,"y":2,"w":3,"h":4})") + "]}",
         {},
         "frame 0's \"x\" is -1, not a number from 0 to 2147483647"},
        {"the first fault is named",
         R"({"frames":[)" + Frame(kRect) + "," + Frame(R"({"x":1})") + ",5]}",
         {},
         "frame 1's rectangle has no whole number \"y\""},
        {"text that does not parse before a fault", R"({"frames":[5,)", {}, "not JSON that parses"},
        {"text after the end", R"({"frames":[]} x)", {}, "not JSON that parses"},
        {"nested as deep as allowed",
         R"({"frames":[],"meta":)" + std::string(63, '[') + std::string(63, ']') + "}",
         {},
         ""},
        {"nested deeper",
         R"({"frames":[],"meta":)" + std::string(64, '[') + std::string(64, ']') + "}",
         {},
         "nested more than 64 levels deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each case, so a message from the case before cannot satisfy this one.
        std::string error;
        const std::optional<std::vector<SheetCell>> rects = ParseSheetJson(c.text, error);
        if (c.error.empty()) {
            // Must stop before the optional is read below; dereferencing an empty one is
            // undefined. The message shows why the text was refused.
            ASSERT_TRUE(rects) << error;
            EXPECT_EQ(*rects, c.cells);
        } else {
            // A fault gives no cells at all, not the good frames that came before it.
            EXPECT_FALSE(rects);
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(SheetData, WhatSheetWritesReadsBack) {
    // A 4 × 3 picture placed at 2, 1 in a frame of 9 × 5: it ends at 6 and 4, inside the frame,
    // and differs from the whole frame, so it must come back as a trim.
    const SheetTrim trim{{2, 1, 4, 3}, 9, 5};
    // One frame without a trim and one with, side by side in a sheet of 8 × 3. The first shows
    // that a plain frame does not return with a trim made up for it.
    const std::vector<SheetFrame> frames = {{"a.png", {0, 0, 4, 3}}, {"b.png", {4, 0, 4, 3}, trim}};
    std::string error;
    const auto cells = ParseSheetJson(SheetJson(frames, "sheet.png", 8, 3), error);
    ASSERT_TRUE(cells) << error;
    // Cells carry no file names, so rectangles and trims are what the round trip can compare.
    EXPECT_EQ(*cells, (std::vector<SheetCell>{{{0, 0, 4, 3}}, {{4, 0, 4, 3}, trim}}));
}

// 60 MB of "[" is refused at the 65th: no more of it is read, nothing grows.
TEST(SheetData, AFileOfBracketsIsRefusedAtTheDepthLimit) {
    TempDir dir;
    const std::string path = dir / "brackets.json";
    // Goes through the file reader and not the string parser, so the limit is shown to hold on
    // that path too.
    WriteFileBytes(path, std::vector<std::uint8_t>(60'000'000, '['));
    std::string error;
    EXPECT_FALSE(ReadSheetJson(path, error));
    EXPECT_EQ(error, "nested more than 64 levels deep");
}

TEST(SheetData, MoreFramesThanTheLimitAreRefused) {
    std::string text = R"({"frames":[)";
    // The <= makes one frame more than the limit, the smallest count that must be refused. Each
    // entry ends in a comma, so the text is not yet valid JSON.
    for (std::size_t i = 0; i <= kMaxSheetJsonFrames; ++i) text += R"({"frame":{"x":0,"y":0,"w":1,"h":1}},)";
    // Turns the last comma into the closing bracket. Without this the text would fail as JSON that
    // does not parse and the limit would go untested.
    text.back() = ']';
    text += '}';
    std::string error;
    EXPECT_FALSE(ParseSheetJson(text, error));
    EXPECT_EQ(error, "lists more than " + std::to_string(kMaxSheetJsonFrames) + " frames");
}

TEST(SheetData, FilesThatAreNoDescriptionAreNamedSo) {
    TempDir dir;
    // One byte over the limit, all spaces. Blank text is no JSON either, so the message about the
    // size shows that the size is judged before the content.
    WriteFileBytes(dir / "large.json", std::vector<std::uint8_t>(std::size_t(kMaxSheetJsonBytes) + 1, ' '));
    std::string error;
    EXPECT_FALSE(ReadSheetJson(dir / "large.json", error));
    EXPECT_EQ(error, "larger than a sheet's description (" + std::to_string(kMaxSheetJsonBytes + 1) + " bytes)");
    // Uses the same error string again: the new message must replace the old one, since the next
    // check wants it at the very start.
    EXPECT_FALSE(ReadSheetJson(dir / "missing.json", error));
    // rfind from position 0 tests for a prefix. What follows it is the reason for the failure,
    // which is left open here.
    EXPECT_EQ(error.rfind("cannot open: ", 0), 0u) << error;
}

}  // namespace
