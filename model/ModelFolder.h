// A model folder holds exactly four files under fixed names, each a
// byte-for-byte copy of the file the user chose.
#pragma once

#include <array>
#include <string>
#include <vector>

struct ModelSources {
    std::string jumpSound;
    std::string moveSound;
    std::string jumpFrames;
    std::string moveFrames;
};

struct ModelFileFailure {
    std::string destination;
    std::string reason;  // "already exists, kept unchanged", "source not found", ...
};

// The names the four files get inside the folder, in the order they are made.
inline constexpr std::array<const char*, 4> kModelFileNames = {"jump.wav", "move.wav", "jump.ks", "move.ks"};

// The folder text as a folder: it gains a trailing separator when it has none.
std::string FolderPrefix(const std::string& folder);

// Whether anything (a folder or not) stands at the folder's path.
bool FolderPathTaken(const std::string& folder);
// Creates the folder and the parents it lacks. Returns why it could not,
// or an empty text.
std::string CreateModelFolder(const std::string& folder);

// Copies the four sources into the folder, in order, never replacing a
// file; copies that can be made are made even when others fail. Returns
// one entry per file not made. The folder is never created; an empty folder
// text is no folder ("folder not found" for all four), not the current one.
std::vector<ModelFileFailure> MakeModelFolder(const std::string& folder, const ModelSources& sources);
