// The paths a drop from a file manager names, read from its text/uri-list
// with no display: encodings, line endings, and what is not a local file.
#include "platform/win/UriList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UriList, AUriListFromAFileManagerGivesItsLocalPaths) {
    const struct {
        const char* list;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a.png\r\nfile:///tmp/b.bmp\r\n", {"/tmp/a.png", "/tmp/b.bmp"}},
        {"file:///tmp/walk%2010.png\n", {"/tmp/walk 10.png"}},  // percent-encoded, bare newlines
        {"file://localhost/home/x/%C3%A9t%C3%A9.png", {"/home/x/\xC3\xA9t\xC3\xA9.png"}},  // no last newline
        {"# a comment\r\nhttp://example.com/a.png\r\nfile://other/a.png\r\nfile:///ok.png\r\n", {"/ok.png"}},
        {"file:///100%.png\r\n", {"/100%.png"}},  // a '%' that encodes nothing stays
        {"", {}},
        {"file:///a%20b", {"/a b"}},
        {"file:///a%4a%4A", {"/aJJ"}},                    // either case of hex digit
        {"file:///a%2", {"/a%2"}},                        // cut short at the end of the list
        {"file:///a%zz\n", {"/a%zz"}},                    // not hex
        {"\n\r\n\nfile:///x\n\n\r\n", {"/x"}},            // empty lines
        {"#file:///commented.png\nfile:///y\n", {"/y"}},  // a comment that looks like a URI
        {"https://example.com/a.png\nftp://host/b.png\nfile:c.png\nfile:///z\n", {"/z"}},  // other schemes
        {"file://localhost\nfile://\n", {}},                                               // no path at all
    };
    for (const auto& c : cases) EXPECT_EQ(platform::win::PathsOfUriList(c.list), c.paths) << c.list;
}

}  // namespace
