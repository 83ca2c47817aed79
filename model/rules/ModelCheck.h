// The four files of a model looked at before anything is made of them: what
// each one is, and what stands in the way of making the model. Each field
// is taken as the file it stands for (ModelFilesOf).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kinestrip/StripFacts.h"
#include "model/rules/ModelFolder.h"
#include "model/rules/SoundFacts.h"

// One file of the model as it was found.
struct ModelFileFacts {
    const ModelField* field = nullptr;
    std::string path;     // the file the field stands for; empty when there is none
    bool chosen = false;  // named by its field, not taken from the folder
    // Empty when the file can go into a model; otherwise why not, worded to
    // follow "is".
    std::string problem;
    kinestrip::StripFacts strip;  // for the two strips
    SoundFacts sound;             // for the two sounds
};

struct ModelExamination {
    std::array<ModelFileFacts, 4> files;  // in the order of kModelFields
    // Whether the two strips share one size; unknown until both can be used.
    std::optional<bool> sameSize;

    bool Usable() const;
};

// Looks at each file once, reading its header only.
ModelExamination ExamineModel(const ModelSources& fields, const std::string& folder);

// One line per file that cannot go into a model, in the order the files are
// shown: a file there is none of by its field ("The move sound is not
// chosen", or "... and the model folder holds no move.wav"), a bad file by
// its path and why ("Move frames: notes.txt is not a kinestrip file").
// Empty when all four can be used.
std::vector<std::string> ModelFailures(const ModelExamination& model);
std::vector<std::string> CheckModelSources(const ModelSources& fields, const std::string& folder = {});

// For each file its path and what it is (frames and size, or length, rate
// and channels) or what is wrong with it, and whether the two strips share
// one size.
std::string DescribeModel(const ModelExamination& model);
std::string DescribeModel(const ModelSources& fields, const std::string& folder = {});

// "64 × 48": the strips' shared size as Description says it.
std::string StripSizeText(const kinestrip::StripFacts& facts);
