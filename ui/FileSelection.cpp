#include "ui/FileSelection.h"

#include <cstring>
#include <filesystem>

#include "platform/commdlg/commdlg.h"
#include "ui/Settings.h"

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

// The folder a dialog opens in, kept under a key of the program's settings.
class KeptFolder {
public:
    explicit KeptFolder(const char* key) : m_key(key) {
        if (m_key) m_folder = ui::ProgramSettings().Text(m_key, "");
    }
    LPCSTR Initial() const { return m_folder.empty() ? nullptr : m_folder.c_str(); }
    // Saved as the chooser closes, not only when the program ends.
    void KeepFolderOf(const std::string& chosen) const {
        if (!m_key) return;
        ui::Settings& settings = ui::ProgramSettings();
        settings.Set(m_key, std::filesystem::path(chosen).parent_path().string());
        settings.Save();
    }

private:
    const char* m_key;
    std::string m_folder;
};

}  // namespace

std::vector<std::string> SelectFiles(std::initializer_list<const char*> filterStrings, const char* folderKey) {
    std::vector<char> names(kManyPathsBuffer);
    FileDialogRecord dialog(filterStrings, names.data(), kManyPathsBuffer);
    dialog.record.Flags |= OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    const KeptFolder kept(folderKey);
    dialog.record.lpstrInitialDir = kept.Initial();
    std::vector<std::string> paths;
    if (!GetOpenFileName(&dialog.record)) return paths;
    // One file: its path. Several: the folder, then each name, each ended by
    // a zero, the list by an empty name.
    const std::string first = names.data();
    const char* next = names.data() + first.size() + 1;
    if (*next == '\0') {
        kept.KeepFolderOf(first);
        return {first};
    }
    const std::string folder = first.back() == '/' ? first : first + "/";
    for (; *next != '\0'; next += std::strlen(next) + 1) paths.push_back(folder + next);
    kept.KeepFolderOf(paths.front());
    return paths;
}

std::optional<std::string> SelectFile(FileDialogKind kind, std::initializer_list<const char*> filterStrings,
                                      const char* folderKey) {
    char fileName[kPathBuffer] = {};
    FileDialogRecord file(filterStrings, fileName, kPathBuffer);
    OPENFILENAME& record = file.record;
    const KeptFolder kept(folderKey);
    record.lpstrInitialDir = kept.Initial();
    const BOOL chosen = kind == FileDialogKind::Save ? GetSaveFileName(&record) : GetOpenFileName(&record);
    if (!chosen) return std::nullopt;
    kept.KeepFolderOf(fileName);
    return std::string(fileName);
}

bool SelectFileInto(CDialog& dialog, CEdit& target, FileDialogKind kind,
                    std::initializer_list<const char*> filterStrings, const char* folderKey) {
    const std::optional<std::string> chosen = SelectFile(kind, filterStrings, folderKey);
    if (!chosen) return false;
    target.SetWindowText(chosen->c_str());
    dialog.UpdateData(TRUE);
    return true;
}
