/*
 * Splits a dropped list into lines and sorts each entry into local paths or refusals with a
 * reason. An entry passes through scheme, host and path checks in that order, and only then is its
 * path decoded. Blank lines and comments leave no trace in the result.
 */
#include "platform/win/UriList.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace platform::win {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds only the letters A to Z, so the result does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The path with its percent-encodings decoded; a '%' that encodes nothing
// stays. Nullopt when a byte decodes to NUL, which no file name holds.
std::optional<std::string> DecodedPath(std::string_view encoded) {
    std::string path;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Both digits must be there: a "%4" at the end of the text stays as it is.
        const int high = encoded[i] == '%' && i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
        if (low < 0) {
            path += encoded[i];
            continue;
        }
        if (high == 0 && low == 0) return std::nullopt;
        // Bytes are decoded one by one and not checked as UTF-8.
        path += char(high * 16 + low);
        // Skips the two digits, and the loop's own step the '%'. Decoded text is not read again,
        // so "%2541" becomes "%41".
        i += 2;
    }
    return path;
}

}  // namespace

UriListItems ItemsOfUriList(std::string_view uriList, std::string_view thisHost) {
    UriListItems items;
    while (!uriList.empty()) {
        // Without a newline find gives npos, and the minimum makes the rest of the text the last
        // line.
        const std::size_t end = std::min(uriList.find('\n'), uriList.size());
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(std::min(end + 1, uriList.size()));
        // Lines may end in CR LF or in a bare LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Copied before line is cut down below, so that a refusal quotes the whole entry.
        const std::string entry(line);
        auto refuse = [&](const std::string& why) { items.refused.push_back(entry + ": " + why); };
        constexpr std::string_view scheme = "file:";
        if (!SameIgnoringCase(line.substr(0, scheme.size()), scheme)) {
            refuse("not a file on this computer");
            continue;
        }
        line.remove_prefix(scheme.size());
        if (line.substr(0, 2) == "//") {
            line.remove_prefix(2);
            const std::string_view host = line.substr(0, std::min(line.find('/'), line.size()));
            if (!host.empty() && !SameIgnoringCase(host, "localhost") && !SameIgnoringCase(host, thisHost)) {
                refuse("a file on another computer, " + std::string(host));
                continue;
            }
            line.remove_prefix(host.size());
        }
        // Refuses a relative path such as "file:a" and a host with nothing after it.
        if (line.empty() || line.front() != '/') {
            refuse("no path of a file");
            continue;
        }
        // Decoded only after the host is split off, so an encoded slash cannot move the border
        // between host and path.
        std::optional<std::string> path = DecodedPath(line);
        if (!path) {
            refuse("a path with a NUL byte (%00), which no file name holds");
            continue;
        }
        items.paths.push_back(std::move(*path));
    }
    return items;
}

}  // namespace platform::win
