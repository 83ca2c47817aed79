#include <cstring>
#include <string>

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

    const std::optional<std::string> chosen = platform::screen::CurrentScreen().ChooseFile(request);
    if (!chosen) return FALSE;
    if (chosen->size() + 1 > record->nMaxFile) return Fail(FNERR_BUFFERTOOSMALL);
    std::memcpy(record->lpstrFile, chosen->c_str(), chosen->size() + 1);

    const auto slash = chosen->find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = chosen->find_last_of('.');
    record->nFileOffset = WORD(std::min<std::size_t>(nameStart, 0xFFFF));
    record->nFileExtension =
        WORD(dot != std::string::npos && dot > nameStart ? std::min<std::size_t>(dot + 1, 0xFFFF) : 0);
    if (record->lpstrFileTitle != nullptr && record->nMaxFileTitle > 0) {
        const std::string title = chosen->substr(nameStart);
        // The title is a convenience: one that does not fit is left empty, not cut.
        if (title.size() < record->nMaxFileTitle) std::memcpy(record->lpstrFileTitle, title.c_str(), title.size() + 1);
        else record->lpstrFileTitle[0] = '\0';
    }
    return TRUE;
}

}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME record) { return RunFileDialog(record, false); }
BOOL GetSaveFileName(LPOPENFILENAME record) { return RunFileDialog(record, true); }
DWORD CommDlgExtendedError() { return lastDialogError; }
