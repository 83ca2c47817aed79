// How fast CFramePlayer::Load brings a kinestrip file into memory, next to
// the floor of doing so: one allocation of the file's size and one read into
// it. Reading into fresh memory costs page faults that `cat FILE >/dev/null`
// does not pay, so the floor pays them too. The floor's memory starts on a
// page, as the file does: on some processors (AMD Zen 3) the system's copy
// into memory that sits a few bytes past the file's place in a page is about
// half again as slow, and a plain malloc gives such memory. Each measurement runs in a child
// process of its own, so its peak memory (max RSS) is its own.
//
//   frame_player_load [FRAMES [SIDE [RUNS [FILE]]]]   (defaults 256 1024 15 /dev/shm/...)
//
// The time of fresh memory wanders with the machine's state (from 0.4 to
// 0.7 s for the same floor), so the two are measured in pairs: in each round
// the floor and Load run one right after the other as children of this
// process, taking turns to go first, and the ratio is taken within each
// pair. It checks the loaded frames against the file before it reports a time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/FramePlayer.h"

using file::PosixFile;
using kinestrip::CFramePlayer;
using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::kFrameHeaderBytes;
using kinestrip::kMaxFrames;
using kinestrip::MakeFrameHeader;

namespace {

struct Sample {
    double seconds;
    long maxRssKiB;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs work(seconds) in a child, which times what it measures itself (the
// check after it and the freeing are not timed) and reports it through a pipe.
template <typename Work>
Sample Measure(Work work) {
    int channel[2];
    if (::pipe(channel) != 0) std::exit(2);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        double seconds = 0;
        const bool ok = work(seconds);
        if (::write(channel[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(3);
        ::_exit(ok ? 0 : 1);
    }
    ::close(channel[1]);
    double seconds = 0;
    const bool got = ::read(channel[0], &seconds, sizeof seconds) == sizeof seconds;
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "frame_player_load: a measurement failed its check\n");
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

struct Spread {
    double median, fastest, slowest;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.front(), values.back()};
}

void WriteStrip(const std::string& path, int frames, int side) {
    const FrameHeader header = MakeFrameHeader(side, side);
    const auto headerBytes = EncodeFrameHeader(header);
    std::vector<std::uint8_t> record(headerBytes.begin(), headerBytes.end());
    record.resize(kFrameHeaderBytes + header.imageSize);
    std::uint32_t state = 12345;
    PosixFile out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    for (int i = 0; i < frames; ++i) {
        for (std::size_t at = kFrameHeaderBytes; at < record.size(); ++at) {
            state = state * 1664525u + 1013904223u;
            record[at] = std::uint8_t(state >> 24);
        }
        if (!out.IsOpen() || out.WriteAll(record) != 0) {
            std::fprintf(stderr, "frame_player_load: cannot write %s\n", path.c_str());
            std::exit(2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 256;
    const int side = argc > 3 ? std::atoi(argv[3]) : 1024;
    if (frames < 1 || side < 1 || runs < 1) {
        std::fprintf(stderr, "usage: frame_player_load [RUNS [FRAMES [SIDE [FILE]]]]\n");
        return 2;
    }
    const std::string path = argc > 4 ? argv[4] : "/dev/shm/velmora-frame-player-load.ks";
    WriteStrip(path, frames, side);
    const FrameHeader header = MakeFrameHeader(side, side);
    const std::uint64_t fileSize = std::uint64_t(frames) * (kFrameHeaderBytes + header.imageSize);

    auto floor = [&](double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        int error = 0;
        PosixFile in = PosixFile::OpenForReading(path, error);
        constexpr std::size_t kPage = 4096;
        auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(kPage, (fileSize + kPage - 1) / kPage * kPage));
        const bool ok = block && in.Read({block, fileSize}, error) == std::int64_t(fileSize);
        seconds = SecondsSince(start);
        std::free(block);
        return ok;
    };
    auto load = [&](double& seconds) {
        const auto start = std::chrono::steady_clock::now();
        CFramePlayer player;
        player.Load(path.c_str());
        seconds = SecondsSince(start);
        if (player.FrameCount() != std::uint32_t(std::min(frames, int(kMaxFrames)))) return false;
        // The last frame must hold the last record's bytes; compared in
        // small pieces so the check adds nothing to the peak.
        int error = 0;
        PosixFile in = PosixFile::OpenForReading(path, error);
        const std::uint8_t* frame = player.GetFrame(player.FrameCount() - 1);
        std::uint8_t piece[65536];
        const std::uint64_t lastBlock = fileSize - header.imageSize;
        for (std::uint64_t done = 0; done < header.imageSize; done += sizeof piece) {
            const std::size_t size = std::size_t(std::min<std::uint64_t>(sizeof piece, header.imageSize - done));
            if (in.ReadAt(lastBlock + done, {piece, size}, error) != std::int64_t(size) ||
                std::memcmp(frame + done, piece, size) != 0)
                return false;
        }
        return true;
    };

    std::vector<double> floorTimes, loadTimes, ratios;
    long floorRss = 0, loadRss = 0;
    Measure(floor);  // warm the page cache
    // What a child holds before it does anything: the program and its libraries.
    const long baselineRss = Measure([](double&) { return true; }).maxRssKiB;
    for (int i = 0; i < runs; ++i) {
        Sample f{}, l{};
        if (i % 2 == 0) {
            f = Measure(floor);
            l = Measure(load);
        } else {
            l = Measure(load);
            f = Measure(floor);
        }
        ratios.push_back(l.seconds / f.seconds);
        floorTimes.push_back(f.seconds);
        loadTimes.push_back(l.seconds);
        floorRss = std::max(floorRss, f.maxRssKiB);
        loadRss = std::max(loadRss, l.maxRssKiB);
    }
    ::unlink(path.c_str());

    const double frameMiB = header.imageSize / 1048576.0;
    std::printf("file: %d frames of %d x %d, %.0f MiB\n", frames, side, side, fileSize / 1048576.0);
    const Spread floorSpread = SpreadOf(floorTimes), loadSpread = SpreadOf(loadTimes), ratio = SpreadOf(ratios);
    std::printf("%d pairs, each back to back, taking turns to go first: median (fastest-slowest)\n", runs);
    std::printf("floor (one allocation, one read): %.3f s (%.3f-%.3f), max RSS %.0f MiB\n", floorSpread.median,
                floorSpread.fastest, floorSpread.slowest, floorRss / 1024.0);
    std::printf("CFramePlayer::Load:               %.3f s (%.3f-%.3f), max RSS %.0f MiB\n", loadSpread.median,
                loadSpread.fastest, loadSpread.slowest, loadRss / 1024.0);
    std::printf("load/floor within each pair: %.3f (%.3f-%.3f) (goal <= 1.10)\n", ratio.median, ratio.fastest,
                ratio.slowest);
    std::printf("Load's peak beyond the program (%.1f MiB) and the frames: %.1f MiB (goal <= one frame, %.1f MiB)\n",
                baselineRss / 1024.0, (loadRss - baselineRss) / 1024.0 - frames * frameMiB, frameMiB);
    return 0;
}
