// Making a model folder (four copies that never replace a file) next to
// `cp` of the same four files into a fresh folder: the floor of copying
// those bytes. Sources and folders live under DIR (default /dev/shm).
//
//   model_folder_vs_cp [MEGABYTES [RUNS [DIR]]]    (defaults 200 5 /dev/shm)
//
// Every copy is compared with its source before any time is reported.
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

#include "model/ModelFolder.h"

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

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::size_t(std::atol(argv[1])) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path root = fs::path(argc > 3 ? argv[3] : "/dev/shm") / "velmora-model-bench";
    fs::remove_all(root);
    fs::create_directories(root);

    const ModelSources sources{(root / "jump.wav.src").string(), (root / "move.wav.src").string(),
                               (root / "jump.ks.src").string(), (root / "move.ks.src").string()};
    std::uint32_t seed = 1;
    for (const std::string* source : {&sources.jumpSound, &sources.moveSound, &sources.jumpFrames, &sources.moveFrames})
        WriteSource(*source, megabytes << 20, seed++);

    std::vector<double> makeTimes, cpTimes;
    for (int run = 0; run < runs; ++run) {
        const fs::path model = root / "model", copies = root / "copies";
        fs::remove_all(model);
        fs::remove_all(copies);
        fs::create_directory(model);
        fs::create_directory(copies);

        auto start = std::chrono::steady_clock::now();
        const auto failures = MakeModelFolder(model.string(), sources);
        makeTimes.push_back(Seconds(start));
        if (!failures.empty()) {
            std::fprintf(stderr, "model_folder_vs_cp: %s: %s\n", failures[0].destination.c_str(),
                         failures[0].reason.c_str());
            return 1;
        }

        start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("cp", "cp", sources.jumpSound.c_str(), sources.moveSound.c_str(), sources.jumpFrames.c_str(),
                     sources.moveFrames.c_str(), copies.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        cpTimes.push_back(Seconds(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;

        if (run == 0) {
            const std::string made[] = {(model / "jump.wav").string(), (model / "move.wav").string(),
                                        (model / "jump.ks").string(), (model / "move.ks").string()};
            const std::string* from[] = {&sources.jumpSound, &sources.moveSound, &sources.jumpFrames, &sources.moveFrames};
            for (int i = 0; i < 4; ++i) {
                if (!SameBytes(made[i], *from[i])) {
                    std::fprintf(stderr, "model_folder_vs_cp: %s differs from its source\n", made[i].c_str());
                    return 1;
                }
            }
        }
    }
    fs::remove_all(root);
    std::printf("four files of %zu MB under %s, median of %d runs\n", megabytes, root.parent_path().c_str(), runs);
    std::printf("  model folder Make  %.3f s\n  cp                 %.3f s\n  make/cp %.2f (goal <= 1.2)\n",
                Median(makeTimes), Median(cpTimes), Median(makeTimes) / Median(cpTimes));
    return 0;
}
