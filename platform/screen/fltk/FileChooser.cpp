#include "platform/screen/fltk/FileChooser.h"

#include <FL/Fl_Native_File_Chooser.H>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/fltk/FltkScreen.h"
#include "platform/screen/fltk/X11Stacking.h"

namespace platform::screen {

std::string FltkFilterPattern(const std::string& pattern) {
    // The desktop's "*.*" takes every file, a name without a dot too;
    // FLTK's matcher would want the dot.
    auto one = [](std::string_view alternative) {
        return alternative == "*.*" ? std::string("*") : std::string(alternative);
    };
    if (pattern.find(';') == std::string::npos) return one(pattern);
    std::string alternatives;
    for (std::size_t start = 0; start <= pattern.size();) {
        const std::size_t end = std::min(pattern.find(';', start), pattern.size());
        if (!alternatives.empty()) alternatives += ',';
        alternatives += one(std::string_view(pattern).substr(start, end - start));
        start = end + 1;
    }
    return "{" + alternatives + "}";
}

std::string FltkFilterName(const std::string& description, const std::string& pattern) {
    const std::string_view name(description);
    const std::string ending = " " + pattern;
    if (name.size() > ending.size() && name.ends_with(ending))
        return std::string(name.substr(0, name.size() - ending.size()));
    return description;
}

// A chooser opens where the program asks, else where the desktop's dialogs
// open when it names no folder: in the folder of the file last chosen in this
// run, at first in the current folder. The toolkit's own default (its list
// of files used recently) would send the user looking for the folder again
// every time.
std::vector<std::string> FltkScreen::ShowChooser(const FileRequest& request, int type) {
    FileRequest shown = request;
    for (;;) {
        std::vector<std::string> chosen = ShowChooserOnce(shown, type);
        // A folder typed and entered is no file: the desktop's dialog goes
        // into it, and so does this one, shown again there.
        std::error_code unknown;
        if (chosen.size() != 1 || !std::filesystem::is_directory(chosen.front(), unknown)) return chosen;
        shown.initialFolder = chosen.front();
        shown.initialName.clear();
    }
}

std::vector<std::string> FltkScreen::ShowChooserOnce(const FileRequest& request, int type) {
    Fl_Native_File_Chooser chooser;
    chooser.type(type);
    if (!request.title.empty()) chooser.title(request.title.c_str());
    std::string folder = !request.initialFolder.empty() ? request.initialFolder : m_lastChosenFolder;
    if (folder.empty()) {
        std::error_code unknown;
        folder = std::filesystem::current_path(unknown).string();
    }
    // A whole path given (a name refused, offered again) opens in its folder
    // when there is one; FLTK takes the name alone, in the folder it opens in.
    std::string name = request.initialName;
    if (const std::filesystem::path given(name); given.is_absolute()) {
        std::error_code unknown;
        if (std::filesystem::is_directory(given.parent_path(), unknown)) folder = given.parent_path().string();
        name = given.filename().string();
    }
    if (!folder.empty()) chooser.directory(folder.c_str());
    if (!name.empty()) chooser.preset_file(name.c_str());
    std::string filter;
    for (const auto& [description, pattern] : request.filters)
        filter += FltkFilterName(description, pattern) + "\t" + FltkFilterPattern(pattern) + "\n";
    if (!filter.empty()) chooser.filter(filter.c_str());
    chooser.filter_value(std::max(request.filterIndex - 1, 0));
    std::vector<std::string> chosen;
    SyncDisplay();  // a window raised just now (a warning's owner) stays under the chooser
    const KeyboardToNextWindow keyboard;
    if (chooser.show() != 0) return chosen;
    for (int i = 0; i < chooser.count(); ++i)
        if (const char* path = chooser.filename(i)) chosen.emplace_back(path);
    // A typed name may lie in no folder at all: such a name is refused, and
    // its folder is no place to open in.
    if (!chosen.empty()) {
        std::error_code unknown;
        const std::filesystem::path chosenFolder = std::filesystem::path(chosen.front()).parent_path();
        if (std::filesystem::is_directory(chosenFolder, unknown)) m_lastChosenFolder = chosenFolder.string();
    }
    return chosen;
}

std::optional<std::string> FltkScreen::ChooseFile(const FileRequest& request) {
    std::vector<std::string> chosen = ShowChooser(request, request.save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                                                                        : Fl_Native_File_Chooser::BROWSE_FILE);
    if (chosen.empty()) return std::nullopt;
    return std::move(chosen.front());
}

std::vector<std::string> FltkScreen::ChooseFiles(const FileRequest& request) {
    return ShowChooser(request, Fl_Native_File_Chooser::BROWSE_MULTI_FILE);
}

}  // namespace platform::screen
