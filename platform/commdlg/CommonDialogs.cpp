#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/screen/Screen.h"

namespace {

thread_local DWORD lastDialogError = 0;

BOOL Fail(DWORD error) {
    lastDialogError = error;
    return FALSE;
}

// The filter is pairs of strings, each ended by a zero, the list by an empty one.
std::vector<std::pair<std::string, std::string>> FilterPairs(LPCSTR filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) return pairs;
    while (*filter != '\0') {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        // A description without its pattern ends the list too.
        const bool last = pattern.empty();
        filter += pattern.size() + 1;
        pairs.emplace_back(std::move(description), std::move(pattern));
        if (last) break;
    }
    return pairs;
}

// One file: its full path, and where its name and extension start.
BOOL PutOne(LPOPENFILENAME record, const std::string& path) {
    if (path.size() + 1 > record->nMaxFile) return Fail(FNERR_BUFFERTOOSMALL);
    std::memcpy(record->lpstrFile, path.c_str(), path.size() + 1);

    const auto slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    record->nFileOffset = WORD(std::min<std::size_t>(nameStart, 0xFFFF));
    record->nFileExtension =
        WORD(dot != std::string::npos && dot > nameStart ? std::min<std::size_t>(dot + 1, 0xFFFF) : 0);
    if (record->lpstrFileTitle != nullptr && record->nMaxFileTitle > 0) {
        const std::string title = path.substr(nameStart);
        // The title is a convenience: one that does not fit is left empty, not cut.
        if (title.size() < record->nMaxFileTitle)
            std::memcpy(record->lpstrFileTitle, title.c_str(), title.size() + 1);
        else
            record->lpstrFileTitle[0] = '\0';
    }
    return TRUE;
}

// Several files of one folder, as the desktop's chooser gives them: the
// folder, then each name, each ended by a zero, and one more zero.
BOOL PutSeveral(LPOPENFILENAME record, const std::vector<std::string>& paths) {
    const std::string folder = paths.front().substr(0, paths.front().find_last_of('/'));
    // The root folder is named, not left empty: an empty string ends the list.
    std::string list = (folder.empty() ? "/" : folder) + '\0';
    for (const std::string& path : paths) {
        if (path.size() <= folder.size() + 1 || path.compare(0, folder.size() + 1, folder + '/') != 0 ||
            path.find('/', folder.size() + 1) != std::string::npos)
            return Fail(CDERR_INITIALIZATION);  // a chooser gives files of one folder
        list += path.substr(folder.size() + 1) + '\0';
    }
    list += '\0';
    if (list.size() > record->nMaxFile) return Fail(FNERR_BUFFERTOOSMALL);
    std::memcpy(record->lpstrFile, list.data(), list.size());
    record->nFileOffset = WORD(std::min<std::size_t>(folder.size() + 1, 0xFFFF));
    record->nFileExtension = 0;
    if (record->lpstrFileTitle != nullptr && record->nMaxFileTitle > 0) record->lpstrFileTitle[0] = '\0';
    return TRUE;
}

// What the flags forbid of a name the user gave, as the warning that says
// so, or empty when the name will do. A typed name reaches us unchecked:
// a desktop chooser lets one type a name that names nothing. A save
// dialog asks only for the folder, as the name is often a new one.
std::string Refusal(const std::string& path, DWORD flags, bool save) {
    namespace fs = std::filesystem;
    std::error_code unknown;
    const fs::path folder = fs::path(path).parent_path();
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !fs::is_directory(folder.empty() ? "." : folder, unknown))
        return path + "\nPath does not exist.\nCheck the path and try again.";
    if (!save && (flags & OFN_FILEMUSTEXIST) && !fs::exists(path, unknown))
        return path + "\nFile not found.\nCheck the file name and try again.";
    return {};
}

// Shows the chooser until it gives names that the flags allow, or none:
// a refused name is shown in a warning, then offered again to correct.
std::vector<std::string> Choose(platform::screen::FileRequest& request, bool several) {
    auto& screen = platform::screen::CurrentScreen();
    for (;;) {
        std::vector<std::string> chosen;
        if (several) {
            chosen = screen.ChooseFiles(request);
        } else if (std::optional<std::string> one = screen.ChooseFile(request)) {
            chosen.push_back(std::move(*one));
        }
        std::string refusal;
        for (const std::string& path : chosen) {
            refusal = Refusal(path, request.flags, request.save);
            if (!refusal.empty()) {
                request.initialName = path;
                break;
            }
        }
        if (refusal.empty()) return chosen;
        const std::string caption = !request.title.empty() ? request.title : request.save ? "Save As" : "Open";
        MessageBox(request.owner, refusal.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    }
}

BOOL RunFileDialog(LPOPENFILENAME record, bool save) {
    lastDialogError = 0;
    if (record == nullptr || record->lStructSize != OPENFILENAME_SIZE_VERSION_400) return Fail(CDERR_STRUCTSIZE);
    if (record->lpstrFile == nullptr || record->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);

    platform::screen::FileRequest request;
    request.save = save;
    request.title = record->lpstrTitle ? record->lpstrTitle : "";
    request.filters = FilterPairs(record->lpstrFilter);
    request.filterIndex = int(record->nFilterIndex);
    request.flags = record->Flags;
    request.structSize = record->lStructSize;
    request.owner = record->hwndOwner;
    request.maxFile = record->nMaxFile;
    request.initialName = std::string(record->lpstrFile, strnlen(record->lpstrFile, record->nMaxFile));
    request.initialFolder = record->lpstrInitialDir ? record->lpstrInitialDir : "";

    const std::vector<std::string> paths = Choose(request, !save && (record->Flags & OFN_ALLOWMULTISELECT));
    if (paths.empty()) return FALSE;
    if (paths.size() > 1) return PutSeveral(record, paths);
    return PutOne(record, paths.front());
}

}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME record) { return RunFileDialog(record, false); }
BOOL GetSaveFileName(LPOPENFILENAME record) { return RunFileDialog(record, true); }
DWORD CommDlgExtendedError() { return lastDialogError; }
