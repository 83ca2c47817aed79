// Making a model folder (four copies that never replace a file) next to
// `cp` of the same four files into a fresh folder: the floor of copying
// those bytes. Sources and folders live under DIR (default /dev/shm).
//
//   model_folder_vs_cp [MEGABYTES [RUNS [DIR]]]    (defaults 200 9 /dev/shm)
//
// Both tools get the same conditions: before each of them both output
// folders are removed and made again empty, so each writes into a fresh
// folder right after the same delete, and they take turns going first from
// one round to the next. Every copy is compared with its source before any
// time is reported; each figure is the median with the fastest and slowest
// run, and make/cp is also given round by round.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model/rules/ModelFolder.h"

namespace {

namespace fs = std::filesystem;

double Seconds(const std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WriteSource(const std::string& path, std::size_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> block(1 << 20);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::exit(2);
    for (std::size_t done = 0; done < bytes; done += block.size()) {
        for (auto& b : block) {
            seed = seed * 1664525u + 1013904223u;
            b = std::uint8_t(seed >> 24);
        }
        std::fwrite(block.data(), 1, std::min(block.size(), bytes - done), out);
    }
    std::fclose(out);
}

bool SameBytes(const std::string& a, const std::string& b) {
    FILE* x = std::fopen(a.c_str(), "rb");
    FILE* y = std::fopen(b.c_str(), "rb");
    bool same = x && y;
    std::vector<char> p(1 << 20), q(1 << 20);
    while (same) {
        const std::size_t n = std::fread(p.data(), 1, p.size(), x);
        const std::size_t m = std::fread(q.data(), 1, q.size(), y);
        same = n == m && std::equal(p.begin(), p.begin() + long(n), q.begin());
        if (n == 0) break;
    }
    if (x) std::fclose(x);
    if (y) std::fclose(y);
    return same;
}

struct Spread {
    double median, fastest, slowest;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.front(), values.back()};
}

// Both output folders removed and made again, empty.
void ClearFolders(const fs::path& model, const fs::path& copies) {
    fs::remove_all(model);
    fs::remove_all(copies);
    fs::create_directory(model);
    fs::create_directory(copies);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    const std::size_t megabytes = argc > 2 ? std::size_t(std::atol(argv[2])) : 200;
    if (megabytes == 0 || runs < 1) {
        std::fprintf(stderr, "usage: model_folder_vs_cp [RUNS [MEGABYTES [DIR]]]\n");
        return 2;
    }
    const fs::path root = fs::path(argc > 3 ? argv[3] : "/dev/shm") / "velmora-model-bench";
    fs::remove_all(root);
    fs::create_directories(root);

    const ModelSources sources{(root / "jump.wav.src").string(), (root / "move.wav.src").string(),
                               (root / "jump.ks.src").string(), (root / "move.ks.src").string()};
    std::uint32_t seed = 1;
    for (const std::string* source : {&sources.jumpSound, &sources.moveSound, &sources.jumpFrames, &sources.moveFrames})
        WriteSource(*source, megabytes << 20, seed++);

    const fs::path model = root / "model", copies = root / "copies";
    auto runMake = [&] {
        const auto start = std::chrono::steady_clock::now();
        const auto failures = MakeModelFolder(model.string(), sources);
        const double seconds = Seconds(start);
        if (!failures.empty()) {
            std::fprintf(stderr, "model_folder_vs_cp: %s: %s\n", failures[0].destination.c_str(),
                         failures[0].reason.c_str());
            std::exit(1);
        }
        return seconds;
    };
    auto runCp = [&] {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("cp", "cp", sources.jumpSound.c_str(), sources.moveSound.c_str(), sources.jumpFrames.c_str(),
                     sources.moveFrames.c_str(), copies.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const double seconds = Seconds(start);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "model_folder_vs_cp: cp failed\n");
            std::exit(1);
        }
        return seconds;
    };

    // Once each, checked, before anything is timed.
    ClearFolders(model, copies);
    runMake();
    runCp();
    const char* names[] = {"jump.wav", "move.wav", "jump.ks", "move.ks"};
    const std::string* from[] = {&sources.jumpSound, &sources.moveSound, &sources.jumpFrames, &sources.moveFrames};
    for (int i = 0; i < 4; ++i) {
        for (const fs::path& folder : {model, copies}) {
            const fs::path copy = folder / (folder == model ? fs::path(names[i]) : fs::path(*from[i]).filename());
            if (!SameBytes(copy.string(), *from[i])) {
                std::fprintf(stderr, "model_folder_vs_cp: %s differs from its source\n", copy.c_str());
                return 1;
            }
        }
    }

    std::vector<double> makeTimes, cpTimes, ratios;
    for (int run = 0; run < runs; ++run) {
        double make = 0, cp = 0;
        for (int turn = 0; turn < 2; ++turn) {
            ClearFolders(model, copies);
            if ((run + turn) % 2 == 0) {
                make = runMake();
            } else {
                cp = runCp();
            }
        }
        makeTimes.push_back(make);
        cpTimes.push_back(cp);
        ratios.push_back(make / cp);
    }
    fs::remove_all(root);
    const Spread make = SpreadOf(makeTimes), cp = SpreadOf(cpTimes), ratio = SpreadOf(ratios);
    std::printf("four files of %zu MB under %s, median (fastest-slowest) of %d runs,\n", megabytes,
                root.parent_path().c_str(), runs);
    std::printf("both folders cleared before each tool, the tools taking turns to go first\n");
    std::printf("  model folder Make  %.3f s (%.3f-%.3f)\n", make.median, make.fastest, make.slowest);
    std::printf("  cp                 %.3f s (%.3f-%.3f)\n", cp.median, cp.fastest, cp.slowest);
    std::printf("  make/cp %.2f (goal <= 1.2); round by round %.2f (%.2f-%.2f)\n", make.median / cp.median,
                ratio.median, ratio.fastest, ratio.slowest);
    return 0;
}
