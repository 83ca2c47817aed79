// The kinestrip editor's preview ticks over entries it has already shown,
// run in the real dialog on the headless screen: a 1024 × 1024 bitmap, the
// same picture as a PNG file and two frames of a strip of it, at 1×, 4× and
// Fit, and at Fit with black as transparent. For each choice the list is
// stepped through once (what it shows is composed then), and then RUNS
// times more:
//  - the files opened by those ticks, counted where the program opens them
//    (FileCalls.h): goal 0;
//  - the time of a tick on each kind of entry (the timer's message to the
//    editor, on the program's thread): goal at most 0.5 ms;
// and then Make of those entries: the files of theirs it opens, goal 0, and
// that it writes the strip a make from their files writes.
//   editor_seen_entries DIR [RUNS]    (default 50; DIR on a tmpfs, its files are made there)
// Before anything is timed, every tick is checked to show what the first
// showing of its entry showed, and the first showing to have opened files,
// so that a count of 0 is the program's and not the counting's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchBitmap.h"
#include "BenchFigures.h"
#include "FileCalls.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "editor/PreviewView.h"
#include "image/PngWriter.h"
#include "kinestrip/Converter.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "res/Resources.h"
#include "ui/Settings.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Milliseconds;
using bench::Summary;
using platform::screen::User;

constexpr int kSide = 1024;
const char* const kKinds[] = {"bitmap", "PNG", "strip frame 1", "strip frame 2"};

[[noreturn]] void Fail(const std::string& why) { bench::Fail("editor_seen_entries", why); }

// Smooth areas and edges, as drawn frames have, and black between them.
void ColourAt(int x, int y, std::uint8_t* rgb) {
    const bool black = (x / 64 + y / 64) % 3 == 0;
    rgb[0] = black ? 0 : std::uint8_t(x / 4);
    rgb[1] = black ? 0 : std::uint8_t(y / 4);
    rgb[2] = black ? 0 : 120;
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) Fail("cannot write " + path.string());
}

void WriteInputs(const fs::path& folder) {
    const std::size_t rowBytes = bench::RowBytes24(kSide);
    std::vector<std::uint8_t> bitmap = bench::BitmapHeaders24(kSide, kSide, std::uint32_t(rowBytes * kSide));
    bitmap.resize(bench::kPixelOffset + rowBytes * kSide, 0);
    std::vector<std::uint8_t> rows(std::size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* rgb = &rows[(std::size_t(y) * kSide + std::size_t(x)) * 3];
            ColourAt(x, y, rgb);
            std::uint8_t* stored = bitmap.data() + bench::kPixelOffset + std::size_t(kSide - 1 - y) * rowBytes + x * 3;
            stored[0] = rgb[2], stored[1] = rgb[1], stored[2] = rgb[0];
        }
    Write(folder / "picture.bmp", bitmap);
    std::string error;
    const auto png = image::EncodePng(
        kSide, kSide,
        [&](std::uint32_t row) { return std::span(rows).subspan(std::size_t(row) * kSide * 3, kSide * 3); }, error);
    if (!png) Fail("cannot encode the PNG: " + error);
    Write(folder / "picture.png", *png);
    const std::string strip = (folder / "picture.ks").string(), source = (folder / "picture.bmp").string();
    fs::remove(strip);
    const std::vector<std::string> twice{source, source};
    if (!kinestrip::MakeKinestrip(strip, twice).Succeeded()) Fail("cannot make the strip");
}

struct Choice {
    const char* name;
    PreviewZoom zoom;
    PreviewBackground background;
};
const Choice kChoices[] = {
    {"1x", PreviewZoom::One, PreviewBackground::DialogColour},
    {"4x", PreviewZoom::Four, PreviewBackground::DialogColour},
    {"Fit", PreviewZoom::Fit, PreviewBackground::DialogColour},
    {"Fit, black as transparent", PreviewZoom::Fit, PreviewBackground::BlackAsTransparent},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: editor_seen_entries DIR [RUNS]\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 50;
    fs::create_directories(folder);
    WriteInputs(folder);

    struct Measured {
        std::uint64_t firstOpens = 0, seenOpens = 0;
        std::vector<double> firstTimes;
        std::map<int, std::vector<double>> tickTimes;  // by entry
    };
    std::vector<Measured> measured(std::size(kChoices));
    const std::string made = (folder / "made.ks").string();
    std::uint64_t makeOpens = 0;
    double makeTime = 0;
    KeepEditorListIn("");
    ui::KeepProgramSettingsIn("");
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::HeadlessScreen screen;
    screen.Script([&](User& user) {
        for (const char* name : {"picture.bmp", "picture.png", "picture.ks"}) {
            user.Type(IDC_PICTURE_PATH, (folder / name).string());
            user.Click(IDC_ADD);
        }
        const HWND dialog = user.Dialog();
        const int count = int(std::size(kKinds));
        // The inputs alone: the strip Make writes is opened too.
        bench::WatchFilesUnder((folder / "picture.").string());
        std::vector<platform::gdi::Surface> shownBitmap;
        for (std::size_t c = 0; c < std::size(kChoices); ++c) {
            g_PreviewChoices.zoom = kChoices[c].zoom;
            g_PreviewChoices.background = kChoices[c].background;
            auto tick = [&] {
                return user.Run([&] {
                    const Clock::time_point start = Clock::now();
                    SendMessage(dialog, WM_TIMER, kPreviewTimer, 0);
                    return Milliseconds(Clock::now() - start);
                });
            };
            // The first showing of each entry with this choice, and what it shows.
            std::vector<platform::gdi::Surface> firstShown(std::size(kKinds));
            bench::ResetFileCounts();
            for (int i = 0; i < count; ++i) {
                measured[c].firstTimes.push_back(tick());
                firstShown[std::size_t(g_PreviewIndex)] = user.Pixels(IDC_PICTURE_FRAME);
            }
            measured[c].firstOpens = bench::WatchedOpens();
            shownBitmap.push_back(firstShown.front());
            if (c > 0 && std::ranges::equal(shownBitmap[c].Pixels(), shownBitmap[c - 1].Pixels()))
                Fail(std::string(kChoices[c].name) + " shows the bitmap as the choice before it does");
            bench::ResetFileCounts();
            for (int round = 0; round < runs; ++round)
                for (int i = 0; i < count; ++i) {
                    const double elapsed = tick();
                    measured[c].tickTimes[g_PreviewIndex].push_back(elapsed);
                    if (round == 0 && !std::ranges::equal(user.Pixels(IDC_PICTURE_FRAME).Pixels(),
                                                          firstShown[std::size_t(g_PreviewIndex)].Pixels()))
                        Fail(std::string(kChoices[c].name) + ": the " + kKinds[g_PreviewIndex] +
                             " shows otherwise than at its first showing");
                }
            measured[c].seenOpens = bench::WatchedOpens();
        }
        // Make of the entries shown: what it opens of them, and what it wrote.
        bench::ResetFileCounts();
        fs::remove(made);
        const Clock::time_point start = Clock::now();
        user.Type(IDC_OUTPUT_PATH, made);
        user.Click(IDC_MAKE);
        makeTime = Milliseconds(Clock::now() - start);
        if (const auto box = user.MessageBox(); !box.text.starts_with("Created!")) Fail("Make said: " + box.text);
        makeOpens = bench::WatchedOpens();
        user.Click(IDCANCEL);
    });
    CKSCreator editor(nullptr);
    editor.DoModal();
    if (const std::vector<std::string> problems = screen.Problems(); !problems.empty()) Fail(problems.front());
    if (measured.front().tickTimes.empty()) Fail("the editor did not run its script");
    if (measured.front().firstOpens == 0) Fail("the first showings opened no file: the counting does not count");

    std::printf("%d rounds over %zu entries of %d x %d after a first one, each choice:\n", runs, std::size(kKinds),
                kSide, kSide);
    bool met = true;
    for (std::size_t c = 0; c < std::size(kChoices); ++c) {
        std::printf("%-26s files opened: first round %llu, later rounds %llu (goal 0)\n", kChoices[c].name,
                    static_cast<unsigned long long>(measured[c].firstOpens),
                    static_cast<unsigned long long>(measured[c].seenOpens));
        met = met && measured[c].seenOpens == 0;
        const bench::Figures first = Summary(measured[c].firstTimes);
        std::printf("    a first showing with this choice: median %.3f ms (%.3f-%.3f)\n", first.median, first.fastest,
                    first.slowest);
        for (const auto& [entry, times] : measured[c].tickTimes) {
            const bench::Figures figures = Summary(times);
            std::printf("    a tick on the %-13s median %.3f ms (%.3f-%.3f)\n", kKinds[entry], figures.median,
                        figures.fastest, figures.slowest);
            met = met && figures.median <= 0.5;
        }
    }
    // The same entries made from their files alone: the same strip.
    const std::string fromFiles = (folder / "from-files.ks").string();
    fs::remove(fromFiles);
    const std::string bitmap = (folder / "picture.bmp").string(), strip = (folder / "picture.ks").string();
    const std::vector<kinestrip::FrameSource> sources = {
        {bitmap, std::nullopt}, {(folder / "picture.png").string(), std::nullopt}, {strip, 0}, {strip, 1}};
    if (!kinestrip::MakeKinestripFrom(fromFiles, sources, kinestrip::ExistingStrip::Replace).Succeeded())
        Fail("cannot make the strip from the files");
    if (bench::ReadAll("editor_seen_entries", made) != bench::ReadAll("editor_seen_entries", fromFiles))
        Fail("Make of the entries shown wrote another strip than a make from their files");
    std::printf("Make of the %zu entries shown: %.1f ms (to its box), files opened of them %llu (goal 0)\n",
                std::size(kKinds), makeTime, static_cast<unsigned long long>(makeOpens));
    met = met && makeOpens == 0;
    std::printf("goals (no file opened, each median <= 0.5 ms): %s\n", met ? "met" : "NOT met");
    return 0;
}
