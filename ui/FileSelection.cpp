#include "ui/FileSelection.h"

#include <cstring>

#include "platform/commdlg/commdlg.h"

namespace {

// Room for any path the system can name, so that a chosen path is never cut.
constexpr DWORD kPathBuffer = 4096;
constexpr std::size_t kFilterBuffer = 256;
constexpr DWORD kTitleBuffer = 256;

}  // namespace

bool SelectFileInto(CDialog& dialog, CEdit& target, FileDialogKind kind,
                    std::initializer_list<const char*> filterStrings) {
    // Each string with its zero, then one more zero; the rest stays zero.
    char filter[kFilterBuffer] = {};
    std::size_t used = 0;
    for (const char* text : filterStrings) {
        const std::size_t length = std::strlen(text);
        if (used + length + 2 > sizeof filter) break;
        std::memcpy(filter + used, text, length);
        used += length + 1;
    }

    char fileName[kPathBuffer] = {};
    char fileTitle[kTitleBuffer] = {};
    OPENFILENAME record{};
    record.lStructSize = OPENFILENAME_SIZE_VERSION_400;
    record.hwndOwner = nullptr;
    record.lpstrFilter = filter;
    record.nFilterIndex = 1;
    record.lpstrFile = fileName;
    record.nMaxFile = kPathBuffer;
    record.lpstrFileTitle = fileTitle;
    record.nMaxFileTitle = kTitleBuffer;
    record.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

    const BOOL chosen = kind == FileDialogKind::Save ? GetSaveFileName(&record) : GetOpenFileName(&record);
    if (!chosen) return false;
    target.SetWindowText(fileName);
    dialog.UpdateData(TRUE);
    return true;
}
