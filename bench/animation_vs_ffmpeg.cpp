// The animation writers against ffmpeg (and img2webp for WebP) on the same
// 64 frames of 256 x 256, in one run: a strip of fewer than 256 colours
// (tiles and sprites) and one of photographic colours (every pixel moving).
// Every output is read back first, ours and theirs through the same readers
// (giflib, libwebp's demuxer, our APNG reading), and checked exact or its
// PSNR measured; then each tool is timed RUNS times in turns (median, with
// the fastest and slowest). Last, the peak memory of writing 64 and 1000
// frames, each in a child process of its own.
//   animation_vs_ffmpeg [WORK_DIR]   (RUNS=N, ONLY=NAME; ffmpeg, img2webp and GNU
//                                     time: apt-get install ffmpeg webp time)
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "BenchFigures.h"
#include "image/AnimationWriter.h"
#include "support/AnimationReader.h"

namespace {

// Builds two sets of raw RGB frames in memory, saves them as raw video and PNGs for the other
// tools, and runs each contest on them. A contest writes both outputs once, reads them back
// against the frames in memory, and is timed after that check, ours and theirs in alternation.
// Memory is measured apart: the program starts itself again with --peak, and that child makes its
// frames row by row. The size and rate constants are repeated as text in the command lines, so the
// two must change together.
constexpr const char* kBench = "animation_vs_ffmpeg";
constexpr std::uint32_t kSide = 256;
constexpr std::uint32_t kFrames = 64;
constexpr std::uint32_t kFps = 10;

// Mixes the bits without any state, so the same number gives the same result in every run and
// process. Each step can be undone, so different inputs give different 32-bit results; they can
// meet once a caller reduces them with %.
std::uint32_t Hash(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352d;
    value ^= value >> 15;
    value *= 0x846ca68b;
    return value ^ (value >> 16);
}

using Frames = std::vector<std::uint8_t>;  // kFrames × kSide² × RGB

// Tiles of 12 colours under 6 sprites of 24 × 24 in 16 colours each that
// move: 108 colours in all.
Frames FewColours() {
    // 64 x 256 x 256 x 3 = 12,582,912 bytes, frame after frame, rows top first with no padding,
    // which is also the layout rgb24 raw video has.
    Frames frames(std::size_t(kFrames) * kSide * kSide * 3);
    for (std::uint32_t f = 0; f < kFrames; ++f)
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                // The background is chosen by 16 x 16 tile: the pixel at x 40, y 20 lies in column
                // 2, row 1 and gets colour 2 + 1 * 3 = 5.
                std::uint32_t colour = (x / 16 + y / 16 * 3) % 12;
                for (std::uint32_t s = 0; s < 6; ++s) {
                    // Each sprite has its own speed across, s + 1 pixels a frame: sprite 2 in
                    // frame 10 is at left (80 + 30) % 232 = 110, top (74 + 20) % 232 = 94.
                    // Wrapping at 232 keeps all 24 pixels inside the picture. Where sprites
                    // overlap, the later one wins.
                    const std::uint32_t left = (s * 40 + f * (s + 1)) % (kSide - 24),
                                        top = (s * 37 + f * 2) % (kSide - 24);
                    if (x >= left && x < left + 24 && y >= top && y < top + 24)
                        colour = 12 + s * 16 + ((x - left) / 6 + (y - top) / 6 * 4) % 16;
                }
                std::uint8_t* p = &frames[((std::size_t(f) * kSide + y) * kSide + x) * 3];
                // All three channels come from the one colour index, 0 to 107, so a pixel can't
                // add a colour beyond those 108. That keeps the set within a GIF palette, on which
                // the exactness check in main relies.
                p[0] = std::uint8_t(Hash(colour) % 256), p[1] = std::uint8_t(Hash(colour + 99) % 256),
                p[2] = std::uint8_t(Hash(colour + 7) % 256);
            }
    return frames;
}

// Smooth waves of colour that drift, with grain: every pixel changes.
void PhotographicPixel(std::uint32_t f, std::uint32_t x, std::uint32_t y, std::uint8_t* p) {
    // The grain is a whole number from -8 to 8, picked by the pixel's running number through all
    // frames, so it differs between frames and yet repeats from run to run.
    const double grain = double(Hash((f * kSide + y) * kSide + x) % 17) - 8;
    // With a sine as value the sum stays between 128 - 110 - 8 = 10 and 128 + 110 + 8 = 246, so
    // the clamp matters once the amplitudes are raised.
    const auto channel = [&](double value) { return std::uint8_t(std::clamp(128 + 110 * value + grain, 0.0, 255.0)); };
    p[0] = channel(std::sin(x * 0.031 + f * 0.11));
    p[1] = channel(std::sin(y * 0.043 - f * 0.07 + x * 0.013));
    p[2] = channel(std::sin((x + y) * 0.021 + f * 0.05));
}

Frames PhotographicColours() {
    Frames frames(std::size_t(kFrames) * kSide * kSide * 3);
    for (std::uint32_t f = 0; f < kFrames; ++f)
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x)
                PhotographicPixel(f, x, y, &frames[((std::size_t(f) * kSide + y) * kSide + x) * 3]);
    return frames;
}

// Gives the shell's exit code, or 1 when the command was ended by a signal or could not be
// started, so that 0 means success alone.
int Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The time includes starting the shell and the tool, which the in-process timing of WriteOurs does
// not have.
double TimeCommand(const std::string& command) {
    const auto start = bench::Clock::now();
    if (Run(command) != 0) bench::Fail(kBench, "failed: " + command);
    return bench::Milliseconds(bench::Clock::now() - start);
}

// The source refers to frames without copying them, so they must outlive it. A count above 64
// starts the frames over. Row 2 of frame 1 begins at byte (256 + 2) * 768 = 198144.
image::AnimationSource SourceOf(const Frames& frames, std::uint32_t count) {
    return {kSide, kSide, count, [&frames](std::uint32_t frame, std::uint32_t row) {
                const std::size_t at = ((std::size_t(frame % kFrames) * kSide) + row) * kSide * 3;
                return std::span<const std::uint8_t>(frames).subspan(at, kSide * 3);
            }};
}

// Writes the animation to path, the way the command writes a new file.
void WriteOurs(image::AnimationFormat format, const Frames& frames, std::uint32_t count,
               const std::filesystem::path& path) {
    // Opening with "wb" empties the file, so repeated timed runs to the same path each start from
    // nothing.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) bench::Fail(kBench, "cannot create " + path.string());
    std::string error;
    image::AnimationOptions options;
    options.framesPerSecond = kFps;
    // The writer gets two ways out: the first callback appends bytes, the second overwrites bytes
    // at an offset already passed. Either returns false on a failed or short write.
    const bool written = image::WriteAnimation(
        format, SourceOf(frames, count), options,
        [&](std::span<const std::uint8_t> bytes) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        },
        error,
        [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            // The last seek goes back to the end; without it the next appended bytes would land
            // right after the patched ones and overwrite the output there.
            return std::fseek(file, long(offset), SEEK_SET) == 0 &&
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                   std::fseek(file, 0, SEEK_END) == 0;
        });
    // The file is closed before written is looked at, so it is closed in both cases, and a failure
    // to flush the buffered bytes counts as a failed write too.
    if (std::fclose(file) != 0 || !written) bench::Fail(kBench, "cannot write " + path.string() + ": " + error);
}

// The PSNR of every frame shown against the frames; infinity when exact.
double Psnr(const char* what, const std::filesystem::path& path, const Frames& frames) {
    const std::vector<std::uint8_t> file = bench::ReadAll(kBench, path);
    std::string error;
    // The extension picks the reader, and anything but .gif and .webp is read as APNG, whose
    // contests use .png.
    const std::string extension = path.extension();
    const auto shown = extension == ".gif"    ? ReadGif(file, error)
                       : extension == ".webp" ? ReadWebp(file, error)
                                              : ReadApng(file, error);
    if (!shown) bench::Fail(kBench, std::string(what) + ": cannot read " + path.string() + ": " + error);
    if (shown->width != kSide || shown->height != kSide)
        bench::Fail(kBench, std::string(what) + ": " + path.string() + " is not 256 x 256");
    double squares = 0;
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        // Samples the middle of each frame's time, 0.35 s for frame 3, so that small rounding of
        // delays doesn't pick a neighbour, and files that join equal frames into a longer one
        // still compare.
        const ShownFrame& frame = shown->ShownAt((f + 0.5) / kFps);
        for (std::size_t i = 0; i < std::size_t(kSide) * kSide; ++i)
            for (int c = 0; c < 3; ++c) {
                // The picture read back has four bytes a pixel and the source three, hence the two
                // index steps; alpha is left out of the comparison.
                const double d = double(frame.rgba[i * 4 + c]) - frames[(std::size_t(f) * kSide * kSide + i) * 3 + c];
                squares += d * d;
            }
    }
    const double mean = squares / (double(kFrames) * kSide * kSide * 3);
    // Exact output would divide by zero, so it is answered first. A mean squared error of 1 gives
    // 10 * log10(65025), about 48.13 dB.
    return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

struct Contest {
    std::string name;
    image::AnimationFormat format;
    // Not owned: points at one of the two sets in main, and main compares this address to tell
    // which set it is.
    const Frames* frames;
    std::string extension;
    std::vector<std::string> theirs;  // commands, timed together
};

// The names are both the labels printed and the argument handed to the --peak child, which looks
// them up here again.
const std::map<std::string, image::AnimationFormat> kFormats = {{"GIF", image::AnimationFormat::Gif},
                                                                {"WebP", image::AnimationFormat::Webp},
                                                                {"APNG", image::AnimationFormat::Apng}};

// The child of PeakKib: writes `count` photographic frames made a row at a
// time, so that only the writer holds frames, to nowhere.
int WriteToNowhere(const char* format, const char* count) {
    // One row is reused for all, so the span handed out holds its pixels just until the next row
    // is asked for.
    std::vector<std::uint8_t> row(kSide * 3);
    const image::AnimationSource source{kSide, kSide, std::uint32_t(std::atoi(count)),
                                        [&](std::uint32_t frame, std::uint32_t y) {
                                            for (std::uint32_t x = 0; x < kSide; ++x)
                                                PhotographicPixel(frame, x, y, &row[x * 3]);
                                            return std::span<const std::uint8_t>(row);
                                        }};
    std::string error;
    const bool written = image::WriteAnimation(
        kFormats.at(format), source, {}, [](std::span<const std::uint8_t>) { return true; }, error,
        [](std::uint64_t, std::span<const std::uint8_t>) { return true; });
    if (!written) std::fprintf(stderr, "%s\n", error.c_str());
    return written ? 0 : 1;
}

// The peak memory (KiB) of a fresh process of this program writing `count`
// frames as `format`, as GNU time measures it: a process forked from this
// one would start from this one's memory.
long PeakKib(const std::string& self, const char* format, std::uint32_t count, const std::filesystem::path& work) {
    const std::filesystem::path measure = work / "peak";
    // GNU time writes the peak resident size to the file and passes on the child's exit code, so a
    // writer that fails is noticed here.
    if (Run("/usr/bin/time -f %M -o " + measure.string() + " " + self + " --peak " + format + " " +
            std::to_string(count)) != 0)
        bench::Fail(kBench, "the process writing " + std::to_string(count) + " frames as " + format + " failed");
    const std::vector<std::uint8_t> text = bench::ReadAll(kBench, measure);
    return std::atol(std::string(text.begin(), text.end()).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the frame sets are made: their 25 MB would otherwise count in the child's
    // peak.
    if (argc == 4 && std::string(argv[1]) == "--peak") return WriteToNowhere(argv[2], argv[3]);
    const int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 5;
    const std::filesystem::path work = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "velmora-anim";
    std::filesystem::create_directories(work / "few");
    std::filesystem::create_directories(work / "photo");
    if (Run("command -v ffmpeg >/dev/null && command -v img2webp >/dev/null") != 0)
        bench::Fail(kBench, "ffmpeg and img2webp are needed (apt-get install ffmpeg webp)");

    const Frames few = FewColours(), photo = PhotographicColours();
    std::map<std::string, const Frames*> sets = {{"few", &few}, {"photo", &photo}};
    for (const auto& [name, frames] : sets) {
        // The raw file has no header, which is why the ffmpeg commands state pixel format and size
        // themselves.
        const std::filesystem::path raw = work / name / "frames.rgb";
        FILE* file = std::fopen(raw.c_str(), "wb");
        if (!file || std::fwrite(frames->data(), 1, frames->size(), file) != frames->size() || std::fclose(file) != 0)
            bench::Fail(kBench, "cannot write " + raw.string());
        if (Run("ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 256x256 -i " + raw.string() + " " +
                (work / name / "%02d.png").string()) != 0)
            bench::Fail(kBench, "ffmpeg cannot make the PNG frames");
    }
    // Ends with the input file, so a contest can add a second input, filters and the output after
    // it. The rate stands before -i because raw video carries none.
    const auto input = [&](const char* set) {
        return "ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -s 256x256 -r 10 -i " +
               (work / set / "frames.rgb").string();
    };
    const auto pngs = [&](const char* set) {
        std::string list;
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            char name[8];
            // ffmpeg numbers the pictures from 1, so frame 0 is 01.png and frame 63 is 64.png.
            std::snprintf(name, sizeof name, "%02u.png", f + 1);
            list += ' ';
            list += (work / set / name).string();
        }
        return list;
    };
    // Both GIF contests share this file; each makes its palette in its first command and uses it
    // in the second, so the order of commands matters.
    const std::string palette = (work / "palette.png").string();
    std::vector<Contest> contests = {
        {"GIF, <= 256 colours",
         image::AnimationFormat::Gif,
         &few,
         ".gif",
         {input("few") + " -vf palettegen " + palette, input("few") + " -i " + palette + " -lavfi paletteuse THEIRS"}},
        {"GIF, photographic",
         image::AnimationFormat::Gif,
         &photo,
         ".gif",
         {input("photo") + " -vf palettegen=stats_mode=full " + palette,
          input("photo") + " -i " + palette + " -lavfi paletteuse=dither=floyd_steinberg THEIRS"}},
        {"WebP lossless, photographic",
         image::AnimationFormat::Webp,
         &photo,
         ".webp",
         {"img2webp -loop 0 -lossless -d 100" + pngs("photo") + " -o THEIRS >/dev/null 2>&1"}},
        {"WebP lossless, <= 256 colours",
         image::AnimationFormat::Webp,
         &few,
         ".webp",
         {"img2webp -loop 0 -lossless -d 100" + pngs("few") + " -o THEIRS >/dev/null 2>&1"}},
        {"APNG, photographic",
         image::AnimationFormat::Apng,
         &photo,
         ".png",
         {input("photo") + " -plays 0 -f apng THEIRS"}},
        {"APNG, <= 256 colours",
         image::AnimationFormat::Apng,
         &few,
         ".png",
         {input("few") + " -plays 0 -f apng THEIRS"}},
    };

    std::printf("animation writers vs ffmpeg 5.1 / img2webp: %u frames of %ux%u at %u fps, %d runs\n", kFrames, kSide,
                kSide, kFps, runs);
    std::printf("%-30s %12s %12s %7s %9s %9s %10s %10s %6s\n", "", "ours bytes", "theirs bytes", "size", "ours dB",
                "theirs dB", "ours ms", "theirs ms", "time");
    // ONLY=APNG times the contests whose name holds it.
    if (const char* only = std::getenv("ONLY"))
        std::erase_if(contests, [&](const Contest& c) { return c.name.find(only) == std::string::npos; });
    for (const Contest& contest : contests) {
        const std::filesystem::path ours = work / ("ours" + contest.extension);
        const std::filesystem::path theirs = work / ("theirs" + contest.extension);
        std::vector<std::string> commands = contest.theirs;
        // Puts the real output path in place of the mark. A palettegen command has no mark and
        // stays as it is.
        for (std::string& command : commands)
            if (const auto at = command.find("THEIRS"); at != std::string::npos)
                command.replace(at, 6, theirs.string());
        // This first round is not timed; it makes the files the checks below read.
        WriteOurs(contest.format, *contest.frames, kFrames, ours);
        for (const std::string& command : commands)
            if (Run(command) != 0) bench::Fail(kBench, "failed: " + command);
        const double oursDb = Psnr("ours", ours, *contest.frames);
        const double theirsDb = Psnr("theirs", theirs, *contest.frames);
        // A photographic GIF is let off, since its colours don't fit a palette of 256; theirs is
        // measured but never required to be exact.
        if (contest.format != image::AnimationFormat::Gif || contest.frames == &few)
            if (!std::isinf(oursDb)) bench::Fail(kBench, contest.name + ": ours is not exact");
        std::vector<double> oursMs, theirsMs;
        // Taking turns spreads a change in the machine's load over both sides.
        for (int run = 0; run < runs; ++run) {
            const auto start = bench::Clock::now();
            WriteOurs(contest.format, *contest.frames, kFrames, ours);
            oursMs.push_back(bench::Milliseconds(bench::Clock::now() - start));
            double sum = 0;
            for (const std::string& command : commands) sum += TimeCommand(command);
            theirsMs.push_back(sum);
        }
        const double oursBytes = double(std::filesystem::file_size(ours));
        const double theirsBytes = double(std::filesystem::file_size(theirs));
        const bench::Figures o = bench::Summary(oursMs), t = bench::Summary(theirsMs);
        // Both ratios are ours divided by theirs, so below 1 means smaller or faster; an exact
        // output prints inf as its dB.
        std::printf("%-30s %12.0f %12.0f %7.3f %9.2f %9.2f %10.1f %10.1f %6.3f   [%.1f-%.1f vs %.1f-%.1f]\n",
                    contest.name.c_str(), oursBytes, theirsBytes, oursBytes / theirsBytes, oursDb, theirsDb, o.median,
                    t.median, o.median / t.median, o.fastest, o.slowest, t.fastest, t.slowest);
    }
    std::printf("peak memory (max RSS, KiB) of a process writing photographic frames, 64 / 1000:\n");
    // The link names the running program itself, whatever path or name it was started by.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& [name, format] : kFormats)
        std::printf("  %-5s %8ld / %8ld\n", name.c_str(), PeakKib(self, name.c_str(), 64, work),
                    PeakKib(self, name.c_str(), 1000, work));
    // Removes the whole work folder with all it holds, also when it was named on the command line.
    std::filesystem::remove_all(work);
    return 0;
}
