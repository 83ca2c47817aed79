// Making a folder with the parents it lacks, in a way that can be undone:
// the folders made are named, so a run that fails can remove them again.
#pragma once

#include <string>
#include <vector>

namespace file {

// Makes path and every missing folder above it (mode 0777 less the umask).
// Returns 0 with the folders it made in made, outermost first (none when
// path was already a folder), or errno: ENOTDIR when something on the way
// is not a folder. On failure what it made is removed again.
int MakeFolders(const std::string& path, std::vector<std::string>& made);

// Removes the folders MakeFolders made, innermost first, each only if empty.
void RemoveMadeFolders(const std::vector<std::string>& made);

}  // namespace file
