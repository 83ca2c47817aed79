// The kinestrip editor's two costly operations, run in the real dialog on
// the headless screen:
//  - one showing of a 1024 × 1024 bitmap (the two opens, the decoding, the
//    drawing into the picture frame), as a selection or a preview step does
//    it: goal at most 5 ms, so that the 100 ms tick leaves the program idle;
//  - "&Make" of the whole list, checking every entry before writing, against
//    `cat` of the same files into one file, the floor of reading and writing
//    those bytes: goal at most 1.2 × cat.
// Inputs come from velmora_gen_bitmaps; put them and the output on a tmpfs:
//   velmora_gen_bitmaps /dev/shm/editor-bench 100 1024 1024
//   editor_show_make /dev/shm/editor-bench [RUNS [SHOWINGS]]    (defaults 7 200)
// Before anything is timed, the frame's pixels are compared with the
// bitmap's and Make's output with the bitmaps, byte for byte; the output's
// size is checked after every timed Make.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "platform/screen/headless/HeadlessScreen.h"
#include "res/Resources.h"
#include "ui/Settings.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Figures;
using bench::Milliseconds;
using bench::Summary;
using platform::screen::User;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("editor_show_make", why); }

std::vector<std::uint8_t> ReadAll(const std::string& path) { return bench::ReadAll("editor_show_make", path); }

// An uncompressed, bottom-up 24-bit bitmap as velmora_gen_bitmaps writes it.
struct Bitmap {
    std::vector<std::uint8_t> file;
    std::int32_t width = 0, height = 0;
    std::uint32_t offset = 0;
    std::size_t rowBytes() const { return (std::size_t(width) * 3 + 3) / 4 * 4; }
    // Red, green, blue of (x, y), top row first.
    const std::uint8_t* blueGreenRed(int x, int y) const {
        return file.data() + offset + std::size_t(height - 1 - y) * rowBytes() + std::size_t(x) * 3;
    }
};
Bitmap LoadBitmap(const std::string& path) {
    Bitmap bitmap{ReadAll(path)};
    if (bitmap.file.size() < 54) Fail(path + " is not a bitmap");
    std::memcpy(&bitmap.offset, bitmap.file.data() + 10, 4);
    std::memcpy(&bitmap.width, bitmap.file.data() + 18, 4);
    std::memcpy(&bitmap.height, bitmap.file.data() + 22, 4);
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.file.size() < bitmap.offset + bitmap.rowBytes() * std::size_t(bitmap.height))
        Fail(path + " is not an uncompressed bottom-up bitmap");
    return bitmap;
}

// The frame shows a square bitmap larger than its area shrunk to the area's
// height, centred across and at the area's top, nearest neighbour.
void CheckShowing(const platform::gdi::Surface& frame, const Bitmap& bitmap) {
    const RECT area = PictureArea(frame.Width(), frame.Height());
    const int shown = int(area.bottom - area.top);
    if (bitmap.width != bitmap.height || bitmap.width <= shown || area.right - area.left < shown)
        Fail("the bitmap is to be a square larger than the frame's area is high");
    const int left = frame.Width() / 2 - shown / 2, top = int(area.top);
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const int sx = x - left, sy = y - top;
            if (sx < 0 || sy < 0 || sx >= shown || sy >= shown) continue;
            if (x >= frame.Width() - 40 && y >= frame.Height() - 20) continue;  // the counter's corner
            const std::uint8_t* p = bitmap.blueGreenRed(sx * bitmap.width / shown, sy * bitmap.height / shown);
            if (frame.PixelAt(x, y) != platform::gdi::MakePixel(p[2], p[1], p[0]))
                Fail("the frame's pixel " + std::to_string(x) + ", " + std::to_string(y) + " is not the bitmap's");
        }
}

std::size_t RecordBytes(const Bitmap& bitmap) { return 24 + bitmap.rowBytes() * std::size_t(bitmap.height); }

// Every record: the header {w, h, 1, 24, 1, size} and the rows with red and blue exchanged.
void CheckStrip(const std::string& output, const std::vector<std::string>& inputs) {
    const std::vector<std::uint8_t> strip = ReadAll(output);
    std::size_t at = 0;
    for (const std::string& input : inputs) {
        const Bitmap bitmap = LoadBitmap(input);
        const std::size_t blockBytes = bitmap.rowBytes() * std::size_t(bitmap.height);
        const std::int32_t expected[6] = {bitmap.width, bitmap.height, 1, 24, 1, std::int32_t(blockBytes)};
        if (strip.size() < at + 24 + blockBytes || std::memcmp(strip.data() + at, expected, 24) != 0)
            Fail("the record of " + input + " is wrong");
        const std::uint8_t* rows = bitmap.file.data() + bitmap.offset;
        const std::uint8_t* pixels = strip.data() + at + 24;
        for (std::size_t row = 0; row < std::size_t(bitmap.height); ++row)
            for (std::size_t x = 0; x < std::size_t(bitmap.width); ++x) {
                const std::size_t i = row * bitmap.rowBytes() + 3 * x;
                if (pixels[i] != rows[i + 2] || pixels[i + 1] != rows[i + 1] || pixels[i + 2] != rows[i])
                    Fail("the pixels of " + input + " are wrong");
            }
        at += 24 + blockBytes;
    }
    if (at != strip.size()) Fail("the strip is longer than its records");
}

double TimeCat(const std::vector<std::string>& inputs, const std::string& output) {
    std::vector<char*> argv{const_cast<char*>("cat")};
    for (const std::string& input : inputs) argv.push_back(const_cast<char*>(input.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    fs::remove(output);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("cat failed");
    const double elapsed = Milliseconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: editor_show_make DIR [RUNS [SHOWINGS]]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 7;
    const int showings = argc > 3 ? std::max(std::atoi(argv[3]), 1) : 200;
    const std::vector<std::string> inputs = bench::BitmapsIn("editor_show_make", folder);
    const std::string output = (folder / "strip.ks").string();
    const Bitmap first = LoadBitmap(inputs.front());
    const std::uint64_t stripBytes = [&] {
        std::uint64_t total = 0;
        for (const std::string& input : inputs) total += RecordBytes(LoadBitmap(input));
        return total;
    }();
    std::uint64_t inputBytes = 0;
    for (const std::string& input : inputs) inputBytes += fs::file_size(input);

    std::vector<double> showingTimes, makeTimes, catTimes;
    // The user's kept list and settings are neither read nor written.
    KeepEditorListIn("");
    ui::KeepProgramSettingsIn("");
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::HeadlessScreen screen;
    screen.Script([&](User& user) {
        user.Type(IDC_PICTURE_PATH, inputs.front());
        user.Click(IDC_ADD);
        user.SelectEntry(IDC_FILE_LIST, 0);
        CheckShowing(user.Pixels(IDC_PICTURE_FRAME), first);
        // The selection handler alone, on the program's thread, as a step runs it.
        const HWND dialog = user.Dialog(), list = user.Control(IDC_FILE_LIST);
        for (int i = 0; i < showings; ++i)
            showingTimes.push_back(user.Run([&] {
                const Clock::time_point start = Clock::now();
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list));
                return Milliseconds(Clock::now() - start);
            }));

        for (std::size_t i = 1; i < inputs.size(); ++i) {
            user.Type(IDC_PICTURE_PATH, inputs[i]);
            user.Click(IDC_ADD);
        }
        user.Type(IDC_OUTPUT_PATH, output);
        auto make = [&] {
            fs::remove(output);
            const Clock::time_point start = Clock::now();
            user.Click(IDC_MAKE);  // returns once "Created!" waits for its OK
            const double elapsed = Milliseconds(Clock::now() - start);
            const auto box = user.MessageBox();
            if (!box.text.starts_with("Created!")) Fail("Make said: " + box.text);
            if (fs::file_size(output) != stripBytes)
                Fail("Make wrote " + std::to_string(fs::file_size(output)) + " bytes");
            return elapsed;
        };
        make();
        CheckStrip(output, inputs);
        // The two take turns, so drift on the machine touches both alike.
        for (int round = 0; round < runs; ++round) {
            if (round % 2) catTimes.push_back(TimeCat(inputs, output));
            makeTimes.push_back(make());
            if (round % 2 == 0) catTimes.push_back(TimeCat(inputs, output));
        }
        fs::remove(output);
        user.Click(IDCANCEL);
    });
    CKSCreator editor(nullptr);
    editor.DoModal();
    if (const std::vector<std::string> problems = screen.Problems(); !problems.empty()) Fail(problems.front());
    if (makeTimes.empty()) Fail("the editor did not run its script");

    const Figures showing = Summary(showingTimes), madeIn = Summary(makeTimes), catIn = Summary(catTimes);
    std::printf("showing one %d x %d bitmap (%d times): median %.2f ms (%.2f-%.2f), goal <= 5 ms: %s\n", first.width,
                first.height, showings, showing.median, showing.fastest, showing.slowest,
                showing.median <= 5.0 ? "met" : "NOT met");
    std::printf("Make of %zu entries, %.1f MB of bitmaps (%d runs): median %.1f ms (%.1f-%.1f)\n", inputs.size(),
                double(inputBytes) / 1e6, runs, madeIn.median, madeIn.fastest, madeIn.slowest);
    std::printf("cat of the same files:                        median %.1f ms (%.1f-%.1f)\n", catIn.median,
                catIn.fastest, catIn.slowest);
    const double ratio = madeIn.median / catIn.median;
    std::printf("Make/cat %.2f, goal <= 1.20: %s\n", ratio, ratio <= 1.20 ? "met" : "NOT met");
    return 0;
}
