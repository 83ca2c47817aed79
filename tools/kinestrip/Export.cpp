// kinestrip export: model folders and strips as one sheet and the resource
// or JSON a game engine reads them through.
#include <cstdio>
#include <string>
#include <vector>

#include "CommandSupport.h"
#include "UsageErrors.h"
#include "decoding/SizeText.h"
#include "export/EngineExport.h"
#include "res/Version.h"

namespace {

// Printed for --help and handed to UsageError for wrong usage. The ranges and defaults are plain
// text here, while the parser takes its limits from exports::kMaxFps and exports::kMaxPadding, so
// a changed limit has to be changed in both places.
constexpr const char* kExportText =
    "usage: kinestrip export --to godot4|godot3|aseprite SOURCE... OUT_DIR [--fps N]\n"
    "                        [--pack] [--padding N] [--opaque] [--key RRGGBB] [--name NAME]\n"
    "Writes the frames of every SOURCE into one PNG sheet, transparent where they\n"
    "show nothing, in OUT_DIR (made when missing), and beside it what the engine\n"
    "reads: a Godot 4 or Godot 3 SpriteFrames resource (NAME.tres) or Aseprite-style\n"
    "JSON in the array layout with frame tags (NAME.json). A SOURCE is a model\n"
    "folder, whose move.ks and jump.ks become the animations \"move\" (looping) and\n"
    "\"jump\" (played once), or a strip, which becomes one looping animation named\n"
    "after the file.\n"
    "  --fps N       frames a second, 1 to 1000 (10)\n"
    "  --pack        trim each frame to what shows, store identical frames once and\n"
    "                pack them tightly; without it, the frames lie whole in a grid\n"
    "  --padding N   transparent pixels between neighbouring frames, 0 to 256 (0)\n"
    "  --opaque      keep black; by default black pixels become transparent\n"
    "  --key RRGGBB  make this colour transparent instead of black\n"
    "  --name NAME   the base name of the files (the first SOURCE's name)\n"
    "Both files are replaced whole, or left as they were when a source is refused.\n";

}  // namespace

// Gathers the arguments into one ExportRequest, checks what can only be judged once all are read,
// and hands the request to ExportAnimations in a single call. Every usage error returns before
// that call, so status 2 means no export was begun.
int RunExport(std::span<const std::string> args, const CommandOutput& io) {
    // Looked for before any parsing, so help wins over mistakes elsewhere: "--fps 0 --help" prints
    // the usage and returns 0.
    if (AsksForHelp(args)) return Usage(io, true, kExportText);
    exports::ExportRequest request;
    request.meta = {"Velmora", res::VersionText()};
    std::vector<std::string> paths;
    bool targetGiven = false, keyGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An option that needs a value but stands last matches none of the value branches and ends
        // in the branch for unknown options, as a usage error. Otherwise the next argument is
        // taken as the value even if it begins with a dash.
        const bool hasValue = i + 1 < args.size();
        long number = 0;
        if (arg == "--to" && hasValue) {
            const std::string& target = args[++i];
            if (target == "godot4")
                request.target = exports::Target::Godot4;
            else if (target == "godot3")
                request.target = exports::Target::Godot3;
            else if (target == "aseprite")
                request.target = exports::Target::Aseprite;
            else {
                std::fprintf(io.err, "kinestrip: the target '%s' is none of godot4, godot3 and aseprite\n",
                             target.c_str());
                return kUsage;
            }
            targetGiven = true;
        } else if (arg == "--fps" && hasValue) {
            // The increment steps onto the value, so args[i] in the error below is the refused
            // text, and the loop goes on after it.
            if (!ParseBounded(args[++i], 1, exports::kMaxFps, number))
                return UsageError(io, NumberRange("--fps", args[i], 1, exports::kMaxFps), kExportText);
            request.fps = int(number);
        } else if (arg == "--padding" && hasValue) {
            if (!ParseBounded(args[++i], 0, exports::kMaxPadding, number))
                return UsageError(io, NumberRange("--padding", args[i], 0, long(exports::kMaxPadding)), kExportText);
            request.padding = std::uint32_t(number);
        } else if (arg == "--key" && hasValue) {
            const std::optional<exports::Colour> key = exports::ParseColour(args[++i]);
            if (!key) {
                std::fprintf(io.err, "kinestrip: the key '%s' is not a colour of six hexadecimal digits, RRGGBB\n",
                             args[i].c_str());
                return kUsage;
            }
            request.transparency.key = *key;
            // Remembered apart from the colour, so that the clash with --opaque is found after the
            // loop whichever of the two came first.
            keyGiven = true;
        } else if (arg == "--name" && hasValue) {
            request.name = args[++i];
            // The name becomes a base name inside OUT_DIR, so nothing that could lead to another
            // folder passes. An empty one is refused here because an empty request.name otherwise
            // means that --name was not given.
            if (request.name.empty() || request.name.find('/') != std::string::npos || request.name == "." ||
                request.name == "..") {
                std::fprintf(io.err, "kinestrip: the name '%s' is not a file name\n", request.name.c_str());
                return kUsage;
            }
        } else if (arg == "--pack") {
            request.kind = exports::SheetKind::Packed;
        } else if (arg == "--opaque") {
            // A lone "-" is not an option and falls through to the paths.
            request.transparency.opaque = true;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            return UsageError(
                io, UnknownOption(arg, {"--to", "--fps", "--pack", "--padding", "--opaque", "--key", "--name"}),
                kExportText);
        } else {
            // Options may stand between paths; only the order of the paths themselves counts.
            paths.push_back(arg);
        }
    }
    if (!targetGiven) return UsageError(io, "--to names the engine: godot4, godot3 or aseprite", kExportText);
    if (paths.size() < 2) return UsageError(io, "expects at least one SOURCE and OUT_DIR", kExportText);
    if (keyGiven && request.transparency.opaque) {
        std::fprintf(io.err, "kinestrip: --opaque keeps every colour; it takes no --key\n");
        return kUsage;
    }
    // The last path is the folder and must be taken off before the rest become the sources: "a b
    // out" gives the sources a and b and the folder out.
    request.folder = paths.back();
    paths.pop_back();
    request.sources = std::move(paths);

    const exports::ExportResult result = exports::ExportAnimations(request);
    // The error text alone tells failure from success; the files and counts are read only when it
    // is empty.
    if (!result.error.empty()) {
        std::fprintf(io.err, "kinestrip: %s\n", result.error.c_str());
        return kRefused;
    }
    // Frames counts what the animations show and pictures what the sheet holds, which can be fewer
    // with --pack, where identical frames are stored once.
    std::fprintf(io.out, "%s, %s: %zu animation%s, %zu frame%s (%zu stored) on %s\n", result.files[0].c_str(),
                 result.files[1].c_str(), result.animations, result.animations == 1 ? "" : "s", result.frames,
                 result.frames == 1 ? "" : "s", result.pictures,
                 decoding::SizeText(result.width, result.height).c_str());
    NoteLateSignal(io, result.files[1]);
    return kDone;
}
