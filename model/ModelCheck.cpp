#include "model/ModelCheck.h"

#include <array>

#include "kinestrip/StripFacts.h"
#include "sound/SoundFacts.h"

namespace {

struct Field {
    const char* label;     // "Move frames"
    const char* unchosen;  // "The move frames are not chosen"
    const std::string ModelSources::*path;
    bool strip;
};

constexpr std::array<Field, 4> kFields = {{
    {"Move frames", "The move frames are not chosen", &ModelSources::moveFrames, true},
    {"Jump frames", "The jump frames are not chosen", &ModelSources::jumpFrames, true},
    {"Move sound", "The move sound is not chosen", &ModelSources::moveSound, false},
    {"Jump sound", "The jump sound is not chosen", &ModelSources::jumpSound, false},
}};

std::string StripLine(const StripFacts& facts) { return facts.Usable() ? facts.Summary() : "It is " + facts.problem; }

std::string SoundLine(const SoundFacts& facts) { return facts.Playable() ? facts.Summary() : "It is " + facts.problem; }

std::string SizeText(const StripFacts& facts) { return std::to_string(facts.width) + " x " + std::to_string(facts.height); }

}  // namespace

std::vector<std::string> CheckModelSources(const ModelSources& sources) {
    std::vector<std::string> failures;
    for (const Field& field : kFields) {
        const std::string& path = sources.*field.path;
        if (path.empty()) {
            failures.emplace_back(field.unchosen);
            continue;
        }
        const std::string problem = field.strip ? StripFactsOf(path).problem : SoundFactsOf(path).problem;
        if (!problem.empty()) failures.push_back(std::string(field.label) + ": " + path + " is " + problem);
    }
    return failures;
}

std::string DescribeModel(const ModelSources& sources) {
    std::string text;
    StripFacts strips[2];
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const Field& field = kFields[i];
        const std::string& path = sources.*field.path;
        if (!text.empty()) text += "\n";
        text += std::string(field.label) + ": ";
        if (path.empty()) {
            text += "not chosen";
            continue;
        }
        text += path + "\n    ";
        if (field.strip) {
            strips[i] = StripFactsOf(path);
            text += StripLine(strips[i]);
        } else {
            text += SoundLine(SoundFactsOf(path));
        }
    }
    const StripFacts& move = strips[0];
    const StripFacts& jump = strips[1];
    text += "\n\n";
    if (!move.Usable() || !jump.Usable() || sources.moveFrames.empty() || sources.jumpFrames.empty())
        text += "Whether the move and jump frames share one size shows once both can be used.";
    else if (move.SameSize(jump))
        text += "The move and jump frames share one size, " + SizeText(move) + ".";
    else
        text += "The move and jump frames differ in size: " + SizeText(move) + " and " + SizeText(jump) + ".";
    return text;
}
