// Long paths in a list keep their file name in view.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/TextLayout.h"

namespace {

using platform::win::ElidePath;

// One pixel a character, so the cases read as counts; and a measure in
// which 'W' is wide, as in a real proportional font.
int Characters(std::string_view text) { return int(text.size()); }
int WideW(std::string_view text) {
    int width = 0;
    for (char c : text) width += c == 'W' ? 5 : 1;
    return width;
}

TEST(ElidePath, KeepsTheNameAndAsMuchOfTheFolderEndsAsFit) {
    struct Case {
        const char* path;
        int width;
        const char* shown;
    };
    const Case cases[] = {
        {"/home/user/pictures/frame01.bmp", 40, "/home/user/pictures/frame01.bmp"},  // fits
        {"/home/user/pictures/frame01.bmp", 31, "/home/user/pictures/frame01.bmp"},  // just fits
        {"/home/user/pictures/frame01.bmp", 30, "/home/us...ictures/frame01.bmp"},
        {"/home/user/pictures/frame01.bmp", 20, "/ho...es/frame01.bmp"},
        {"/home/user/pictures/frame01.bmp", 15, ".../frame01.bmp"},
        {"/home/user/pictures/frame01.bmp", 5, ".../frame01.bmp"},  // no room: the name still whole
        {"frame01.bmp", 5, "frame01.bmp"},                          // no folder to shorten
        {"/frame01.bmp", 5, "/frame01.bmp"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(c.width));
        const std::string shown = ElidePath(c.path, c.width, Characters);
        EXPECT_EQ(shown, c.shown);
        const std::string name = std::string(c.path).substr(std::string(c.path).rfind('/') + 1);
        EXPECT_EQ(shown.substr(shown.size() - name.size()), name);
    }
}

TEST(ElidePath, MeasuresWithTheFontNotByCharacters) {
    // Each 'W' is 5 wide: counted in characters, "/abc...WWW/x.bmp" would fit 22.
    const std::string shown = ElidePath("/abcdefgh/WWWW/x.bmp", 22, WideW);
    EXPECT_EQ(shown, "/ab...WW/x.bmp");
    EXPECT_EQ(WideW(shown), 22);
}

}  // namespace
