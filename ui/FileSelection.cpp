#include "ui/FileSelection.h"

#include <cstring>

#include "platform/commdlg/commdlg.h"

namespace {

// Room for any path the system can name, so that a chosen path is never cut.
constexpr DWORD kPathBuffer = 4096;
constexpr std::size_t kFilterBuffer = 256;
constexpr DWORD kTitleBuffer = 256;

// Room for the names of a few thousand files chosen at once.
constexpr DWORD kManyPathsBuffer = DWORD{1} << 20;

struct FileDialogRecord {
    char filter[kFilterBuffer] = {};
    char fileTitle[kTitleBuffer] = {};
    OPENFILENAME record{};

    // The settings every file dialog of the program shares; the names go to fileNames.
    FileDialogRecord(std::initializer_list<const char*> filterStrings, char* fileNames, DWORD size) {
        // Each string with its zero, then one more zero; the rest stays zero.
        std::size_t used = 0;
        for (const char* text : filterStrings) {
            const std::size_t length = std::strlen(text);
            if (used + length + 2 > sizeof filter) break;
            std::memcpy(filter + used, text, length);
            used += length + 1;
        }
        record.lStructSize = OPENFILENAME_SIZE_VERSION_400;
        record.hwndOwner = nullptr;
        record.lpstrFilter = filter;
        record.nFilterIndex = 1;
        record.lpstrFile = fileNames;
        record.nMaxFile = size;
        record.lpstrFileTitle = fileTitle;
        record.nMaxFileTitle = kTitleBuffer;
        record.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    }
};

}  // namespace

std::vector<std::string> SelectFiles(std::initializer_list<const char*> filterStrings) {
    std::vector<char> names(kManyPathsBuffer);
    FileDialogRecord dialog(filterStrings, names.data(), kManyPathsBuffer);
    dialog.record.Flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    std::vector<std::string> paths;
    if (!GetOpenFileName(&dialog.record)) return paths;
    // One file: its path. Several: the folder, then each name, each ended by
    // a zero, the list by an empty name.
    const std::string first = names.data();
    const char* next = names.data() + first.size() + 1;
    if (*next == '\0') return {first};
    const std::string folder = first.back() == '/' ? first : first + "/";
    for (; *next != '\0'; next += std::strlen(next) + 1) paths.push_back(folder + next);
    return paths;
}

std::optional<std::string> SelectFile(FileDialogKind kind, std::initializer_list<const char*> filterStrings) {
    char fileName[kPathBuffer] = {};
    FileDialogRecord file(filterStrings, fileName, kPathBuffer);
    OPENFILENAME& record = file.record;
    const BOOL chosen = kind == FileDialogKind::Save ? GetSaveFileName(&record) : GetOpenFileName(&record);
    if (!chosen) return std::nullopt;
    return std::string(fileName);
}

bool SelectFileInto(CDialog& dialog, CEdit& target, FileDialogKind kind,
                    std::initializer_list<const char*> filterStrings) {
    const std::optional<std::string> chosen = SelectFile(kind, filterStrings);
    if (!chosen) return false;
    target.SetWindowText(chosen->c_str());
    dialog.UpdateData(TRUE);
    return true;
}
