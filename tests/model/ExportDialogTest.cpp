// The model dialog's Export as the user drives it: the choices reach the
// export, refusals say why and write nothing, and a long export shows its
// progress and stops on Cancel with nothing written.
#include "model/ExportDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "model/VelmoraDlg.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "res/Resources.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"

namespace {

using exports::ExportRequest;
using exports::ExportStep;
using platform::screen::User;

class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        std::filesystem::create_directory(dir.Path() / "hero");
        WriteStrip(dir / "walk.ks", 3, 8, 6, [](int i) { return RGB(BYTE(40 + i), 9, 0); });
        WriteStrip(hero + "jump.ks", 2, 8, 6, [](int i) { return RGB(0, BYTE(60 + i), 9); });
    }

    // Runs the Export dialog over the fields; the script must end it.
    INT_PTR Run(const ModelSources& chosen, std::function<void(User&)> steps) {
        screen.Script(std::move(steps));
        CExportDlg dialog(chosen, hero, nullptr, [&](const ExportRequest& request) {
            seen = request;
            return run(request);
        });
        return dialog.DoModal();
    }

    TestScreen screen;
    TempDir dir;
    std::string hero = dir / "hero/";
    std::string out = dir / "out";
    // The walk chosen; the jump is the folder's own.
    ModelSources fields{"", "", "", dir / "walk.ks"};
    ExportCall run = exports::ExportAnimations;
    std::optional<ExportRequest> seen;
};

TEST_F(ExportDialog, TheChoicesReachTheExportAndWhatItWroteIsSaid) {
    const INT_PTR result = Run(fields, [&](User& user) {
        EXPECT_EQ(user.Caption(), "Export");
        EXPECT_EQ(user.Text(IDC_EXPORT_FPS), "10");
        user.SelectEntry(IDC_EXPORT_TARGET, 1);  // Godot 3
        user.SelectEntry(IDC_EXPORT_SHEET, 1);   // Packed
        user.SelectEntry(IDC_EXPORT_BLACK, 1);   // Opaque
        user.Type(IDC_EXPORT_FOLDER, out);
        user.Type(IDC_EXPORT_FPS, "12");
        user.Click(IDOK);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.caption, "Message.");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONINFORMATION));
        EXPECT_TRUE(box.text.starts_with("Exported 2 animations, 5 frames on a sheet of ")) << box.text;
        EXPECT_NE(box.text.find(":\n" + out + "/hero.png\n" + out + "/hero.tres"), std::string::npos) << box.text;
    });
    EXPECT_EQ(result, IDOK) << "the dialog closes once the export is written";
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->target, exports::Target::Godot3);
    EXPECT_EQ(seen->kind, exports::SheetKind::Packed);
    EXPECT_TRUE(seen->transparency.opaque);
    EXPECT_EQ(seen->fps, 12);
    EXPECT_EQ(seen->folder, out);
    EXPECT_EQ(seen->name, "hero");
    ASSERT_TRUE(seen->model);
    EXPECT_EQ(seen->model->move, dir / "walk.ks");
    EXPECT_EQ(seen->model->jump, hero + "jump.ks") << "an empty field is the folder's own file";
    EXPECT_TRUE(seen->sources.empty());
    const std::vector<std::uint8_t> bytes = ReadFileBytes(out + "/hero.tres");
    const std::string resource(bytes.begin(), bytes.end());
    EXPECT_NE(resource.find("format=2"), std::string::npos) << resource;
    EXPECT_NE(resource.find("\"speed\": 12"), std::string::npos) << resource;
}

TEST_F(ExportDialog, RefusedChoicesSayWhyAndWriteNothing) {
    WriteFileBytes(dir / "notes.txt", {'n', 'o'});
    struct Case {
        const char* name;
        ModelSources fields;
        std::string folder, fps;
        std::string says;
    };
    const Case cases[] = {
        {"no folder", fields, "", "10", "Cannot export: Choose the folder the export goes to"},
        {"fps 0", fields, out, "0", "Cannot export: The frames a second must be a number from 1 to 1000"},
        {"fps 1001", fields, out, "1001", "Cannot export: The frames a second must be a number from 1 to 1000"},
        {"fps of words", fields, out, "ten", "Cannot export: The frames a second must be a number from 1 to 1000"},
        {"fps 12x", fields, out, "12x", "Cannot export: The frames a second must be a number from 1 to 1000"},
        {"text as the move frames",
         {"", "", "", dir / "notes.txt"},
         out,
         "10",
         "Cannot export: " + dir / "notes.txt" + ": not a kinestrip file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.fields, [&](User& user) {
            user.Type(IDC_EXPORT_FOLDER, c.folder);
            user.Type(IDC_EXPORT_FPS, c.fps);
            user.Click(IDOK);
            const auto box = user.MessageBox();
            EXPECT_EQ(box.text, c.says);
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(user.Caption(), "Export") << "the dialog stays for another try";
            user.Click(IDCANCEL);
        });
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(ExportDialog, StripsThereAreNoneOfAreNamedAsMakeNamesThem) {
    screen.Script([&](User& user) {
        user.Type(IDC_EXPORT_FOLDER, out);
        user.Click(IDOK);
        EXPECT_EQ(user.MessageBox().text, "Cannot export: The move frames are not chosen");
        user.Click(IDCANCEL);
    });
    CExportDlg dialog(ModelSources{}, "", nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ExportDialog, ALongExportShowsItsStepsAndCancelWritesNothing) {
    std::promise<void> letGo;
    std::shared_future<void> gate = letGo.get_future().share();
    // Held when it comes to laying out the frames, until the test lets it go.
    run = [&](const ExportRequest& request) {
        ExportRequest held = request;
        held.progress = [&](ExportStep step, std::size_t done, std::size_t total) {
            if (!request.progress(step, done, total)) return false;
            if (step == ExportStep::LayingOut) gate.wait();
            return request.progress(step, done, total);
        };
        return exports::ExportAnimations(held);
    };
    Run(fields, [&](User& user) {
        user.Type(IDC_EXPORT_FOLDER, out);
        user.Click(IDOK);  // the export stays at work: the box shows
        ASSERT_NE(user.Caption(), "Export") << "no progress box";
        user.Advance(100);
        EXPECT_EQ(user.Text(IDC_MAKE_PROGRESS_TEXT), "Exporting hero\nLaying out 5 frames...");
        user.Click(IDCANCEL);
        EXPECT_EQ(user.Text(IDC_MAKE_PROGRESS_TEXT), "Exporting hero\nCancelling...");
        letGo.set_value();
        for (int i = 0; i < 5000 && !user.MessageBoxOpen(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            user.Settle();
        }
        EXPECT_EQ(user.MessageBox().text, "The export was cancelled; nothing was written.");
        EXPECT_EQ(user.Caption(), "Export");
        user.Click(IDCANCEL);
    });
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ExportProgressText, SaysEachStep) {
    EXPECT_EQ(ExportProgressText("hero", ExportStep::Reading, 2, false), "Exporting hero\nReading the strips...");
    EXPECT_EQ(ExportProgressText("hero", ExportStep::LayingOut, 1, false), "Exporting hero\nLaying out 1 frame...");
    EXPECT_EQ(ExportProgressText("hero", ExportStep::Encoding, 9, false), "Exporting hero\nMaking the sheet a PNG...");
    EXPECT_EQ(ExportProgressText("hero", ExportStep::Writing, 9, false), "Exporting hero\nWriting the files...");
    EXPECT_EQ(ExportProgressText("hero", ExportStep::Writing, 9, true), "Exporting hero\nCancelling...");
}

TEST(ModelDialogExport, OpensBesideMake) {
    platform::win::UseResources(res::VelmoraResources());
    TestScreen screen;
    screen.Script([&](User& user) {
        user.Click(IDC_EXPORT);
        EXPECT_EQ(user.Caption(), "Export");
        user.Press(VK_ESCAPE);
        EXPECT_EQ(user.Caption(), "Velmora");
        user.Click(IDOK);
    });
    CVelmoraDlg dialog;
    dialog.DoModal();
}

}  // namespace
