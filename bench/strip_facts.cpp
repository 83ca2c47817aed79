// How long StripFactsOf takes to say what a strip holds, the question the
// model dialog and the editor ask of every strip they are given: strips of
// 256 and of 3000 frames of 16 × 16 (goals: at most 20 µs and 0.2 ms). The
// facts are checked before anything is timed.
//   strip_facts [DIR [RUNS]]    (defaults /dev/shm and 2001)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/StripFacts.h"

using bench::Clock;
using bench::Figures;
using bench::Milliseconds;
using kinestrip::EncodeFrameHeader;
using kinestrip::MakeFrameHeader;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;

namespace {

[[noreturn]] void Fail(const std::string& why) { bench::Fail("strip_facts", why); }

// Repeats one record as often as asked: an encoded 16 × 16 header followed by imageSize bytes of
// 0x5a. The records being equal, the right facts are known beforehand.
void WriteStrip(const std::string& path, int frames) {
    const auto header = EncodeFrameHeader(MakeFrameHeader(16, 16));
    std::vector<std::uint8_t> record(header.begin(), header.end());
    record.resize(record.size() + MakeFrameHeader(16, 16).imageSize, 0x5a);
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    for (int i = 0; written && i < frames; ++i)
        written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    // Buffered bytes may reach the disk only at the close, so a full tmpfs can show up here after
    // fwrite reported success.
    if (file && std::fclose(file) != 0) written = false;
    if (!written) Fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "/dev/shm";
    // atoi gives 0 for text that is not a number, which the next line turns away along with
    // negative counts.
    const int runs = argc > 2 ? std::atoi(argv[2]) : 2001;
    if (runs < 1) Fail("RUNS must be at least 1");
    struct Case {
        int frames;
        double goalMs;
    };
    for (const Case c : {Case{256, 0.020}, Case{3000, 0.2}}) {
        const std::string path = (dir / ("strip_facts_" + std::to_string(c.frames) + ".ks")).string();
        WriteStrip(path, c.frames);
        const StripFacts facts = StripFactsOf(path);
        // With no frame of a differing size, firstOtherSize is expected to equal the frame count:
        // 256 for the first strip, one past its last index.
        if (!facts.Usable() || facts.frames != std::uint64_t(c.frames) || facts.width != 16 || facts.height != 16 ||
            facts.firstOtherSize != facts.frames)
            Fail("the facts of " + path + " are wrong: " + facts.problem);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            const StripFacts timed = StripFactsOf(path);
            times.push_back(Milliseconds(Clock::now() - start));
            // Compared after the time is taken, so the check adds nothing to the figure.
            if (timed.frames != facts.frames) Fail("the facts changed between runs");
        }
        const Figures figures = bench::Summary(times);
        // The times and goals are in milliseconds and printed in microseconds: a goal of 0.020 is
        // shown as 20 us.
        std::printf("StripFactsOf, %4d frames of 16 x 16: %.1f us (%.1f-%.1f) (goal <= %.0f us: %s)\n", c.frames,
                    figures.median * 1000, figures.fastest * 1000, figures.slowest * 1000, c.goalMs * 1000,
                    figures.median <= c.goalMs ? "met" : "NOT met");
        std::filesystem::remove(path);
    }
    return 0;
}
