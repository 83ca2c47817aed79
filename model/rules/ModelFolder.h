// A model folder holds exactly four files under fixed names, each a
// byte-for-byte copy of the file the user chose. A field left empty stands
// for the file of its fixed name already in the folder, wherever the model
// is looked at, played or made.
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

// One of the four files, in the order they are shown and described.
struct ModelField {
    const char* label;     // "Move frames"
    const char* unchosen;  // "The move frames are not chosen"
    const char* fixedName;
    std::string ModelSources::*path;
    bool strip;  // a kinestrip file, else a sound
};

inline constexpr std::array<ModelField, 4> kModelFields = {{
    {"Move frames", "The move frames are not chosen", "move.ks", &ModelSources::moveFrames, true},
    {"Jump frames", "The jump frames are not chosen", "jump.ks", &ModelSources::jumpFrames, true},
    {"Move sound", "The move sound is not chosen", "move.wav", &ModelSources::moveSound, false},
    {"Jump sound", "The jump sound is not chosen", "jump.wav", &ModelSources::jumpSound, false},
}};

// The names the four files get inside the folder, in the order they are
// made: the sounds first, the strips last.
inline constexpr std::array<const char*, 4> kModelFileNames = {kModelFields[3].fixedName, kModelFields[2].fixedName,
                                                               kModelFields[1].fixedName, kModelFields[0].fixedName};

struct ModelFileFailure {
    std::string destination;
    std::string reason;  // "already exists, kept unchanged", "source not found", ...
};

// The folder text as a folder: it gains a trailing separator when it has none.
std::string FolderPrefix(const std::string& folder);

// The file a field stands for: the field's path as typed, or, when it is
// empty, the file of its fixed name in the folder; none without a folder.
std::string ModelFileOf(const std::string& field, const std::string& folder, const char* fixedName);
// All four fields as the files they stand for.
ModelSources ModelFilesOf(const ModelSources& fields, const std::string& folder);

// Whether anything (a folder or not) stands at the folder's path.
bool FolderPathTaken(const std::string& folder);
// Creates the folder and the parents it lacks. Returns why it could not,
// or an empty text.
std::string CreateModelFolder(const std::string& folder);

// The fixed names of the files Make would put over files the folder
// already holds, in the order of kModelFields. An empty field, or one that
// names the folder's own file, replaces nothing.
std::vector<std::string> ModelFilesInTheWay(const std::string& folder, const ModelSources& fields);
// The folder's own name: "hero" for "/models/hero/".
std::string FolderName(const std::string& folder);
// "hero already holds move.ks and jump.ks": the folder by its own name.
std::string HeldFilesText(const std::string& folder, const std::vector<std::string>& names);

enum class ExistingModelFile {
    Keep,     // a file the folder holds stays as it is, and is named as not made
    Replace,  // replaced whole: the old file stays until the new one is complete
};

// Copies the chosen sources into the folder, in the order of
// kModelFileNames; copies that can be made are made even when others fail.
// An empty field copies nothing: the folder's own file stands, and is named
// as not made ("source not found") when there is none. Returns one entry per
// file not made. The folder is never created; an empty folder text is no
// folder ("folder not found" for all four), not the current one.
std::vector<ModelFileFailure> MakeModelFolder(const std::string& folder, const ModelSources& fields,
                                              ExistingModelFile existing = ExistingModelFile::Keep);
