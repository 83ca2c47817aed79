/*
 * Examines the four files a model would be made from and puts the findings into words.
 * ExamineModel gathers the facts once into a ModelExamination; ModelFailures and DescribeModel
 * then only read it, so several texts can come from one look at the files. The overloads that take
 * fields and a folder do both steps.
 */
#include "model/rules/ModelCheck.h"

#include "decoding/SizeText.h"

using kinestrip::StripFacts;
using kinestrip::StripFactsOf;

namespace {

std::string WhatItIs(const ModelFileFacts& file) {
    // Must be tested first: a file with a problem may have no facts to sum up.
    if (!file.problem.empty()) return "It is " + file.problem;
    return file.field->strip ? file.strip.Summary() : file.sound.Summary();
}

}  // namespace

bool ModelExamination::Usable() const {
    // An entry without a path has an empty problem as well, so testing the problem alone would let
    // it pass.
    for (const ModelFileFacts& file : files)
        if (file.path.empty() || !file.problem.empty()) return false;
    return true;
}

std::string StripSizeText(const StripFacts& facts) { return decoding::SizeText(facts.width, facts.height); }

ModelExamination ExamineModel(const ModelSources& fields, const std::string& folder) {
    ModelExamination model;
    for (std::size_t i = 0; i < kModelFields.size(); ++i) {
        const ModelField& field = kModelFields[i];
        ModelFileFacts& file = model.files[i];
        file.field = &field;
        // Records whether the field itself held text, before the folder's file can stand in for
        // it.
        file.chosen = !(fields.*field.path).empty();
        file.path = ModelFileOf(fields.*field.path, folder, field.fixedName);
        if (file.path.empty()) continue;
        if (field.strip) {
            file.strip = StripFactsOf(file.path);
            file.problem = file.strip.problem;
        } else {
            file.sound = SoundFactsOf(file.path);
            file.problem = file.sound.problem;
        }
    }
    // Entries 0 and 1 are the move and jump strips, by the order of kModelFields.
    const ModelFileFacts& move = model.files[0];
    const ModelFileFacts& jump = model.files[1];
    // Sizes are compared only when both strips could be read; otherwise sameSize stays unset,
    // which differs from false.
    if (!move.path.empty() && !jump.path.empty() && move.problem.empty() && jump.problem.empty())
        model.sameSize = move.strip.SameSize(jump.strip);
    return model;
}

std::vector<std::string> ModelFailures(const ModelExamination& model) {
    std::vector<std::string> failures;
    for (const ModelFileFacts& file : model.files) {
        if (file.path.empty())
            failures.emplace_back(file.field->unchosen);
        else if (!file.chosen && file.problem == "missing")
            failures.push_back(std::string(file.field->unchosen) + " and the model folder holds no " +
                               file.field->fixedName);
        else if (!file.problem.empty())
            failures.push_back(std::string(file.field->label) + ": " + file.path + " is " + file.problem);
    }
    return failures;
}

std::vector<std::string> CheckModelSources(const ModelSources& fields, const std::string& folder) {
    return ModelFailures(ExamineModel(fields, folder));
}

std::string DescribeModel(const ModelExamination& model) {
    std::string text;
    for (const ModelFileFacts& file : model.files) {
        text += std::string(file.field->label) + ": ";
        if (file.path.empty())
            text += "not chosen";
        else
            text += file.path + (file.chosen ? "" : " (the model folder's own)") + "\n    " + WhatItIs(file);
        text += "\n";
    }
    text += "\n";
    const StripFacts& move = model.files[0].strip;
    const StripFacts& jump = model.files[1].strip;
    // This tests whether an answer exists, not what it is; the next branch reads the value.
    if (!model.sameSize)
        text += "Whether the move and jump frames share one size shows once both can be used.";
    else if (*model.sameSize)
        text += "The move and jump frames share one size, " + StripSizeText(move) + ".";
    else
        text += "The move and jump frames differ in size: " + StripSizeText(move) + " and " + StripSizeText(jump) + ".";
    return text;
}

std::string DescribeModel(const ModelSources& fields, const std::string& folder) {
    return DescribeModel(ExamineModel(fields, folder));
}
