// What a drop from a file manager names: the local paths of a text/uri-list.
// Pure text handling; the screen that received the drop hands it over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win {

// A text/uri-list read: the local files it names, in order, and each entry
// that names none, as "ENTRY: why".
struct UriListItems {
    std::vector<std::string> paths;
    std::vector<std::string> refused;
};

// The items of a text/uri-list (one URI a line, percent-encoded; comment
// lines start with '#'). A local file is "file:" in any case with a path
// that starts with '/', and either no host ("file:/p", "file:///p") or
// "localhost" or thisHost (either in any case). Another host, another
// scheme, and a path that decodes to a NUL byte are refused.
UriListItems ItemsOfUriList(std::string_view uriList, std::string_view thisHost);

}  // namespace platform::win
