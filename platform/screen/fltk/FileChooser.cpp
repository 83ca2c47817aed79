#include "platform/screen/fltk/FileChooser.h"

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen/fltk/FltkScreen.h"
#include "platform/screen/fltk/GtkChooser.h"
#include "platform/screen/fltk/X11Stacking.h"
#include "platform/win/MessageLoop.h"

namespace platform::screen {

std::vector<std::string> PatternAlternatives(const std::string& pattern) {
    std::vector<std::string> alternatives;
    for (std::size_t start = 0; start <= pattern.size();) {
        const std::size_t end = std::min(pattern.find(';', start), pattern.size());
        alternatives.emplace_back(pattern, start, end - start);
        start = end + 1;
    }
    return alternatives;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    for (const std::string& alternative : PatternAlternatives(pattern))
        if (alternative == "*.*" || fnmatch(alternative.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

std::string FltkFilterPattern(const std::string& pattern) {
    std::vector<std::string> alternatives = PatternAlternatives(pattern);
    // The desktop's "*.*" takes every file, a name without a dot too;
    // FLTK's matcher would want the dot.
    for (std::string& alternative : alternatives)
        if (alternative == "*.*") alternative = "*";
    if (alternatives.size() == 1) return alternatives.front();
    std::string joined;
    for (const std::string& alternative : alternatives) joined += (joined.empty() ? "" : ",") + alternative;
    return "{" + joined + "}";
}

std::string FltkFilterName(const std::string& description, const std::string& pattern) {
    const std::string_view name(description);
    const std::string ending = " " + pattern;
    if (name.size() > ending.size() && name.ends_with(ending))
        return std::string(name.substr(0, name.size() - ending.size()));
    return description;
}

namespace {

// FLTK's own chooser, where GTK cannot start.
std::vector<std::string> ChooseWithFltk(const ChooserRequest& request) {
    // GTK 3 is in this process: FLTK must not load its GTK 2 beside it.
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    Fl_Native_File_Chooser chooser;
    using Kind = ChooserRequest::Kind;
    chooser.type(request.kind == Kind::Save          ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                 : request.kind == Kind::OpenSeveral ? Fl_Native_File_Chooser::BROWSE_MULTI_FILE
                                                     : Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title(request.title.c_str());
    if (!request.folder.empty()) chooser.directory(request.folder.c_str());
    if (!request.name.empty()) chooser.preset_file(request.name.c_str());
    std::string filter;
    for (const auto& [description, pattern] : request.filters)
        filter += FltkFilterName(description, pattern) + "\t" + FltkFilterPattern(pattern) + "\n";
    if (!filter.empty()) chooser.filter(filter.c_str());
    chooser.filter_value(request.filter);
    std::vector<std::string> chosen;
    if (chooser.show() != 0) return chosen;
    for (int i = 0; i < chooser.count(); ++i)
        if (const char* path = chooser.filename(i)) chosen.emplace_back(path);
    return chosen;
}

}  // namespace

// A chooser opens where the program asks, else where the desktop's dialogs
// open when it names no folder: in the folder of the file last chosen in this
// run, at first in the current folder. The toolkit's own default (its list
// of files used recently) would send the user looking for the folder again
// every time.
std::vector<std::string> FltkScreen::ShowChooser(const FileRequest& request, bool several) {
    FileRequest shown = request;
    for (;;) {
        std::vector<std::string> chosen = ShowChooserOnce(shown, several);
        // A folder typed and entered is no file: the desktop's dialog goes
        // into it, and so does this one, shown again there.
        std::error_code unknown;
        if (chosen.size() != 1 || !std::filesystem::is_directory(chosen.front(), unknown)) return chosen;
        shown.initialFolder = chosen.front();
        shown.initialName.clear();
    }
}

std::vector<std::string> FltkScreen::ShowChooserOnce(const FileRequest& request, bool several) {
    using Kind = ChooserRequest::Kind;
    ChooserRequest shown{request.save ? Kind::Save
                         : several    ? Kind::OpenSeveral
                                      : Kind::Open,
                         !request.title.empty() ? request.title
                         : request.save         ? "Save As"
                                                : "Open",
                         !request.initialFolder.empty() ? request.initialFolder : m_lastChosenFolder,
                         request.initialName,
                         request.filters,
                         std::max(request.filterIndex - 1, 0)};
    if (shown.folder.empty()) {
        std::error_code unknown;
        shown.folder = std::filesystem::current_path(unknown).string();
    }
    // A whole path given (a name refused, offered again) opens in its folder
    // when there is one; the chooser takes the name alone, in the folder it
    // opens in.
    if (const std::filesystem::path given(shown.name); given.is_absolute()) {
        std::error_code unknown;
        if (std::filesystem::is_directory(given.parent_path(), unknown)) shown.folder = given.parent_path().string();
        shown.name = given.filename().string();
    }
    SyncDisplay();  // a window raised just now (a warning's owner) stays under the chooser
    const KeyboardToNextWindow keyboard;
    std::optional<std::vector<std::string>> chosen = ChooseWithGtk(shown, [] {
        DrawAndRefuseInput();
        return !win::QuitPending();
    });
    if (!chosen) chosen = ChooseWithFltk(shown);
    // A typed name may lie in no folder at all: such a name is refused, and
    // its folder is no place to open in.
    if (!chosen->empty()) {
        std::error_code unknown;
        const std::filesystem::path chosenFolder = std::filesystem::path(chosen->front()).parent_path();
        if (std::filesystem::is_directory(chosenFolder, unknown)) m_lastChosenFolder = chosenFolder.string();
    }
    return std::move(*chosen);
}

std::optional<std::string> FltkScreen::ChooseFile(const FileRequest& request) {
    std::vector<std::string> chosen = ShowChooser(request, false);
    if (chosen.empty()) return std::nullopt;
    return std::move(chosen.front());
}

std::vector<std::string> FltkScreen::ChooseFiles(const FileRequest& request) { return ShowChooser(request, true); }

}  // namespace platform::screen
