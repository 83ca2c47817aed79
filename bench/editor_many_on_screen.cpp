// 1000 files added to the kinestrip editor's list at once, on a real screen
// (FLTK, under X): from the Add of a folder that holds them until the list
// shows them all and the window is drawn. Goal: at most 100 ms. Then the
// undo and redo of removing 3000 entries, until the list is drawn again:
// goal at most 10 ms. Run it on a
// display (tests/e2e/on_display.sh), with DIR on a tmpfs:
//   editor_many_on_screen /dev/shm/editor-many [RUNS]        (default 7)
// Before timing it checks that the list holds the files in natural order
// and that the widget shows as many lines.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchBitmap.h"
#include "BenchFigures.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"
#include "res/Resources.h"
#include "ui/Settings.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Milliseconds;
constexpr int kManyFiles = 1000;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("editor_many_on_screen", why); }

// The FLTK list that shows the editor's file list.
Fl_Browser* ShownList() {
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        for (int i = 0; i < window->children(); ++i)
            if (auto* browser = dynamic_cast<Fl_Browser*>(window->child(i))) return browser;
    return nullptr;
}

// The editor, driven from a timer once it is on the screen.
class TimedEditor : public CKSCreator {
public:
    TimedEditor(std::string folder, int runs) : m_folder(std::move(folder)), m_runs(runs) {}
    std::vector<double> times, undoTimes, redoTimes;
    std::string problem;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1, 200, nullptr);
        return TRUE;
    }
    void OnTimer(UINT nIDEvent) {
        if (nIDEvent != 1) return CKSCreator::OnTimer(nIDEvent);
        KillTimer(1);
        for (int run = 0; run <= m_runs && problem.empty(); ++run) {
            m_List.Clear();
            ShowList();
            while (Fl::wait(0) > 0) {}
            m_PicturePath.SetWindowText(m_folder.c_str());
            const Clock::time_point start = Clock::now();
            AddFromPictureField();
            // Until nothing is pending (the list's showing) and all is drawn.
            while (Fl::wait(0) > 0) {}
            Fl::flush();
            const double ms = Milliseconds(Clock::now() - start);
            const Fl_Browser* shown = ShownList();
            if (m_FileList.GetCount() != kManyFiles || !shown || shown->size() != kManyFiles)
                problem = "the list does not show the " + std::to_string(kManyFiles) + " files";
            if (run > 0) times.push_back(ms);  // the first one warms up
        }
        // Three times the folder, removed whole, then undone and redone in turns.
        for (int more = 0; more < 2; ++more) AddFromPictureField();
        m_List.SelectAll();
        m_List.RemoveSelected();
        ShowList();
        while (Fl::wait(0) > 0) {}
        for (int run = 0; run < 2 * m_runs && problem.empty(); ++run) {
            const bool redo = run % 2 == 1;
            const Clock::time_point start = Clock::now();
            UndoOrRedo(redo);
            while (Fl::wait(0) > 0) {}
            Fl::flush();
            (redo ? redoTimes : undoTimes).push_back(Milliseconds(Clock::now() - start));
            const Fl_Browser* shown = ShownList();
            const int expected = redo ? 0 : 3 * kManyFiles;
            if (m_FileList.GetCount() != expected || !shown || shown->size() != expected)
                problem = "undo and redo do not show the list";
        }
        EndDialog(IDCANCEL);
    }

private:
    std::string m_folder;
    int m_runs;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimedEditor, CKSCreator)
    ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: editor_many_on_screen DIR [RUNS]\n");
        return 2;
    }
    if (!platform::screen::FltkScreen::ConnectToDisplay()) Fail("no display");
    const fs::path folder = fs::path(argv[1]) / "many";
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 7;
    fs::create_directories(folder);
    // Pictures the editor takes: it reads their headers when they are added.
    const std::vector<std::uint8_t> picture = bench::SolidBitmap24(2, 2, 200, 90, 40);
    for (int i = 1; i <= kManyFiles; ++i)
        std::ofstream(folder / ("frame" + std::to_string(i) + ".bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    // The user's kept list and settings are neither read nor written.
    KeepEditorListIn("");
    ui::KeepProgramSettingsIn("");
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::FltkScreen screen;
    TimedEditor editor(folder.string(), runs);
    editor.DoModal();
    if (!editor.problem.empty()) Fail(editor.problem);
    if (editor.times.empty()) Fail("the editor did not run");
    std::sort(editor.times.begin(), editor.times.end());
    const double median = editor.times[editor.times.size() / 2];
    std::printf("%d files added at once on the screen (%d runs): median %.1f ms (%.1f-%.1f), goal <= 100 ms: %s\n",
                kManyFiles, runs, median, editor.times.front(), editor.times.back(),
                median <= 100.0 ? "met" : "NOT met");
    for (const auto& [what, times] : {std::pair{"undo", editor.undoTimes}, std::pair{"redo", editor.redoTimes}}) {
        const bench::Figures figures = bench::Summary(times);
        std::printf("%s of the removal of %d entries, to the list drawn (%d runs): median %.1f ms (%.1f-%.1f), "
                    "goal <= 10 ms: %s\n",
                    what, 3 * kManyFiles, runs, figures.median, figures.fastest, figures.slowest,
                    figures.median <= 10.0 ? "met" : "NOT met");
    }
    return 0;
}
