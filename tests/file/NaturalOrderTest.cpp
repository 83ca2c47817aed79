// Natural order of frame names, as tables of lists before and after.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file/NaturalOrder.h"

namespace {

using file::NaturalLess;
using file::SortNaturally;

TEST(NaturalOrder, SortsNumberedNamesAsPeopleCountThem) {
    const struct {
        std::vector<std::string> given, sorted;
    } cases[] = {
        {{"walk10.png", "walk2.png", "walk1.png"}, {"walk1.png", "walk2.png", "walk10.png"}},
        {{"f100", "f20", "f3", "f0"}, {"f0", "f3", "f20", "f100"}},
        {{"Walk2", "walk1", "WALK3"}, {"walk1", "Walk2", "WALK3"}},                            // case does not count
        {{"a/run2/f1", "a/run10/f1", "a/run2/f0"}, {"a/run2/f0", "a/run2/f1", "a/run10/f1"}},  // folders too
        {{"x007", "x7", "x07"}, {"x007", "x07", "x7"}},  // equal values: byte order
        {{"b", "a1", "a"}, {"a", "a1", "b"}},            // a prefix first
        {{"jump99999999999999999999.bmp", "jump100000000000000000000.bmp"},
         {"jump99999999999999999999.bmp", "jump100000000000000000000.bmp"}},  // beyond 64 bits
        {{"z.bmp", "A.bmp", "m.bmp"}, {"A.bmp", "m.bmp", "z.bmp"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths = c.given;
        SortNaturally(paths);
        EXPECT_EQ(paths, c.sorted);
    }
}

TEST(NaturalOrder, IsAStrictOrder) {
    const std::vector<std::string> names = {"a", "A", "a1", "a01", "a10", "a2", "", "1", "01", "b"};
    for (const std::string& a : names) {
        EXPECT_FALSE(NaturalLess(a, a)) << a;
        for (const std::string& b : names)
            if (a != b) {
                EXPECT_NE(NaturalLess(a, b), NaturalLess(b, a)) << a << " / " << b;
            }
    }
}

// The program runs in the user's LC_CTYPE. Locales whose case folding is not
// ASCII's, built with localedef into a folder of the test's own.
TEST(NaturalOrder, FoldsCaseAsAsciiWhateverTheLocale) {
    const struct {
        const char *source, *charmap;
        std::vector<std::string> given, sorted;
    } cases[] = {
        // 'I' has no small letter in one byte: tolower leaves it alone.
        {"tr_TR", "UTF-8", {"IMG2.bmp", "img1.bmp", "Img3.bmp"}, {"img1.bmp", "IMG2.bmp", "Img3.bmp"}},
        // Latin-2 folds 0xC3 into 0xE3 and 0xA9 into 0xB9: the UTF-8 of "é"
        // would sort after that of "あ".
        {"pl_PL", "ISO-8859-2", {"\xe3\x81\x82.bmp", "\xc3\xa9.bmp"}, {"\xc3\xa9.bmp", "\xe3\x81\x82.bmp"}},
    };
    char folder[] = "/tmp/natural-order-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("LOCPATH", folder, 1);
    for (const auto& c : cases) {
        const std::string name = std::string(c.source) + "." + c.charmap;
        const std::string command = std::string("localedef -i ") + c.source + " -f " + c.charmap + " " + folder + "/" +
                                    name + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !std::setlocale(LC_CTYPE, name.c_str())) {
            ADD_FAILURE() << "could not build the locale " << name << " (localedef, Debian package locales)";
            continue;
        }
        std::vector<std::string> paths = c.given;
        SortNaturally(paths);
        EXPECT_EQ(paths, c.sorted) << name;
        std::setlocale(LC_CTYPE, "C");
    }
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
}

}  // namespace
