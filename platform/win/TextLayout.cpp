#include "platform/win/TextLayout.h"

#include <cctype>

namespace platform::win {
namespace {

constexpr std::string_view kEllipsis = "...";

// The folder with all but `kept` of its characters left out of its middle,
// then the rest of the path.
std::string Shortened(std::string_view folder, std::string_view rest, std::size_t kept) {
    const std::size_t head = (kept + 1) / 2, tail = kept / 2;
    std::string text(folder.substr(0, head));
    text += kEllipsis;
    text += folder.substr(folder.size() - tail);
    text += rest;
    return text;
}

}  // namespace

std::string ElidePath(std::string_view path, int width, const TextMeasure& measure) {
    if (measure(path) <= width) return std::string(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return std::string(path);
    const std::string_view folder = path.substr(0, slash), rest = path.substr(slash);
    // The widest that fits: fewer characters kept never measure wider.
    std::size_t fits = 0, tooMany = folder.size();
    while (tooMany - fits > 1) {
        const std::size_t kept = fits + (tooMany - fits) / 2;
        (measure(Shortened(folder, rest, kept)) <= width ? fits : tooMany) = kept;
    }
    return Shortened(folder, rest, fits);
}

char AccessKeyOf(std::string_view text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] != '&') continue;
        const char marked = text[++at];
        if (marked != '&') return char(std::tolower(static_cast<unsigned char>(marked)));
    }
    return 0;
}

}  // namespace platform::win
