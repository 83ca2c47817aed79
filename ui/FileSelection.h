// Choosing a file into an edit, the one way every dialog of the program
// does it: the platform's file dialog with no owner, the filter's first
// pair preselected, and on success the full path replacing the edit's text.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/mfc.h"

enum class FileDialogKind { Open, Save };

// filterStrings are (description, pattern) pairs in order. Returns whether a
// file was chosen; a cancelled or failed dialog changes nothing. With a
// folderKey, the dialog opens in the folder kept under that key in the
// program's settings, and the folder of what is chosen is kept there.
bool SelectFileInto(CDialog& dialog, CEdit& target, FileDialogKind kind,
                    std::initializer_list<const char*> filterStrings, const char* folderKey = nullptr);

// The dialog of that kind, set as SelectFileInto sets it: the full path
// chosen; none when it was cancelled or failed.
std::optional<std::string> SelectFile(FileDialogKind kind, std::initializer_list<const char*> filterStrings,
                                      const char* folderKey = nullptr);

// The open dialog, set as SelectFileInto sets it, where several files may
// be chosen at once: the full path of each, in the order the dialog gave
// them; none when it was cancelled or failed.
std::vector<std::string> SelectFiles(std::initializer_list<const char*> filterStrings, const char* folderKey = nullptr);
