/*
 * Turns a wrongly used command into a message on io.err and the exit status kUsage. WrongArguments
 * chooses between naming an unknown option and stating the argument count; for an option, the edit
 * distance to the known ones decides whether a suggestion is added. Both ways end in UsageError,
 * which prints the message above the usage lines cut from the command's help text.
 */
#include "UsageErrors.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// A slip is a letter left out, added, changed or two swapped.
constexpr std::size_t kMostSlips = 2;

// The optimal string alignment distance: the Levenshtein distance with
// swapped neighbours counted as one edit.
std::size_t Slips(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b. Row and
    // column 0 stand for an empty prefix, where each letter costs one edit.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "mkae" against "make": at i = 3, j = 3 the swapped pair gives d[1][1] + 1 = 1, where
            // single-letter edits alone need 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The lines of text that say how to call the command: from its first line
// to the last that starts "usage:" or continues one.
std::string_view ShortUsage(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::string_view line = text.substr(end);
        // The seven spaces match the width of "usage: ". The first line with neither start ends
        // the short usage, so the prose of a help text is left out.
        if (!line.starts_with("usage:") && !line.starts_with("       ")) break;
        const std::size_t newline = text.find('\n', end);
        end = newline == std::string_view::npos ? text.size() : newline + 1;
    }
    return text.substr(0, end);
}

}  // namespace

int UsageError(const CommandOutput& io, const std::string& what, const char* text) {
    const std::string_view usage = ShortUsage(text);
    // The view ends inside text, not at a zero, so its length must be passed along.
    std::fprintf(io.err, "kinestrip: %s\n%.*s", what.c_str(), int(usage.size()), usage.data());
    return kUsage;
}

std::string NearestOf(const std::string& word, std::initializer_list<const char*> candidates) {
    std::string nearest;
    // Starting at 3 lets only distances of 0 to 2 win, and the strict comparison keeps the earlier
    // candidate on a tie.
    std::size_t fewest = kMostSlips + 1;
    for (const char* candidate : candidates) {
        const std::size_t slips = Slips(word, candidate);
        if (slips < fewest) {
            fewest = slips;
            nearest = candidate;
        }
    }
    return nearest;
}

std::string UnknownOption(const std::string& option, std::initializer_list<const char*> known) {
    const std::string nearest = NearestOf(option, known);
    return "unknown option " + option + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

int WrongArguments(const CommandOutput& io, std::span<const std::string> args,
                   std::initializer_list<const char*> options, const char* wanted, const char* text) {
    // The first argument with a dash and something after it is reported; a lone "-" counts as a
    // plain argument.
    for (const std::string& arg : args)
        if (arg.size() > 1 && arg[0] == '-') return UsageError(io, UnknownOption(arg, options), text);
    const std::size_t count = args.size();
    return UsageError(io,
                      std::string("expects ") + wanted + ", not " + std::to_string(count) +
                          (count == 1 ? " argument" : " arguments"),
                      text);
}

std::string NumberRange(const std::string& option, const std::string& value, long low, long high) {
    return option + " " + value + ": must be a number from " + std::to_string(low) + " to " + std::to_string(high);
}
