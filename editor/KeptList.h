// The editor's list as it is kept between runs: its entries, the selection,
// the caret and the output path, in a small text file in the program's state
// folder (ui::StateFolder()), written whole when an editor closes and read
// when the next one opens. A file that cannot be read or parsed is set
// aside and the editor starts empty.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/EditorList.h"

struct KeptList {
    std::vector<EditorEntry> entries;
    EditorSelection selection;
    std::string output;
};

// The file's text: a first line naming the format, then one line a value,
// "output", "caret", and "entry" for each entry in order (whether it is
// selected, its strip frame or "-", its path). Tabs, line breaks and
// backslashes in a path are written as \t, \n and \\.
std::string KeptListText(const KeptList& kept);
// Nullopt, with the line that is wrong in error, for a text that is not one.
std::optional<KeptList> ParseKeptList(const std::string& text, std::string& error);

// Where the list is kept: ui::StateFolder()/editor-list, or the path a test
// gave; empty when nothing is kept.
std::string KeptListPath();
// Keeps the list at path from now on (empty: nowhere), for a test.
void KeepEditorListIn(std::string path);

// The kept list, its entries whose files are gone marked as missing;
// nullopt when none is kept or it had to be set aside.
std::optional<KeptList> ReadKeptList();
// Writes it whole; a failure is said on stderr once and is never fatal.
void WriteKeptList(const KeptList& kept);
