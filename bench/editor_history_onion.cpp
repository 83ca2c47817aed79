// The kinestrip editor's list history, onion skin and kept list, run in the
// real dialog on the headless screen (the list box's model stands for the
// list drawn):
//  - undo and redo of a change of a list of 3000 entries (removing them all,
//    reversing them), from the key until the list box holds the list again:
//    goal at most 10 ms;
//  - one preview step with the onion skin of 3 frames at 8x of 256 x 256
//    pictures, and at Fit of 1024 x 1024 ones: goal at most 2 ms;
//  - opening the editor with a kept list of 3000 entries, until its list box
//    holds them: goal at most 100 ms.
// It writes its own pictures into DIR; put it on a tmpfs:
//   editor_history_onion /dev/shm/editor-history [RUNS]        (default 21)
// Before anything is timed it checks that undo gives back the entries,
// that the onion skin changed the frame shown, and that the kept list came
// back whole.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "BenchBitmap.h"
#include "BenchFigures.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "editor/PreviewView.h"
#include "platform/screen/headless/HeadlessScreen.h"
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

constexpr int kEntries = 3000;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("editor_history_onion", why); }

// A bitmap of one colour, w x h.
void WriteBitmap(const fs::path& path, int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::vector<std::uint8_t> file = bench::SolidBitmap24(width, height, red, green, blue);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

std::vector<std::string> EntriesOf(User& user) {
    const HWND list = user.Control(IDC_FILE_LIST);
    return user.Run([&] { return platform::win::FindWindow(list)->listEntries; });
}

// Opens the list's menu with the menu key and gives the id of its item of that text.
UINT ListMenuItem(User& user, const std::string& text) {
    const HWND list = user.Control(IDC_FILE_LIST);
    user.Run([&] { SetFocus(list); });
    user.Press(VK_APPS);
    for (const auto& item : user.PopupMenu())
        if (item.text == text) return item.id;
    Fail("the list's menu has no " + text);
}

// "w3.bmp" for ("w", 3), built a piece at a time (GCC 12 warns falsely of "w" + std::to_string(3)).
std::string Numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    name += ".bmp";
    return name;
}

double Timed(const std::function<void()>& action) {
    const Clock::time_point start = Clock::now();
    action();
    return Milliseconds(Clock::now() - start);
}

void Report(const char* what, const std::vector<double>& times, double goal) {
    const Figures figures = Summary(times);
    std::printf("%s: median %.2f ms (%.2f-%.2f) of %zu, goal <= %.0f ms: %s\n", what, figures.median, figures.fastest,
                figures.slowest, times.size(), goal, figures.median <= goal ? "met" : "NOT MET");
}

void RunEditor(platform::screen::HeadlessScreen& screen) {
    CKSCreator editor(nullptr);
    editor.DoModal();
    if (const std::vector<std::string> problems = screen.Problems(); !problems.empty()) Fail(problems.front());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: editor_history_onion DIR [RUNS]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    fs::remove_all(folder);
    fs::create_directories(folder / "many");
    fs::create_directories(folder / "walk256");
    fs::create_directories(folder / "walk1024");
    for (int i = 0; i < kEntries; ++i) WriteBitmap(folder / "many" / Numbered("f", i), 4, 4, std::uint8_t(i), 90, 200);
    for (int i = 0; i < 7; ++i) {
        WriteBitmap(folder / "walk256" / Numbered("w", i), 256, 256, std::uint8_t(30 * i), 90, 200);
        WriteBitmap(folder / "walk1024" / Numbered("w", i), 1024, 1024, std::uint8_t(30 * i), 90, 200);
    }
    // Nothing of the user's is read or kept.
    ui::KeepProgramSettingsIn("");
    KeepEditorListIn((folder / "editor-list").string());
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::HeadlessScreen screen;

    std::vector<double> undoTimes, redoTimes, stepTimes256, stepTimes1024, openTimes;
    screen.Script([&](User& user) {
        user.Type(IDC_PICTURE_PATH, (folder / "many").string());
        user.Click(IDC_ADD);
        const std::vector<std::string> all = EntriesOf(user);
        if (all.size() != std::size_t(kEntries)) Fail("the folder did not add its " + std::to_string(kEntries));
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.Press('A', platform::screen::kCtrl);
        user.Press(VK_DELETE);
        if (!EntriesOf(user).empty()) Fail("Delete left entries");
        user.Press('Z', platform::screen::kCtrl);
        if (EntriesOf(user) != all) Fail("undo did not give the entries back");
        user.Press('Y', platform::screen::kCtrl);
        for (int run = 0; run < runs; ++run) {
            undoTimes.push_back(Timed([&] { user.Press('Z', platform::screen::kCtrl); }));
            redoTimes.push_back(Timed([&] { user.Press('Y', platform::screen::kCtrl); }));
        }
        user.Press('Z', platform::screen::kCtrl);
        user.ChooseFromPopupMenu(ListMenuItem(user, "Reverse"));
        if (EntriesOf(user).front() != all.back()) Fail("Reverse did not reverse");
        for (int run = 0; run < runs; ++run) {
            undoTimes.push_back(Timed([&] { user.Press('Z', platform::screen::kCtrl); }));
            redoTimes.push_back(Timed([&] { user.Press('Y', platform::screen::kCtrl); }));
        }

        for (const auto& [walk, zoom, times] : {std::tuple{"walk256", PreviewZoom::Eight, &stepTimes256},
                                                std::tuple{"walk1024", PreviewZoom::Fit, &stepTimes1024}}) {
            user.ChooseFromPopupMenu(ListMenuItem(user, "Clear list"));
            user.Type(IDC_PICTURE_PATH, (folder / walk).string());
            user.Click(IDC_ADD);
            user.Run([&] {
                g_PreviewChoices.zoom = zoom;
                g_PreviewChoices.onionFrames = 0;
            });
            user.SelectEntry(IDC_FILE_LIST, 3);
            const platform::gdi::Surface plain = user.Pixels(IDC_PICTURE_FRAME);
            user.Run([&] { g_PreviewChoices.onionFrames = 3; });
            user.SelectEntry(IDC_FILE_LIST, 3);
            const platform::gdi::Surface onion = user.Pixels(IDC_PICTURE_FRAME);
            const int x = plain.Width() / 2, y = plain.Height() / 2;
            if (plain.PixelAt(x, y) == onion.PixelAt(x, y)) Fail("the onion skin did not change the frame");
            // Round the seven, so every step reads what the cache holds and lays six neighbours.
            for (int run = 0; run < runs; ++run) times->push_back(Timed([&] { user.Press(VK_RIGHT); }));
        }
        user.Run([&] { g_PreviewChoices = {}; });
        user.ChooseFromPopupMenu(ListMenuItem(user, "Clear list"));
        user.Type(IDC_PICTURE_PATH, (folder / "many").string());
        user.Click(IDC_ADD);
        user.Click(IDCANCEL);
    });
    RunEditor(screen);

    for (int run = 0; run <= runs; ++run) {
        Clock::time_point start = Clock::now();
        double opened = 0;
        std::size_t shown = 0;
        screen.Script([&](User& user) {
            opened = Milliseconds(Clock::now() - start);
            shown = EntriesOf(user).size();
            user.Click(IDCANCEL);
        });
        RunEditor(screen);
        if (shown != std::size_t(kEntries)) Fail("the kept list came back with " + std::to_string(shown) + " entries");
        if (run > 0) openTimes.push_back(opened);  // the first one warms up
    }

    Report("undo of a change of 3000 entries", undoTimes, 10);
    Report("redo of a change of 3000 entries", redoTimes, 10);
    Report("a step with onion skin 3 at 8x of 256 x 256", stepTimes256, 2);
    Report("a step with onion skin 3 at Fit of 1024 x 1024", stepTimes1024, 2);
    Report("opening with a kept list of 3000", openTimes, 100);
    fs::remove_all(folder);
    return 0;
}
