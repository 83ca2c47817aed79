// The paths a drop from a file manager names, read from its text/uri-list
// with no display: encodings, line endings, the ways a URI names this
// computer, and each entry that names no local file refused by name.
#include "platform/win/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UriList, AUriListFromAFileManagerGivesItsLocalPaths) {
    const struct {
        std::string list;
        std::vector<std::string> paths;
        std::vector<std::string> refused = {};
    } cases[] = {
        {"file:///tmp/a.png\r\nfile:///tmp/b.bmp\r\n", {"/tmp/a.png", "/tmp/b.bmp"}},
        {"file:///tmp/walk%2010.png\n", {"/tmp/walk 10.png"}},  // percent-encoded, bare newlines
        {"file://localhost/home/x/%C3%A9t%C3%A9.png", {"/home/x/\xC3\xA9t\xC3\xA9.png"}},  // no last newline
        {"file:///100%.png\r\n", {"/100%.png"}},  // a '%' that encodes nothing stays
        {"", {}},
        {"file:///a%20b", {"/a b"}},
        {"file:///a%4a%4A", {"/aJJ"}},                    // either case of hex digit
        {"file:///a%2", {"/a%2"}},                        // cut short at the end of the list
        {"file:///a%zz\n", {"/a%zz"}},                    // not hex
        {"\n\r\n\nfile:///x\n\n\r\n", {"/x"}},            // empty lines
        {"#file:///commented.png\nfile:///y\n", {"/y"}},  // a comment that looks like a URI
        // This computer by its name or as localhost, in any case; no host at all; the scheme in any case.
        {"file://studio/a.png\nfile://STUDIO/b.png\nfile://LocalHost/c.png\nfile:/d.png\nFILE:///e.png\nFile:/f.png\n",
         {"/a.png", "/b.png", "/c.png", "/d.png", "/e.png", "/f.png"}},
        {"file://other/a.png\nfile:///ok.png\nfile://studio.example/b.png\n",
         {"/ok.png"},
         {"file://other/a.png: a file on another computer, other",
          "file://studio.example/b.png: a file on another computer, studio.example"}},
        {"# a comment\r\nhttp://example.com/a.png\r\nftp://host/b.png\nfile:c.png\nfile:///z\n",
         {"/z"},
         {"http://example.com/a.png: not a file on this computer", "ftp://host/b.png: not a file on this computer",
          "file:c.png: no path of a file"}},
        {"file://localhost\nfile://\n", {}, {"file://localhost: no path of a file", "file://: no path of a file"}},
        // An encoded NUL would cut the path short: the entry is refused, not shortened.
        {"file:///tmp/a.png%00.evil\nfile:///tmp/b.png\n",
         {"/tmp/b.png"},
         {"file:///tmp/a.png%00.evil: a path with a NUL byte (%00), which no file name holds"}},
    };
    for (const auto& c : cases) {
        const platform::win::UriListItems items = platform::win::ItemsOfUriList(c.list, "studio");
        EXPECT_EQ(items.paths, c.paths) << c.list;
        EXPECT_EQ(items.refused, c.refused) << c.list;
    }
}

}  // namespace
