// A make of frames taken from a strip, as the editor makes one from a strip
// added to its list: each frame is found in its strip, checked, and read
// again as it is written. Measured for the first tenth and for all of the
// frames: the time per frame must not grow with the number of frames (goal:
// at most 1.5 × the tenth's), and against a make of the same frames from
// their bitmaps, the fastest way in (reported, no goal). Then how long the
// editor takes to find the strip's last frame for a showing (a selection or
// a preview step): the first time, and each time after (goal: at most 0.1
// ms, a fiftieth of a showing's 5 ms).
// Inputs come from velmora_gen_bitmaps; put them on a tmpfs:
//   velmora_gen_bitmaps /dev/shm/strip-bench 3000 64 64
//   strip_frames_make /dev/shm/strip-bench [RUNS]    (default 7)
// The strip is made from the bitmaps first; every output is compared with
// the strip's records, byte for byte, before anything is timed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameOfStrip.h"

using kinestrip::ExistingStrip;
using kinestrip::FrameRead;
using kinestrip::FrameSource;
using kinestrip::MakeKinestrip;
using kinestrip::MakeKinestripFrom;
using kinestrip::ReadFrame;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Figures;
using bench::Milliseconds;
using bench::Summary;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("strip_frames_make", why); }

std::vector<std::uint8_t> ReadAll(const fs::path& path) { return bench::ReadAll("strip_frames_make", path); }

std::vector<FrameSource> FramesOf(const std::string& strip, std::size_t count) {
    std::vector<FrameSource> frames;
    for (std::size_t index = 0; index < count; ++index) frames.push_back(FrameSource{strip, index});
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: strip_frames_make FOLDER [RUNS]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (runs < 1) Fail("RUNS must be a positive number");
    const std::vector<std::string> bitmaps = bench::BitmapsIn("strip_frames_make", folder);
    if (bitmaps.size() < 10) Fail("the folder holds fewer than 10 bitmaps");
    const fs::path work = folder / "strip-frames-bench";
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string strip = (work / "strip.ks").string();
    const std::string out = (work / "out.ks").string();
    if (!MakeKinestrip(strip, bitmaps).Succeeded()) Fail("cannot make the strip of the bitmaps");
    const std::vector<std::uint8_t> stripBytes = ReadAll(strip);
    const std::size_t recordBytes = stripBytes.size() / bitmaps.size();

    std::printf("make of a strip's frames against the same frames from their bitmaps, %d runs, %s\n", runs,
                folder.c_str());
    double perFrame[2] = {0, 0};
    const std::size_t counts[2] = {bitmaps.size() / 10, bitmaps.size()};
    for (int which = 0; which < 2; ++which) {
        const std::size_t count = counts[which];
        const std::vector<FrameSource> frames = FramesOf(strip, count);
        const std::span<const std::string> pictures(bitmaps.data(), count);
        const std::vector<std::uint8_t> expected(stripBytes.begin(),
                                                 stripBytes.begin() + std::ptrdiff_t(count * recordBytes));
        auto fromStrip = [&] { return MakeKinestripFrom(out, frames, ExistingStrip::Replace).Succeeded(); };
        auto fromBitmaps = [&] { return MakeKinestrip(out, pictures).Succeeded(); };
        fs::remove(out);
        if (!fromStrip() || ReadAll(out) != expected) Fail("the strip's frames made another strip");
        fs::remove(out);
        if (!fromBitmaps() || ReadAll(out) != expected) Fail("the bitmaps made another strip");
        std::vector<double> stripTimes, bitmapTimes;
        for (int run = 0; run < runs; ++run) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool strips = (run + turn) % 2 == 0;
                fs::remove(out);
                const auto start = Clock::now();
                if (!(strips ? fromStrip() : fromBitmaps())) Fail("a timed make failed");
                (strips ? stripTimes : bitmapTimes).push_back(Milliseconds(Clock::now() - start));
            }
        }
        const Figures strips = Summary(stripTimes), pictured = Summary(bitmapTimes);
        perFrame[which] = strips.median * 1000 / double(count);
        std::printf("%6zu frames: strip frames %8.1f ms (%.1f-%.1f), %.1f us a frame; bitmaps %8.1f ms (%.1f-%.1f); "
                    "strip frames/bitmaps %.2f\n",
                    count, strips.median, strips.fastest, strips.slowest, perFrame[which], pictured.median,
                    pictured.fastest, pictured.slowest, strips.median / pictured.median);
    }
    const double growth = perFrame[1] / perFrame[0];
    std::printf("time a frame, all against a tenth: %.2f (goal <= 1.50: %s)\n", growth,
                growth <= 1.5 ? "met" : "NOT met");

    // As a showing reads the last frame. The makes above found the strip's
    // record starts already: the first showing is served by their walk.
    const std::uint64_t last = bitmaps.size() - 1;
    std::vector<std::uint8_t> pixels;
    auto findLast = [&] {
        if (ReadFrame(strip, last, pixels).outcome != FrameRead::Outcome::Read || pixels.size() + 24 != recordBytes)
            Fail("the last frame was not read");
    };
    const auto firstStart = Clock::now();
    findLast();
    const double first = Milliseconds(Clock::now() - firstStart);
    std::vector<double> finds;
    for (int run = 0; run < 100 * runs; ++run) {
        const auto start = Clock::now();
        findLast();
        finds.push_back(Milliseconds(Clock::now() - start));
    }
    const Figures found = Summary(finds);
    std::printf("a showing reads frame %zu: first %.2f ms, then %.4f ms (%.4f-%.4f) "
                "(goal <= 0.1 ms: %s)\n",
                bitmaps.size(), first, found.median, found.fastest, found.slowest,
                found.median <= 0.1 ? "met" : "NOT met");
    fs::remove_all(work);
    return 0;
}
