#include "file/NaturalOrder.h"

#include <algorithm>

namespace file {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t DigitRunEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

// -1, 0 or 1 as a run of digits is smaller than, equal to or larger than
// another, by value: leading zeros do not count.
int CompareNumbers(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// ASCII's letters only, whatever LC_CTYPE says: names are bytes (UTF-8 in
// practice), and a locale's folding would split them (Turkish has no
// capital of 'i'; an 8-bit locale folds bytes of UTF-8 sequences).
int Lower(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t endA = DigitRunEnd(a, i), endB = DigitRunEnd(b, j);
            if (const int order = CompareNumbers(a.substr(i, endA - i), b.substr(j, endB - j))) return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (Lower(a[i]) != Lower(b[j])) return Lower(a[i]) < Lower(b[j]);
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;
}

void SortNaturally(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
}

}  // namespace file
