// The kinestrip editor resized on a real screen (FLTK, under X) with 3000
// entries in its list and a 1024 × 1024 picture shown: from the window's new
// size until the list, the frame and the picture are laid out and drawn
// again. Goal: at most 16 ms. Run it on a display (tests/e2e/on_display.sh),
// with DIR on a tmpfs:
//   editor_resize_on_screen /dev/shm/editor-resize [RUNS]        (default 21)
// Before timing it checks that the list and the frame took the room gained
// and that the picture is drawn in the frame's new middle.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "editor/KSCreator.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/Input.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"
#include "res/Resources.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Milliseconds;
constexpr int kEntries = 3000;
constexpr int kSide = 1024;
constexpr std::uint8_t kBlue = 200, kGreen = 60, kRed = 20;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("editor_resize_on_screen", why); }

void WriteBitmap(const fs::path& path) {
    const std::uint32_t rowBytes = kSide * 3, pixels = rowBytes * kSide;
    std::vector<std::uint8_t> file(54 + pixels);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) file[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    file[26] = 1, file[28] = 24;
    put32(34, pixels);
    for (std::uint32_t at = 54; at < file.size(); at += 3) file[at] = kBlue, file[at + 1] = kGreen, file[at + 2] = kRed;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

class TimedEditor : public CKSCreator {
public:
    TimedEditor(std::string picture, int runs) : m_picture(std::move(picture)), m_runs(runs) {}
    std::vector<double> times;
    std::string problem;

protected:
    BOOL OnInitDialog() override {
        CKSCreator::OnInitDialog();
        for (int i = 0; i < kEntries; ++i) m_FileList.AddString(m_picture.c_str());
        SetTimer(1, 200, nullptr);
        return TRUE;
    }
    void OnTimer(UINT nIDEvent) {
        if (nIDEvent != 1) return CKSCreator::OnTimer(nIDEvent);
        KillTimer(1);
        platform::win::input::SelectListEntry(m_FileList.m_hWnd, 0);
        while (Fl::wait(0) > 0) {}
        Fl_Window* window = Fl::first_window();
        if (!window) {
            problem = "the editor is not on the screen";
        } else {
            const int width = window->w(), height = window->h();
            for (int run = 0; run <= m_runs && problem.empty(); ++run) {
                // Larger and smaller, as a drag of the border goes, each
                // size new: no picture composed for a size before is reused.
                const int grown = run % 2 == 0 ? 300 + run : run;
                const Clock::time_point start = Clock::now();
                window->resize(window->x(), window->y(), width + grown, height + grown);
                while (Fl::wait(0) > 0) {}
                Fl::flush();
                const double ms = Milliseconds(Clock::now() - start);
                Check(width + grown, height + grown);
                if (run > 0) times.push_back(ms);  // the first one warms up
            }
        }
        EndDialog(IDCANCEL);
    }

private:
    void Check(int width, int height) {
        const platform::win::Window* dialog = platform::win::FindWindow(m_hWnd);
        const platform::win::Window* frame = platform::win::FindWindow(m_PictureFrame.m_hWnd);
        if (dialog->Width() != width || dialog->Height() != height) problem = "the model did not take the new size";
        const RECT list = platform::win::FindWindow(m_FileList.m_hWnd)->rect;
        if (list.bottom < frame->rect.bottom - 1 || frame->rect.right < width - 10)
            problem = "the list and the frame did not take the room";
        const platform::gdi::Pixel middle =
            frame->surface ? frame->surface->PixelAt(frame->Width() / 2, frame->Height() / 2) : 0;
        if ((middle & 0xFFFFFFu) != (platform::gdi::MakePixel(kRed, kGreen, kBlue) & 0xFFFFFFu))
            problem = "the picture is not drawn in the frame's middle";
    }

    std::string m_picture;
    int m_runs;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimedEditor, CKSCreator)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: editor_resize_on_screen DIR [RUNS]\n");
        return 2;
    }
    if (!platform::screen::FltkScreen::ConnectToDisplay()) Fail("no display");
    const fs::path folder = argv[1];
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 21;
    fs::create_directories(folder);
    const fs::path picture = folder / "large.bmp";
    WriteBitmap(picture);
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::FltkScreen screen;
    TimedEditor editor(picture.string(), runs);
    editor.DoModal();
    if (!editor.problem.empty()) Fail(editor.problem);
    if (editor.times.empty()) Fail("the editor did not run");
    const bench::Figures figures = bench::Summary(editor.times);
    std::printf("editor resized with %d entries and a %d x %d picture (%d runs): median %.1f ms (%.1f-%.1f), "
                "goal <= 16 ms: %s\n",
                kEntries, kSide, kSide, runs, figures.median, figures.fastest, figures.slowest,
                figures.median <= 16.0 ? "met" : "NOT met");
    return 0;
}
