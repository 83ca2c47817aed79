// Two costs of the kinestrip editor with real frame sets, in the real dialog
// on the headless screen:
//  - one showing of a 1024 x 1024 PNG (reading, decoding, drawing into the
//    picture frame), as a selection or a preview step does it: goal at most
//    10 ms;
//  - 1000 files chosen at once in the file dialog, until the list holds them
//    all in natural order: goal at most 100 ms.
// The PNG and the 1000 files are written into DIR (put it on a tmpfs):
//   editor_png_many /dev/shm/editor-png [SHOWINGS [RUNS]]    (defaults 200 7)
// Before anything is timed, the frame's pixels are compared with the
// picture's and the list with the files' natural order.
#include <spng.h>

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
#include "editor/PreviewView.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/Window.h"
#include "res/Resources.h"
#include "ui/Settings.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Milliseconds;
using platform::screen::User;

constexpr int kSide = 1024;
constexpr int kManyFiles = 1000;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("editor_png_many", why); }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The colour of (x, y): smooth areas and edges, as drawn frames have.
void ColourAt(int x, int y, unsigned char* rgb) {
    rgb[0] = static_cast<unsigned char>(x / 4);
    rgb[1] = static_cast<unsigned char>(y / 4);
    rgb[2] = static_cast<unsigned char>((x / 64 + y / 64) % 2 ? 220 : 30);
}

void WritePng(const std::string& path) {
    std::vector<unsigned char> rows(std::size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) ColourAt(x, y, &rows[(std::size_t(y) * kSide + std::size_t(x)) * 3]);
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = kSide;
    ihdr.height = kSide;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(context, &ihdr);
    int error = spng_encode_image(context, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    void* file = error ? nullptr : spng_get_png_buffer(context, &size, &error);
    spng_ctx_free(context);
    if (!file) Fail("cannot encode the PNG");
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(file), std::streamsize(size));
    std::free(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: editor_png_many DIR [RUNS [SHOWINGS]]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int runs = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 7;
    const int showings = argc > 3 ? std::max(std::atoi(argv[3]), 1) : 200;
    fs::create_directories(folder / "many");
    const std::string png = (folder / "big.png").string();
    WritePng(png);
    std::vector<std::string> many, natural;
    for (int i = kManyFiles; i >= 1; --i)
        many.push_back((folder / "many" / ("frame" + std::to_string(i) + ".bmp")).string());
    // Pictures the editor takes: it reads their headers when they are added.
    const std::vector<std::uint8_t> picture = bench::SolidBitmap24(2, 2, 200, 90, 40);
    for (const std::string& path : many)
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    natural.assign(many.rbegin(), many.rend());

    std::vector<double> showingTimes, addTimes;
    // The user's kept list and settings are neither read nor written.
    KeepEditorListIn("");
    ui::KeepProgramSettingsIn("");
    platform::win::UseResources(res::VelmoraResources());
    platform::screen::HeadlessScreen screen;
    screen.Script([&](User& user) {
        user.Type(IDC_PICTURE_PATH, png);
        user.Click(IDC_ADD);
        user.SelectEntry(IDC_FILE_LIST, 0);
        // The picture is larger than the frame: it is shrunk to the area's
        // height, centred across and at the area's top, nearest neighbour.
        const platform::gdi::Surface frame = user.Pixels(IDC_PICTURE_FRAME);
        const RECT area = PictureArea(frame.Width(), frame.Height());
        const int shown = int(area.bottom - area.top);
        if (kSide <= shown || area.right - area.left < shown) Fail("the PNG is to be larger than the frame's area");
        const int left = frame.Width() / 2 - shown / 2, top = int(area.top);
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                const int sx = x - left, sy = y - top;
                if (sx < 0 || sy < 0 || sx >= shown || sy >= shown) continue;
                if (x >= frame.Width() - 40 && y >= frame.Height() - 20) continue;  // the counter's corner
                unsigned char rgb[3];
                ColourAt(sx * kSide / shown, sy * kSide / shown, rgb);
                if (frame.PixelAt(x, y) != platform::gdi::MakePixel(rgb[0], rgb[1], rgb[2]))
                    Fail("the frame does not show the PNG at " + std::to_string(x) + ", " + std::to_string(y));
            }
        const HWND dialog = user.Dialog(), list = user.Control(IDC_FILE_LIST);
        for (int i = 0; i < showings; ++i)
            showingTimes.push_back(user.Run([&] {
                const Clock::time_point start = Clock::now();
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, LBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list));
                return Milliseconds(Clock::now() - start);
            }));

        for (int run = 0; run < runs; ++run) {
            user.Run([&] { SetFocus(list); });
            user.Press('A', platform::screen::kCtrl);
            user.Press(VK_DELETE);
            user.Click(IDC_SELECT_PICTURE);
            const Clock::time_point start = Clock::now();
            user.FileDialogChoosing(many);  // returns once the program waits again
            addTimes.push_back(Milliseconds(Clock::now() - start));
            const std::vector<std::string> entries =
                user.Run([&] { return platform::win::FindWindow(list)->listEntries; });
            if (entries != natural) Fail("the list does not hold the files in natural order");
        }
        user.Click(IDCANCEL);
    });
    CKSCreator editor(nullptr);
    editor.DoModal();
    if (const std::vector<std::string> problems = screen.Problems(); !problems.empty()) Fail(problems.front());
    if (addTimes.empty()) Fail("the editor did not run its script");
    const double showing = Median(showingTimes), adding = Median(addTimes);
    std::printf("showing one %d x %d PNG (%d times): median %.2f ms, goal <= 10 ms: %s\n", kSide, kSide, showings,
                showing, showing <= 10.0 ? "met" : "NOT met");
    std::printf("%d files chosen at once (%d runs): median %.1f ms, goal <= 100 ms: %s\n", kManyFiles, runs, adding,
                adding <= 100.0 ? "met" : "NOT met");
    return 0;
}
