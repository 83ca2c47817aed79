/*
 * Picks the command named by the first argument and hands it the remaining arguments with the
 * output streams; what the command returns becomes the exit status. Help and version are answered
 * before any command runs. A name that matches nothing falls out of the try block to the
 * suggestion at the end, and running out of memory inside a command ends in status 1.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "Commands.h"
#include "UsageErrors.h"
#include "file/StopOnSignal.h"
#include "res/Version.h"

namespace {

// Printed for help, for a missing command and after an unknown one. The statuses in its last line
// must stay in step with the numbers main returns and with those of the commands.
constexpr const char* kUsageText =
    "usage: kinestrip make OUT.ks PICTURE|FOLDER...\n"
    "                                             append one frame per bitmap or PNG\n"
    "       kinestrip make OUT.ks --sheet SHEET.png (--frame WxH [--count N] | --data SHEET.json)\n"
    "                                             append the frames of a sprite sheet\n"
    "       kinestrip info [--json] FILE.ks       list the frames of a kinestrip file\n"
    "       kinestrip extract [--png] FILE.ks DIR write every frame back as a bitmap or PNG\n"
    "       kinestrip repair FILE.ks              cut off what a stopped make left\n"
    "       kinestrip thumbnail [-s SIZE] FILE.ks OUT.png\n"
    "                                             the first frame, scaled to fit SIZE\n"
    "       kinestrip sheet FILE.ks OUT.png [--columns N | --pack] [--data OUT.json]\n"
    "                                             every frame in one PNG, and its JSON\n"
    "       kinestrip animation FILE.ks OUT.gif|.webp|.png [options]\n"
    "                                             an animated GIF, WebP or APNG to share\n"
    "       kinestrip export --to godot4|godot3|aseprite SOURCE... OUT_DIR [--pack]\n"
    "                                             a sheet and what an engine reads of it\n"
    "       kinestrip model check [DIR] [--move A.ks --jump B.ks --move-sound C.wav\n"
    "                             --jump-sound D.wav] [--json]\n"
    "                                             whether four files make a model\n"
    "       kinestrip model make DIR [--move A.ks ...] [--replace]\n"
    "                                             copy them into a model folder\n"
    "       kinestrip COMMAND --help              more about one command\n"
    "       kinestrip --version                   print the version\n"
    "\n"
    "A kinestrip file is a run of raw 24-bit frames, one record per bitmap, each a\n"
    "24-byte header (width, height, 1, bits per pixel, 1, block size) and the pixels,\n"
    "red, green, blue, rows padded to 4 bytes.\n"
    "Exit status: 0 done, 1 refused input or failed write, 2 usage.\n";

}  // namespace

int main(int argc, char** argv) {
    // The last member tells the commands whether stderr is a terminal.
    const CommandOutput io{stdout, stderr, ::isatty(STDERR_FILENO) == 1};
    // Without a command the text goes to stderr with status 2; when it is asked for, it goes to
    // stdout with status 0. This check also guarantees that argv[1] exists and that argv + 2 is
    // not past the end of the arguments.
    if (argc < 2) {
        std::fputs(kUsageText, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // Looks at the first argument alone: in "kinestrip thumbnail --help" the command gets the
    // option and answers with its own text.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("kinestrip (Velmora) %s\n", res::VersionText().c_str());
        return 0;
    }
    // A script learns what happened from the exit status: once a command's
    // output is complete, a signal no longer turns its success into a death.
    file::StopOnSignal::FinishCommittedWork();
    // The copying of the arguments is inside the block too, so running out of memory there is
    // reported in the same way.
    try {
        // A make may be given tens of thousands of paths: it reads them where
        // the system put them. Every other command takes its few as strings.
        if (command == "make") return RunMake(std::span<char* const>(argv + 2, std::size_t(argc - 2)), io);
        // Leaves out the program and command names: "kinestrip thumbnail a.ks b.png" has argc 4
        // and gives two strings. With nothing after the command the list is empty.
        const std::vector<std::string> rest(argv + 2, argv + argc);
        if (command == "info") return RunInfo(rest, io);
        if (command == "extract") return RunExtract(rest, io);
        if (command == "repair") return RunRepair(rest, io);
        if (command == "thumbnail") return RunThumbnail(rest, io);
        if (command == "sheet") return RunSheet(rest, io);
        if (command == "animation") return RunAnimation(rest, io);
        if (command == "export") return RunExport(rest, io);
        if (command == "model") return RunModel(rest, io);
    } catch (const std::bad_alloc&) {
        // A frame or a list of records larger than the memory: said plainly,
        // not as an abort.
        std::fprintf(stderr, "\nkinestrip: not enough memory\n");
        // The same status as a refused input, so scripts can tell it from wrong usage, which is 2.
        return 1;
    }
    // "shet" is one letter from "sheet" and gets that suggestion; a word more than two edits from
    // each of these gets an empty string.
    const std::string nearest =
        NearestOf(command, {"make", "info", "extract", "repair", "thumbnail", "sheet", "animation", "export"});
    // The joined suggestion is a temporary that lives until the end of this whole statement, so
    // its c_str() is still valid while fprintf runs.
    std::fprintf(stderr, "kinestrip: unknown command '%s'%s\n%s", command.c_str(),
                 nearest.empty() ? "" : ("; did you mean " + nearest + "?").c_str(), kUsageText);
    return 2;
}
