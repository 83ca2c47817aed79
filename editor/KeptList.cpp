/*
 * Turns the editor's list into lines of tab-separated fields and back, and reads or writes that
 * text at one path. KeptListText escapes the paths so that a raw tab or line break is a separator
 * and nothing else; ParseKeptList splits on those first and undoes the escapes field by field
 * afterwards. ReadKeptList hands a file that fails to parse to ui::SetAside together with the
 * reason. The path sits in one static slot, which KeepEditorListIn replaces for later reads and
 * writes.
 */
#include "editor/KeptList.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "ui/Settings.h"

namespace {

// ParseKeptList compares the whole first line with this, so changing the text makes it refuse the
// lists already kept.
constexpr const char* kFormatLine = "velmora editor list 1";
// A path is at most a few kilobytes: room for lists of many thousands of entries.
constexpr std::size_t kMaxKeptListBytes = std::size_t{64} << 20;

std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps onto the letter after the backslash. A backslash that ends the text has none and
        // is a broken escape, as is a letter that Escaped does not write.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\': out += '\\'; break;
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return std::nullopt;
        }
    }
    return out;
}

// The fields of a line between its tabs.
std::vector<std::string> Fields(const std::string& line) {
    // Ends up with at least one field, so fields[0] exists even for an empty line. A tab at the
    // end gives a last, empty field: an output line with no path still has its two.
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// With at most 19 digits the largest value, 9999999999999999999, is below 2^64, so strtoull cannot
// overflow. The digit check refuses the signs and leading spaces that strtoull would accept.
std::optional<std::uint64_t> WholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtoull(text.c_str(), nullptr, 10);
}

// The state folder is asked for once, at the first call; an empty answer keeps the path empty
// instead of making it "/editor-list".
std::string& KeptPathSlot() {
    static std::string path = [] {
        const std::string folder = ui::StateFolder();
        return folder.empty() ? std::string() : folder + "/editor-list";
    }();
    return path;
}

// ENOENT alone counts as gone: a file that stat fails on for another reason, such as a folder it
// may not search, is not marked missing.
bool Exists(const std::string& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 || errno != ENOENT;
}

}  // namespace

std::string KeptListText(const KeptList& kept) {
    std::string text = std::string(kFormatLine) + "\n";
    text += "output\t" + Escaped(kept.output) + "\n";
    text += "caret\t" + (kept.selection.caret < 0 ? std::string("-") : std::to_string(kept.selection.caret)) + "\n";
    // Walks the selection in step with the entries, so its indices must ascend without repeats:
    // {2, 0} would mark entry 2 alone.
    std::size_t nextSelected = 0;
    for (std::size_t i = 0; i < kept.entries.size(); ++i) {
        const bool selected =
            nextSelected < kept.selection.selected.size() && kept.selection.selected[nextSelected] == int(i);
        if (selected) ++nextSelected;
        const kinestrip::FrameSource& source = kept.entries[i].source;
        text += std::string("entry\t") + (selected ? "selected" : "-") + "\t" +
                (source.IsStripFrame() ? std::to_string(*source.stripFrame) : std::string("-")) + "\t" +
                Escaped(source.path) + "\n";
    }
    return text;
}

std::optional<KeptList> ParseKeptList(const std::string& text, std::string& error) {
    KeptList kept;
    std::size_t start = 0, number = 0;
    std::optional<std::uint64_t> caret;
    while (start < text.size()) {
        // A last line without a line break runs to the end of the text; start then passes
        // text.size() and the loop ends.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        auto wrong = [&](const char* what) {
            error = "line " + std::to_string(number) + " " + what;
            return std::nullopt;
        };
        if (number == 1) {
            if (line != kFormatLine) return wrong("does not name the format");
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        if (fields[0] == "output" && fields.size() == 2) {
            const auto output = Unescaped(fields[1]);
            if (!output) return wrong("holds a broken escape");
            kept.output = *output;
        } else if (fields[0] == "caret" && fields.size() == 2) {
            if (fields[1] != "-" && !(caret = WholeNumber(fields[1]))) return wrong("is no caret");
        } else if (fields[0] == "entry" && fields.size() == 4) {
            if (fields[1] != "selected" && fields[1] != "-") return wrong("is no entry");
            EditorEntry entry;
            if (fields[2] != "-" && !(entry.source.stripFrame = WholeNumber(fields[2]))) return wrong("is no entry");
            const auto path = Unescaped(fields[3]);
            if (!path || path->empty()) return wrong("is no entry");
            entry.source.path = *path;
            // The entry is not in the list yet, so the size is the index it will get. The indices
            // come out ascending, as KeptListText needs them.
            if (fields[1] == "selected") kept.selection.selected.push_back(int(kept.entries.size()));
            kept.entries.push_back(std::move(entry));
        } else {
            return wrong("is not one of the list's");
        }
    }
    if (number == 0) {
        error = "it is empty";
        return std::nullopt;
    }
    // Checked after the loop, as the caret's line is written before the entries. With 3 entries a
    // caret of 3 or more becomes -1, as "-" does, and is no error.
    kept.selection.caret = caret && *caret < kept.entries.size() ? int(*caret) : -1;
    return kept;
}

std::string KeptListPath() { return KeptPathSlot(); }

void KeepEditorListIn(std::string path) { KeptPathSlot() = std::move(path); }

std::optional<KeptList> ReadKeptList() {
    const std::string path = KeptListPath();
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = ui::ReadKeptFile(path, kMaxKeptListBytes);
    if (!text) return std::nullopt;
    std::string error;
    std::optional<KeptList> kept = ParseKeptList(*text, error);
    if (!kept) {
        ui::SetAside(path, error);
        return std::nullopt;
    }
    // Found anew at each read, since the text does not hold it.
    for (EditorEntry& entry : kept->entries) entry.missing = !Exists(entry.source.path);
    return kept;
}

void WriteKeptList(const KeptList& kept) {
    const std::string path = KeptListPath();
    if (!path.empty()) ui::WriteKeptFile(path, KeptListText(kept));
}
