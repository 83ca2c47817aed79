// The Preview dialog's goals, run in the real dialog on the headless screen
// with two strips of 64 frames of 256 × 256:
//  - opening it to the first frame on the stage: goal at most 100 ms;
//  - one step of the stage (the tick, clearing, drawing the character,
//    mirrored half the time, and presenting): goal at most 1 ms;
//  - Right pressed to the first moved frame on the stage: at most one tick;
//  - one step on a stage of 512 × 512 with footprints and a picture of
//    256 × 256 drawn at 2× behind it: goal at most 2 ms.
//   preview_stage DIR [RUNS [STEPS]]    (defaults 15 2000; DIR on a tmpfs)
//  - the walks over each strip's record headers while the dialog opens,
//    counted as the reads from its start (FileCalls.h): goal 1.
// Before anything is timed the stage is checked: the character's colours
// show, and a step changes what shows.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchBitmap.h"
#include "BenchFigures.h"
#include "FileCalls.h"
#include "kinestrip/FrameHeader.h"
#include "model/Preview.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "res/Resources.h"
#include "ui/Settings.h"

using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::MakeFrameHeader;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Figures;
using bench::Milliseconds;
using bench::Summary;
using platform::screen::User;

constexpr int kSide = 256;
constexpr int kFrames = 64;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("preview_stage", why); }

// Frame i: a square of its own colour on black, as the converter writes it.
void WriteStrip(const fs::path& path, std::uint8_t blue) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) Fail("cannot write " + path.string());
    const FrameHeader header = MakeFrameHeader(kSide, kSide);
    const auto encoded = EncodeFrameHeader(header);
    std::vector<std::uint8_t> pixels(header.imageSize, 0);
    for (int i = 0; i < kFrames; ++i) {
        for (int y = 32; y < kSide - 32; ++y)
            for (int x = 32; x < kSide - 32; ++x) {
                std::uint8_t* p = &pixels[std::size_t(y) * kSide * 3 + std::size_t(x) * 3];
                p[0] = std::uint8_t(x < kSide / 2 ? 250 : 120), p[1] = std::uint8_t(4 * i), p[2] = blue;
            }
        if (std::fwrite(encoded.data(), 1, encoded.size(), file) != encoded.size() ||
            std::fwrite(pixels.data(), 1, pixels.size(), file) != pixels.size())
            Fail("cannot write " + path.string());
    }
    std::fclose(file);
}

// A 24-bit bitmap of 256 × 256 in two colours, left and right.
void WriteBackdrop(const fs::path& path) {
    const std::size_t rowBytes = bench::RowBytes24(kSide);
    std::vector<std::uint8_t> file(bench::kPixelOffset + rowBytes * kSide, 0);
    std::span<std::uint8_t> bytes(file);
    bytes[0] = 'B', bytes[1] = 'M';
    bench::StoreLe32(bytes, 2, std::uint32_t(file.size()));
    bench::StoreLe32(bytes, 10, std::uint32_t(bench::kPixelOffset));
    bench::StoreLe32(bytes, 14, std::uint32_t(bench::kInfoHeaderBytes));
    bench::StoreLe32(bytes, 18, std::uint32_t(kSide));
    bench::StoreLe32(bytes, 22, std::uint32_t(kSide));
    bench::StoreLe16(bytes, 26, 1);
    bench::StoreLe16(bytes, 28, 24);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &file[bench::kPixelOffset + std::size_t(y) * rowBytes + std::size_t(x) * 3];
            p[0] = 90, p[1] = std::uint8_t(x < kSide / 2 ? 160 : 110), p[2] = 60;  // blue, green, red
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) Fail("cannot write " + path.string());
    std::fclose(out);
}

// Steps of the stage, an arrow held and turned every 40 steps.
std::vector<double> TimeSteps(CPreview& preview, int steps) {
    std::vector<double> stepping;
    const HWND hwnd = preview.GetSafeHwnd();
    for (int i = 0; i < steps; ++i) {
        MSG key{hwnd, WM_KEYDOWN, WPARAM((i / 40) % 2 ? VK_LEFT : VK_RIGHT), 0, 0, {0, 0}};
        static_cast<CWnd&>(preview).PreTranslateMessage(&key);
        const Clock::time_point start = Clock::now();
        SendMessage(hwnd, WM_TIMER, CPreview::kStageTimer, 0);
        stepping.push_back(Milliseconds(Clock::now() - start));
    }
    return stepping;
}

bool ShowsTheCharacter(const platform::gdi::Surface& stage) {
    for (const platform::gdi::Pixel p : stage.Pixels())
        if (platform::gdi::Red(p) == 250) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Fail("usage: preview_stage DIR [RUNS [STEPS]]");
    const fs::path dir = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 2000;
    fs::create_directories(dir);
    WriteStrip(dir / "move.ks", 40);
    WriteStrip(dir / "jump.ks", 200);
    WriteBackdrop(dir / "backdrop.bmp");
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::HeadlessScreen screen([](const std::string& problem) { Fail(problem); });
    // The first phases on the plain backdrop, without footprints.
    ui::KeepProgramSettingsIn("");
    ui::ProgramSettings().SetFlag("preview.footprints", false);
    const ModelSources fields{};

    // Opening: from DoModal to the program's first wait for input, which
    // comes after the first frame was presented.
    std::vector<double> opening;
    bench::WatchFilesUnder(dir.string());
    for (int run = 0; run < runs; ++run) {
        Clock::time_point shown;
        bool checked = false;
        screen.Script([&](User& user) {
            shown = Clock::now();
            checked = ShowsTheCharacter(user.Pixels(IDC_STAGE));
            user.Press(VK_ESCAPE);
        });
        CPreview preview(fields, dir.string());
        const Clock::time_point start = Clock::now();
        preview.DoModal();
        if (!checked) Fail("the first frame is not on the stage");
        opening.push_back(Milliseconds(shown - start));
    }
    std::map<std::string, double> walks;
    for (const auto& [path, reads] : bench::ReadsFromTheStart())
        if (path.ends_with(".ks")) walks[fs::path(path).filename().string()] += double(reads) / runs;
    if (walks.size() != 2) Fail("the strips' reading was not counted");

    // Steps, walking right and left in turns, and the press-to-move ticks.
    std::vector<double> stepping;
    int ticksToMove = -1;
    std::optional<CPreview> preview;
    screen.Script([&](User& user) {
        const int x = user.Run([&] { return preview->GetStage()->State().x; });
        user.Press(VK_RIGHT);
        for (int tick = 1; tick <= 3 && ticksToMove < 0; ++tick) {
            user.Advance(CPreview::kStageIntervalMs);
            if (user.Run([&] { return preview->GetStage()->State().x; }) != x) ticksToMove = tick;
        }
        const platform::gdi::Surface before = user.Pixels(IDC_STAGE);
        user.Advance(CPreview::kStageIntervalMs);
        if (before.Pixels().size() == user.Pixels(IDC_STAGE).Pixels().size() &&
            std::equal(before.Pixels().begin(), before.Pixels().end(), user.Pixels(IDC_STAGE).Pixels().begin()))
            Fail("a step changed nothing on the stage");
        user.Run([&] { stepping = TimeSteps(*preview, steps); });
        user.Press(VK_ESCAPE);
    });
    preview.emplace(fields, dir.string());
    preview->DoModal();

    // The stage resized to 512 × 512, the picture behind it at 2×, footprints on.
    ui::ProgramSettings().SetFlag("preview.footprints", true);
    ui::ProgramSettings().Set("preview.backdrop", "picture");
    ui::ProgramSettings().Set("preview.picture", (dir / "backdrop.bmp").string());
    std::vector<double> staged;
    screen.Script([&](User& user) {
        const HWND hwnd = user.Dialog();
        auto stageSize = [&] {
            return user.Run([&] {
                const RECT r = preview->GetStageRect();
                return SIZE{r.right - r.left, r.bottom - r.top};
            });
        };
        const SIZE dialog = user.Run([&] {
            RECT client;
            GetClientRect(hwnd, &client);
            return SIZE{client.right, client.bottom};
        });
        const SIZE stage = stageSize();
        user.Resize(dialog.cx + 2 * kSide - stage.cx, dialog.cy + 2 * kSide - stage.cy);
        if (stageSize().cx != 2 * kSide || stageSize().cy != 2 * kSide) Fail("the stage is not 512 x 512");
        const platform::gdi::Surface box = user.Pixels(IDC_STAGE);
        const RECT r = user.Run([&] { return preview->GetStageRect(); });
        if (box.PixelAt(r.left + 1, r.top + 1) != platform::gdi::MakePixel(60, 160, 90))
            Fail("the picture is not behind the stage");
        user.Press(VK_RIGHT);
        user.Advance(CPreview::kStageIntervalMs);
        if (user.Run([&] { return preview->GetStage()->Footprints().empty(); })) Fail("walking made no footprints");
        user.Run([&] { staged = TimeSteps(*preview, steps); });
        user.Press(VK_ESCAPE);
    });
    preview.emplace(fields, dir.string());
    preview->DoModal();

    const Figures open = Summary(opening), step = Summary(stepping), stagedStep = Summary(staged);
    std::printf("opening to the first frame (2 strips of %d frames of %dx%d): %.2f ms [%.2f-%.2f], goal <= 100 ms\n",
                kFrames, kSide, kSide, open.median, open.fastest, open.slowest);
    for (const auto& [name, perOpening] : walks)
        std::printf("walks over the headers of %s while the dialog opens: %.2f, goal 1\n", name.c_str(), perOpening);
    std::printf("one step (tick, clear, draw, present), %d steps: %.3f ms [%.3f-%.3f], goal <= 1 ms\n", steps,
                step.median, step.fastest, step.slowest);
    std::printf("Right pressed to the first moved frame: %d tick(s), goal <= 1\n", ticksToMove);
    std::printf("one step on 512x512 with footprints and a 256x256 picture at 2x: %.3f ms [%.3f-%.3f], goal <= 2 ms\n",
                stagedStep.median, stagedStep.fastest, stagedStep.slowest);
    const bool walkedOnce = std::ranges::all_of(walks, [](const auto& walk) { return walk.second == 1; });
    return walkedOnce && open.median <= 100 && step.median <= 1 && ticksToMove == 1 && stagedStep.median <= 2 ? 0 : 1;
}
