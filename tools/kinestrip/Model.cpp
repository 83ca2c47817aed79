// kinestrip model: a model folder checked and made as the model dialog
// checks and makes it, through the same rules and with the same words.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CommandSupport.h"
#include "UsageErrors.h"
#include "model/rules/ModelCheck.h"
#include "model/rules/ModelFolder.h"

namespace {

constexpr const char* kModelText =
    "usage: kinestrip model check [DIR] [--move A.ks] [--jump B.ks] [--move-sound C.wav]\n"
    "                             [--jump-sound D.wav] [--json]\n"
    "       kinestrip model make DIR [--move A.ks] [--jump B.ks] [--move-sound C.wav]\n"
    "                            [--jump-sound D.wav] [--replace]\n"
    "A model folder holds four files under fixed names: move.ks, jump.ks, move.wav\n"
    "and jump.wav. A file not given is the folder's own file of that name.\n"
    "check describes the four files and exits 0 when they make a model, 1 with\n"
    "every reason they do not; with --json the same as one JSON object.\n"
    "make checks them first and copies nothing unless all four can be used; it\n"
    "makes DIR and its parents when missing, then copies each file given into it.\n"
    "A file the folder already holds is kept, and named as not made, unless\n"
    "--replace is given: then it is replaced whole, and stays as it was when its\n"
    "copy fails.\n";

// What ParseModelArguments fills in. folder may stay empty for check, but not for make.
struct ModelArguments {
    std::string folder;
    ModelSources fields;
    bool json = false;
    bool replace = false;
};

// The option's field, or null for an option that names none.
std::string* FieldOf(ModelSources& fields, const std::string& option) {
    // The pointer leads into the caller's fields, so the parser stores the file's path straight
    // through it.
    if (option == "--move") return &fields.moveFrames;
    if (option == "--jump") return &fields.jumpFrames;
    if (option == "--move-sound") return &fields.moveSound;
    if (option == "--jump-sound") return &fields.jumpSound;
    return nullptr;
}

// Reads the arguments after check or make; says what is wrong with them,
// or nothing.
std::string ParseModelArguments(std::span<const std::string> args, bool make, ModelArguments& parsed) {
    // Tells an empty argument from none: after an empty folder name, a second one is still
    // refused.
    bool folderGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (std::string* field = FieldOf(parsed.fields, arg)) {
            // The next argument is taken as the file whatever it looks like, so --move --json
            // makes --json the file. An option given twice keeps its last file.
            if (i + 1 == args.size()) return arg + " needs a file";
            *field = args[++i];
        } else if (arg == "--json" && !make) {
            // The test of make in this condition and the next sends the other command's option on
            // to the dash case, which names it as unknown and offers the options that do apply.
            parsed.json = true;
        } else if (arg == "--replace" && make) {
            parsed.replace = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone dash is too short for this case and is taken as the folder's name.
            return make ? UnknownOption(arg, {"--move", "--jump", "--move-sound", "--jump-sound", "--replace"})
                        : UnknownOption(arg, {"--move", "--jump", "--move-sound", "--jump-sound", "--json"});
        } else if (folderGiven) {
            return "expects one model folder, not " + parsed.folder + " and " + arg;
        } else {
            parsed.folder = arg;
            folderGiven = true;
        }
    }
    // Also catches a folder given as an empty string. check has no such test and goes on with an
    // empty folder.
    if (make && parsed.folder.empty()) return "make expects the model folder DIR";
    return {};
}

void PrintFailures(const CommandOutput& io, const std::vector<std::string>& failures) {
    std::fputs("kinestrip: cannot make the model:\n", io.err);
    for (const std::string& failure : failures) std::fprintf(io.err, "  %s\n", failure.c_str());
}

// A text, or null for none.
nlohmann::ordered_json TextOrNull(const std::string& text) {
    // A json value built from nothing is null, which lets a script tell no text from a text.
    return text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text);
}

// The first five members are written for every file, with null for a path or problem there is none
// of. Measures follow only for a file that has a path and no problem, so a script must expect them
// to be absent.
nlohmann::ordered_json FileJson(const ModelFileFacts& file) {
    nlohmann::ordered_json json = {{"field", file.field->label},
                                   {"name", file.field->fixedName},
                                   {"path", TextOrNull(file.path)},
                                   {"chosen", file.chosen},
                                   {"problem", TextOrNull(file.problem)}};
    if (file.path.empty() || !file.problem.empty()) return json;
    if (file.field->strip) {
        json["frames"] = file.strip.frames;
        json["width"] = file.strip.width;
        json["height"] = file.strip.height;
    } else {
        // The frames are turned into a double first, so the quotient keeps its fraction: 11025
        // frames at 22050 are 0.5 seconds. A rate of 0 gives 0.0 instead of a division by it.
        json["seconds"] = file.sound.rate > 0 ? double(file.sound.frames) / file.sound.rate : 0.0;
        json["rate"] = file.sound.rate;
        json["channels"] = file.sound.channels;
    }
    return json;
}

// The list of failures decides the exit status in both forms, so it is the same with and without
// --json. As JSON the reasons are part of the object on standard output; in words they go to the
// error stream, after the description.
int RunCheck(const ModelArguments& args, const CommandOutput& io) {
    const ModelExamination model = ExamineModel(args.fields, args.folder);
    const std::vector<std::string> failures = ModelFailures(model);
    if (args.json) {
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        for (const ModelFileFacts& file : model.files) files.push_back(FileJson(file));
        // sameSize has three outcomes: true, false, or null when the examination left it unset.
        const nlohmann::ordered_json report = {
            {"folder", TextOrNull(args.folder)},
            {"model", failures.empty()},
            {"files", std::move(files)},
            {"sameSize", model.sameSize ? nlohmann::ordered_json(*model.sameSize) : nlohmann::ordered_json()},
            {"failures", failures},
            {"description", DescribeModel(model)}};
        // Paths need not be UTF-8, and dump throws on such bytes by default; with replace they are
        // written as replacement characters.
        std::fprintf(io.out, "%s\n", report.dump(1, '\t', false, nlohmann::json::error_handler_t::replace).c_str());
        return failures.empty() ? kDone : kRefused;
    }
    std::fprintf(io.out, "%s\n", DescribeModel(model).c_str());
    if (failures.empty()) return kDone;
    PrintFailures(io, failures);
    return kRefused;
}

int RunMakeModel(const ModelArguments& args, const CommandOutput& io) {
    // Nothing is copied unless all four can go into a model.
    if (const std::vector<std::string> failures = CheckModelSources(args.fields, args.folder); !failures.empty()) {
        PrintFailures(io, failures);
        return kRefused;
    }
    // The folder is created only when nothing has its path yet. A failure here ends the command
    // before any file is copied.
    if (!FolderPathTaken(args.folder)) {
        if (const std::string why = CreateModelFolder(args.folder); !why.empty()) {
            std::fprintf(io.err, "kinestrip: cannot create the model folder %s: %s\n", args.folder.c_str(),
                         why.c_str());
            return kRefused;
        }
    }
    // Asked before the copying: afterwards the files just copied would be in the folder too, and
    // could not be told from those it held already.
    const std::vector<std::string> held = ModelFilesInTheWay(args.folder, args.fields);
    const std::vector<ModelFileFailure> failures =
        MakeModelFolder(args.folder, args.fields, args.replace ? ExistingModelFile::Replace : ExistingModelFile::Keep);
    if (!failures.empty()) {
        std::vector<std::string> lines;
        for (const ModelFileFailure& failure : failures) lines.push_back(failure.destination + ": " + failure.reason);
        PrintFailures(io, lines);
        // The hint is for a run that kept files already there; with --replace given, it would
        // offer what was just tried.
        if (!held.empty() && !args.replace)
            std::fprintf(io.err, "%s; --replace replaces %s with the files given\n",
                         HeldFilesText(args.folder, held).c_str(), held.size() == 1 ? "it" : "them");
        return kRefused;
    }
    std::fprintf(io.out, "made the model %s\n", args.folder.c_str());
    return kDone;
}

}  // namespace

int RunModel(std::span<const std::string> args, const CommandOutput& io) {
    // Help comes before the other checks, so it is answered even where the rest of the arguments
    // would be refused.
    if (AsksForHelp(args)) return Usage(io, true, kModelText);
    // Must come before the first word is looked at, since args[0] of an empty span is undefined.
    if (args.empty()) return UsageError(io, "model expects check or make", kModelText);
    if (args[0] != "check" && args[0] != "make") {
        const std::string nearest = NearestOf(args[0], {"check", "make"});
        return UsageError(io,
                          "model expects check or make, not " + args[0] +
                              (nearest.empty() ? "" : "; did you mean " + nearest + "?"),
                          kModelText);
    }
    const bool make = args[0] == "make";
    ModelArguments parsed;
    // The word check or make is dropped here, and make tells the parser which of --json and
    // --replace to accept. An empty text means that the arguments are fine.
    if (const std::string wrong = ParseModelArguments(args.subspan(1), make, parsed); !wrong.empty())
        return UsageError(io, wrong, kModelText);
    return make ? RunMakeModel(parsed, io) : RunCheck(parsed, io);
}
