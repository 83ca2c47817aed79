// kinestrip export of a model of 2 x 64 frames of 256 x 256 to each target,
// against kinestrip sheet of the same 128 frames in one strip (with its
// JSON): goal at most 1.10 x the sheet's time. The frames are a walk and a
// jump with black borders (WalkAndJump.h), written on a tmpfs; the tools
// take turns, and each figure is the median of RUNS rounds with the fastest
// and slowest. Every output is checked before anything is timed: the sheet
// PNG of each export is the grid's size (or smaller, packed), and its
// description is there.
//   export_vs_sheet [RUNS] [FOLDER]   (FOLDER: a tmpfs, /dev/shm by default)
#include <sys/vfs.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "WalkAndJump.h"

namespace {

constexpr const char* kBench = "export_vs_sheet";
namespace fs = std::filesystem;

// A PNG's width and height from its header.
std::pair<std::uint32_t, std::uint32_t> PngSize(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = bench::ReadAll(kBench, path);
    if (bytes.size() < 24 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G')
        bench::Fail(kBench, path.string() + " is no PNG");
    const auto big = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    return {big(16), big(20)};
}

// An export's name in the figures, and its output folder's.
std::string Name(const char* target, const char* pack) { return std::string(target) + (*pack ? "-packed" : ""); }

double Run(const std::string& command) {
    const auto start = bench::Clock::now();
    const int status = std::system((command + " >/dev/null").c_str());
    const double elapsed = bench::Milliseconds(bench::Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::Fail(kBench, command + " failed");
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const fs::path tmpfs = argc > 2 ? argv[2] : "/dev/shm";
    struct statfs where {};
    if (runs < 1) bench::Fail(kBench, "RUNS must be a positive number");
    if (statfs(tmpfs.c_str(), &where) != 0 || where.f_type != 0x01021994)
        bench::Fail(kBench, tmpfs.string() + " is not a tmpfs");
    const fs::path work = tmpfs / ("velmora-export-" + std::to_string(::getpid()));
    fs::create_directories(work / "hero");
    struct Cleanup {
        fs::path path;
        ~Cleanup() { fs::remove_all(path); }
    } cleanup{work};

    bench::WriteWalkAndJump(kBench, work / "hero");
    std::vector<std::uint8_t> both = bench::ReadAll(kBench, work / "hero/move.ks");
    const std::vector<std::uint8_t> jump = bench::ReadAll(kBench, work / "hero/jump.ks");
    both.insert(both.end(), jump.begin(), jump.end());
    bench::WriteFile(kBench, work / "all.ks", both);

    const std::string kinestrip = KINESTRIP_PROGRAM;
    const std::string sheet = kinestrip + " sheet " + (work / "all.ks").string() + " " + (work / "sheet.png").string() +
                              " --data " + (work / "sheet.json").string();
    std::map<std::string, std::string> commands{{"sheet", sheet}};
    const char* targets[][2] = {{"godot4", ".tres"}, {"godot3", ".tres"}, {"aseprite", ".json"}};
    for (const auto& [target, extension] : targets)
        for (const char* pack : {"", " --pack"})
            commands[Name(target, pack)] = kinestrip + " export --to " + target + " " + (work / "hero").string() + " " +
                                           (work / Name(target, pack)).string() + pack;

    // Checked once before timing.
    for (const auto& [name, command] : commands) Run(command);
    const auto grid = PngSize(work / "sheet.png");
    for (const auto& [target, extension] : targets)
        for (const char* pack : {"", " --pack"}) {
            const fs::path folder = work / Name(target, pack);
            const auto size = PngSize(folder / "hero.png");
            const bool packed = *pack != '\0';
            if (packed ? std::uint64_t(size.first) * size.second >= std::uint64_t(grid.first) * grid.second
                       : size != grid)
                bench::Fail(kBench, folder.string() + "/hero.png is " + std::to_string(size.first) + " x " +
                                        std::to_string(size.second) + ", the grid " + std::to_string(grid.first) +
                                        " x " + std::to_string(grid.second));
            if (!fs::exists(folder / (std::string("hero") + extension)))
                bench::Fail(kBench, folder.string() + " holds no description");
        }

    std::map<std::string, std::vector<double>> times, ratios;
    for (int round = 0; round < runs; ++round) {
        std::map<std::string, double> thisRound;
        std::vector<std::string> order;
        for (const auto& [name, command] : commands) order.push_back(name);
        std::rotate(order.begin(), order.begin() + round % long(order.size()), order.end());
        for (const std::string& name : order) thisRound[name] = Run(commands[name]);
        for (const auto& [name, elapsed] : thisRound) {
            times[name].push_back(elapsed);
            ratios[name].push_back(elapsed / thisRound["sheet"]);
        }
    }
    std::printf("kinestrip export vs sheet: 2 x %d frames of %u x %u on %s; median (fastest-slowest) of %d rounds\n",
                bench::kFrames, bench::kSide, bench::kSide, tmpfs.c_str(), runs);
    for (const auto& [name, elapsed] : times) {
        const bench::Figures time = bench::Summary(elapsed), ratio = bench::Summary(ratios[name]);
        std::printf("  %-16s %7.1f ms (%.1f-%.1f)  / sheet %.2f (%.2f-%.2f)\n", name.c_str(), time.median, time.fastest,
                    time.slowest, ratio.median, ratio.fastest, ratio.slowest);
    }
    std::printf("  goal: each export <= 1.10 x sheet\n");
    return 0;
}
