/*
 * Judges the four files chosen for a model and puts the findings into words. One table ties a
 * field's labels to its member of ModelSources and to the kind of check it needs.
 * CheckModelSources walks that table and collects what stands in the way; DescribeModel borrows
 * its labels for a text that covers usable files too and ends by comparing the sizes of the two
 * strips.
 */
#include "model/ModelCheck.h"

#include <array>
#include <optional>

#include "kinestrip/StripFacts.h"
#include "sound/SoundFacts.h"
#include "decoding/SizeText.h"

using kinestrip::StripFacts;
using kinestrip::StripFactsOf;

namespace {

// A row of the table below: path points to a member, so one loop reads any of the four fields
// through sources.*field.path, and strip picks StripFactsOf over SoundFactsOf.
struct Field {
    const char* label;     // "Move frames"
    const char* unchosen;  // "The move frames are not chosen"
    const std::string ModelSources::*path;
    bool strip;
};

// DescribeModel takes these rows by number, 0 and 1 as strips, 2 and 3 as sounds, so a new order
// here must be carried over there.
constexpr std::array<Field, 4> kFields = {{
    {"Move frames", "The move frames are not chosen", &ModelSources::moveFrames, true},
    {"Jump frames", "The jump frames are not chosen", &ModelSources::jumpFrames, true},
    {"Move sound", "The move sound is not chosen", &ModelSources::moveSound, false},
    {"Jump sound", "The jump sound is not chosen", &ModelSources::jumpSound, false},
}};

std::string StripLine(const StripFacts& facts) { return facts.Usable() ? facts.Summary() : "It is " + facts.problem; }

std::string SoundLine(const SoundFacts& facts) { return facts.Playable() ? facts.Summary() : "It is " + facts.problem; }

std::string SizeText(const StripFacts& facts) { return decoding::SizeText(facts.width, facts.height); }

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
    // An unchosen strip leaves its optional empty, which the size sentence at the end tests for.
    std::optional<StripFacts> move, jump;  // of the strips that are chosen
    auto entry = [](const char* label, const std::string& path, const std::string& what) {
        return std::string(label) + ": " + (path.empty() ? "not chosen" : path + "\n    " + what);
    };
    auto stripEntry = [&](const char* label, const std::string& path, std::optional<StripFacts>& facts) {
        if (!path.empty()) facts = StripFactsOf(path);
        return entry(label, path, facts ? StripLine(*facts) : "");
    };
    auto soundEntry = [&](const char* label, const std::string& path) {
        return entry(label, path, path.empty() ? "" : SoundLine(SoundFactsOf(path)));
    };
    std::string text = stripEntry(kFields[0].label, sources.moveFrames, move) + "\n" +
                       stripEntry(kFields[1].label, sources.jumpFrames, jump) + "\n" +
                       soundEntry(kFields[2].label, sources.moveSound) + "\n" +
                       soundEntry(kFields[3].label, sources.jumpSound) + "\n\n";
    // The tests for an empty optional come first because the later ones dereference both.
    if (!move || !jump || !move->Usable() || !jump->Usable())
        text += "Whether the move and jump frames share one size shows once both can be used.";
    else if (move->SameSize(*jump))
        text += "The move and jump frames share one size, " + SizeText(*move) + ".";
    else
        text += "The move and jump frames differ in size: " + SizeText(*move) + " and " + SizeText(*jump) + ".";
    return text;
}
