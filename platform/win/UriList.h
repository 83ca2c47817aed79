// What a drop from a file manager names: the local paths of a text/uri-list.
// Pure text handling; the screen that received the drop hands it over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win {

// The local files a text/uri-list names (one "file://" URI a line,
// percent-encoded; comment lines start with '#'). Other schemes and other
// hosts than localhost are left out.
std::vector<std::string> PathsOfUriList(std::string_view uriList);

}  // namespace platform::win
