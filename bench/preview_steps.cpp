// The kinestrip editor's preview steps, in the real dialog:
//  - at 30 frames a second over 100 bitmaps of 1024 × 1024 at Fit, on real
//    windows (FLTK, so it needs a display: tests/e2e/on_display.sh gives one)
//    for a minute, each bitmap met there for the first time: no step skipped,
//    none later than one tick, counted from the times the timer's messages
//    arrive;
//  - then one step (the timer's message to the editor: the loading, the zoom
//    and the drawing into the picture frame) at 8× of a 256 × 256 bitmap and
//    at Fit of 1024 × 1024 ones, on the headless screen, timed on the
//    program's thread: the first showing of each, and steps again (drawn
//    from what was composed): goal at most 2 ms each.
// Inputs come from velmora_gen_bitmaps; put them on a tmpfs:
//   velmora_gen_bitmaps /dev/shm/preview-small 1 256 256
//   velmora_gen_bitmaps /dev/shm/preview-large 100 1024 1024
//   preview_steps SMALL_DIR LARGE_DIR [SECONDS [STEPS]]    (defaults 60 200)
// Before anything is timed, the frame's pixels are compared with the
// bitmap's, zoomed as the choice says.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "editor/PreviewView.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "res/Resources.h"
#include "ui/Settings.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Figures;
using bench::Milliseconds;
using bench::Summary;
using platform::screen::User;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("preview_steps", why); }

// Blue, green, red of (x, y), top row first, of a bottom-up 24-bit bitmap.
struct Bitmap {
    std::vector<std::uint8_t> file;
    std::int32_t width = 0, height = 0;
    std::uint32_t offset = 0;
    std::uint32_t At(int x, int y) const {
        const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
        const std::uint8_t* p = file.data() + offset + std::size_t(height - 1 - y) * rowBytes + std::size_t(x) * 3;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};
Bitmap LoadBitmap(const std::string& path) {
    Bitmap bitmap;
    bitmap.file.resize(fs::file_size(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || std::fread(bitmap.file.data(), 1, bitmap.file.size(), file) != bitmap.file.size())
        Fail("cannot read " + path);
    std::fclose(file);
    std::memcpy(&bitmap.offset, bitmap.file.data() + 10, 4);
    std::memcpy(&bitmap.width, bitmap.file.data() + 18, 4);
    std::memcpy(&bitmap.height, bitmap.file.data() + 22, 4);
    if (bitmap.height <= 0) Fail(path + " is not a bottom-up bitmap");
    return bitmap;
}

struct StepFigures {
    Figures first;  // the first showing of each bitmap: loading and composing
    Figures again;  // later ones, drawn from what was composed
};

// Times the preview's steps over the bitmaps at a zoom: once round them (each
// shown for the first time), then steps more; what the first step drew is checked.
StepFigures TimeSteps(const std::vector<std::string>& paths, PreviewZoom zoom, int steps) {
    // On the checkerboard: the run at 30 frames a second composed on the
    // dialog's colour, so every bitmap is shown here for the first time.
    g_PreviewChoices = {};
    g_PreviewChoices.zoom = zoom;
    g_PreviewChoices.background = PreviewBackground::Checkerboard;
    g_PreviewIndex = -1;  // the first step shows the first entry
    std::vector<double> first, again;
    platform::screen::HeadlessScreen screen([](const std::string& problem) { Fail(problem); });
    screen.Script([&](User& user) {
        for (const std::string& path : paths) {
            user.Type(IDC_PICTURE_PATH, path);
            user.Click(IDC_ADD);
        }
        const HWND dialog = user.Dialog();
        auto step = [&] {
            const Clock::time_point start = Clock::now();
            SendMessage(dialog, WM_TIMER, kPreviewTimer, 0);
            return Milliseconds(Clock::now() - start);
        };
        first.push_back(user.Run(step));
        // The frame shows the bitmap centred, scaled by the zoom: 8× or, for a
        // square larger than the frame, the frame's height.
        const Bitmap bitmap = LoadBitmap(paths.front());
        const platform::gdi::Surface pixels = user.Pixels(IDC_PICTURE_FRAME);
        const RECT area = PictureArea(pixels.Width(), pixels.Height());
        if (zoom == PreviewZoom::Fit && bitmap.width != bitmap.height) Fail("the Fit bitmap is to be square");
        const int shown = zoom == PreviewZoom::Eight ? bitmap.width * 8 : int(area.bottom - area.top);
        // Centred on the frame; one the area holds stays inside it, below the caption.
        auto placed = [](int centre, int size, LONG low, LONG high) {
            return size <= high - low ? std::clamp(centre - size / 2, int(low), int(high) - size) : centre - size / 2;
        };
        const int left = placed(pixels.Width() / 2, shown, area.left, area.right),
                  top = placed(pixels.Height() / 2, shown, area.top, area.bottom);
        for (int y = std::max(int(area.top), top); y < std::min(int(area.bottom), top + shown); ++y)
            for (int x = std::max(int(area.left), left); x < std::min(int(area.right), left + shown); ++x) {
                // The step's counter lies over the bottom right corner.
                if (x >= area.right - 40 && y >= area.bottom - 16) continue;
                const int px = int(std::int64_t(x - left) * bitmap.width / shown);
                const int py = int(std::int64_t(y - top) * bitmap.height / shown);
                if ((pixels.PixelAt(x, y) & 0xFFFFFFu) != bitmap.At(px, py))
                    Fail("the frame's pixel at " + std::to_string(x) + ", " + std::to_string(y) +
                         " is not the bitmap's");
            }
        for (std::size_t i = 1; i < paths.size(); ++i) first.push_back(user.Run(step));
        for (int i = 0; i < steps; ++i) again.push_back(user.Run(step));
        user.Click(IDCANCEL);
    });
    CKSCreator editor(nullptr);
    editor.DoModal();
    g_PreviewChoices = {};
    return {Summary(first), Summary(again)};
}

// The editor, noting when each timer message reaches it and what it showed.
class CTimedEditor : public CKSCreator {
public:
    struct Tick {
        std::uint64_t atMs;
        std::int32_t shown;
        double tookMs;
    };
    std::vector<Tick> m_Ticks;

protected:
    void OnTimer(UINT id) {
        const std::uint64_t at = platform::screen::CurrentScreen().NowMs();
        const Clock::time_point start = Clock::now();
        CKSCreator::OnTimer(id);
        m_Ticks.push_back({at, g_PreviewIndex, Milliseconds(Clock::now() - start)});
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTimedEditor, CKSCreator)
    ON_WM_TIMER()
END_MESSAGE_MAP()

std::vector<std::string> g_Entries;
std::uint64_t g_RunMs = 0;

// Set up from inside the editor's own loop: entries, 30 frames a second, Fit, Preview.
void StartPreview(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    const HWND editor = platform::win::ActiveModalWindow();
    const HWND list = GetDlgItem(editor, IDC_FILE_LIST);
    for (const std::string& path : g_Entries)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    SendMessage(editor, WM_COMMAND, MAKEWPARAM(IDC_PREVIEW, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(editor, IDC_PREVIEW)));
    SetTimer(nullptr, 0, UINT(g_RunMs), [](HWND, UINT, UINT_PTR end, DWORD) {
        KillTimer(nullptr, end);
        EndDialog(platform::win::ActiveModalWindow(), IDCANCEL);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_steps SMALL_DIR LARGE_DIR [SECONDS [STEPS]]\n");
        return 2;
    }
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    const int steps = argc > 4 ? std::atoi(argv[4]) : 200;
    if (seconds <= 0 || steps <= 0) Fail("SECONDS and STEPS are counts above 0");
    // The user's kept list and settings are neither read nor written.
    KeepEditorListIn("");
    ui::KeepProgramSettingsIn("");
    platform::win::UseResources(res::VelmoraResources());
    const std::vector<std::string> small = bench::BitmapsIn("preview_steps", argv[1]),
                                   large = bench::BitmapsIn("preview_steps", argv[2]);

    if (!platform::screen::FltkScreen::ConnectToDisplay()) Fail("no display for the run at 30 frames a second");
    g_Entries = large;
    g_RunMs = std::uint64_t(seconds) * 1000;
    g_PreviewChoices = {};
    g_PreviewChoices.framesPerSecond = 30;
    g_PreviewChoices.zoom = PreviewZoom::Fit;
    g_PreviewIndex = 0;
    std::vector<CTimedEditor::Tick> ticks;
    {
        platform::screen::FltkScreen screen;
        CTimedEditor editor;
        SetTimer(nullptr, 0, 1, StartPreview);
        editor.DoModal();
        ticks = editor.m_Ticks;
    }
    const UINT interval = PreviewIntervalMs(30);
    if (ticks.size() < 2) Fail("the preview did not step");
    std::size_t skipped = 0, late = 0;
    std::uint64_t longestGap = 0;
    std::vector<double> took;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const std::uint64_t gap = ticks[i].atMs - ticks[i - 1].atMs;
        longestGap = std::max(longestGap, gap);
        if (gap > 2 * std::uint64_t(interval)) ++late;
        if (ticks[i].shown != (ticks[i - 1].shown + 1) % std::int32_t(large.size())) ++skipped;
        took.push_back(ticks[i].tookMs);
    }
    const Figures step = Summary(took);
    const double span = double(ticks.back().atMs - ticks.front().atMs) / 1000.0;
    std::printf("30 frames a second, Fit, %zu bitmaps, %d s: %zu steps (%.2f a second), %zu skipped, %zu late by more "
                "than a tick (%u ms), longest gap %llu ms; a step %.3f ms (%.3f-%.3f)\n",
                large.size(), seconds, ticks.size(), double(ticks.size() - 1) / span, skipped, late, interval,
                static_cast<unsigned long long>(longestGap), step.median, step.fastest, step.slowest);
    // Timed after the run, which met every bitmap for the first time.
    const StepFigures eight = TimeSteps({small.front()}, PreviewZoom::Eight, steps);
    const StepFigures fit = TimeSteps(large, PreviewZoom::Fit, steps);
    auto say = [](const char* what, const StepFigures& figures) {
        std::printf("%s: first showing %.3f ms (%.3f-%.3f); a step again %.3f ms (%.3f-%.3f)\n", what,
                    figures.first.median, figures.first.fastest, figures.first.slowest, figures.again.median,
                    figures.again.fastest, figures.again.slowest);
    };
    say("8x, one bitmap of 256 x 256", eight);
    say("Fit, 100 bitmaps of 1024 x 1024", fit);

    return skipped == 0 && late == 0 ? 0 : 1;
}
