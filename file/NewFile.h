// Creating a file whole or not at all: a reader never sees it half written,
// under its name or under any other, and an interrupted writer leaves
// nothing under the name.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

#include "file/PosixFile.h"

namespace file {

// What the file system and the process offer. Tests turn features off to run
// each fallback as it runs where the real lack is (FAT has neither unnamed
// files nor hard links, many network file systems lack unnamed files). A
// missing feature fails where the real lack would show, after the work
// before it was done.
struct FileSystemFeatures {
    // O_TMPFILE: the file is made under no name (else EOPNOTSUPP)...
    bool unnamedFiles = true;
    // ...and linked into place from its descriptor, which needs /proc or the
    // right to search any folder (else it is written again by name).
    bool namingUnnamed = true;
    // link(): a hidden named file is linked into place (else EPERM, as FAT
    // says, and the name is created exclusively and written into).
    bool hardLinks = true;
};

enum class ExistingFile {
    Keep,     // a taken name fails with EEXIST, also when it is taken meanwhile
    Replace,  // the old file stays as it was until one rename puts the new one in place
};

// Writes the new file's content through the descriptor; returns 0 or errno.
// It may be called again on a fresh descriptor when a route fails after it.
using FillNewFile = std::function<int(int descriptor)>;

// Creates `path` with `mode` (less the umask) holding what `fill` writes.
// The name is checked first, so a taken name (even by a dangling link)
// costs no writing with Keep. Returns 0, or errno: ENOENT or ENOTDIR when
// the folder is missing, EEXIST for a taken name with Keep, or what `fill`
// or the file system failed with. On failure nothing new is left behind.
int WriteNewFile(const std::string& path, mode_t mode, ExistingFile existing, const FillNewFile& fill,
                 const FileSystemFeatures& features = {});

// A folder opened once to write many new files in it (WriteNewFileIn), so
// that it is looked up once, not once a file. Not open on failure, with
// errno in error: ENOENT or ENOTDIR when there is no such folder.
PosixFile OpenFolderForNewFiles(const std::string& folder, int& error);

// WriteNewFile for the bare name `name` in a folder from
// OpenFolderForNewFiles, with the same guarantees. The name is not looked up
// first: a taken one is refused when the whole file is given it (EEXIST with
// Keep), after `fill` was called for nothing.
int WriteNewFileIn(const PosixFile& folder, const std::string& name, mode_t mode, ExistingFile existing,
                   const FillNewFile& fill, const FileSystemFeatures& features = {});

// A hidden file beside `name` in `folder` (".NAME.XXXXXXXX.part"), created
// exclusively for writing, its name in scratchName; -1 with errno.
int CreateHiddenScratch(int folder, const std::string& name, mode_t mode, std::string& scratchName);

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

}  // namespace file
