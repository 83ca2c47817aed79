#include "platform/win/UriList.h"

#include <algorithm>
#include <utility>

namespace platform::win {

std::vector<std::string> PathsOfUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    while (!uriList.empty()) {
        const std::size_t end = std::min(uriList.find('\n'), uriList.size());
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(std::min(end + 1, uriList.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        constexpr std::string_view scheme = "file://";
        if (line.substr(0, scheme.size()) != scheme) continue;
        line.remove_prefix(scheme.size());
        if (line.substr(0, 9) == "localhost") line.remove_prefix(9);
        if (line.empty() || line.front() != '/') continue;  // another host's file
        std::string path;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const int high = line[i] == '%' && i + 2 < line.size() ? hexValue(line[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(line[i + 2]) : -1;
            if (low >= 0) {
                path += char(high * 16 + low);
                i += 2;
            } else {
                path += line[i];
            }
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace platform::win
