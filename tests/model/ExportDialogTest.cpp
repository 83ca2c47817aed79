// The model dialog's Export as the user drives it: the choices reach the
// export, refusals say why and write nothing, and a long export shows its
// progress and stops on Cancel with nothing written.
#include "model/ExportDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <optional>
#include <ostream>
#include <thread>

#include "model/VelmoraDlg.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "res/Resources.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

namespace {

using exports::ExportRequest;
using exports::ExportStep;
using platform::screen::User;

// What the dialog shows of its choices: the three lists' entries, the folder
// and the frames a second.
struct Shown {
    // List entries are held as the positions LB_GETCURSEL returns, counted from 0, or -1 (LB_ERR)
    // when a list has no entry selected.
    int target, sheet, black;
    std::string folder, fps;
    // Lets one EXPECT_EQ compare everything an opening shows, so a single lost choice fails the
    // check.
    bool operator==(const Shown&) const = default;
};

// gtest prints a failed comparison through this. {2, 1, 1, "/x", "24"} reads "2/1/1 /x at 24";
// without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << shown.target << "/" << shown.sheet << "/" << shown.black << " " << shown.folder << " at "
               << shown.fps;
}

// Reads the open Export dialog, so call it from a script while that dialog is in front. The list
// positions are asked for inside user.Run, the two texts through user.Text.
Shown ShownBy(User& user) {
    const auto entry = [&](int id) {
        const HWND list = user.Control(id);
        return user.Run([&] { return int(SendMessage(list, LB_GETCURSEL, 0, 0)); });
    };
    // The order must match the members of Shown: the first three are all int, so two swapped lists
    // would still compile.
    return {entry(IDC_EXPORT_TARGET), entry(IDC_EXPORT_SHEET), entry(IDC_EXPORT_BLACK), user.Text(IDC_EXPORT_FOLDER),
            user.Text(IDC_EXPORT_FPS)};
}

// The first entry of each list, no folder and ten frames a second. It is expected both when
// nothing has been kept and when what was kept cannot be used.
const Shown kDefaults{0, 0, 0, "", "10"};

// Runs the real dialog against a scripted user. The export call handed to the dialog notes the
// request in seen and passes it on to run, so a test can check what the dialog asked for, what was
// written, or put its own export in between.
class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        // Each test's own settings: what one export keeps, no other test sees.
        ui::KeepProgramSettingsIn(settings);
        // The folder is made before the jump strip is written into it. The walk stays outside, so
        // it has to be chosen, while the jump is found as the folder's own.
        std::filesystem::create_directory(dir.Path() / "hero");
        // Three walk frames and two jump frames make the 2 animations and 5 frames that the
        // messages count.
        WriteStrip(dir / "walk.ks", 3, 8, 6, [](int i) { return RGB(BYTE(40 + i), 9, 0); });
        WriteStrip(hero + "jump.ks", 2, 8, 6, [](int i) { return RGB(0, BYTE(60 + i), 9); });
    }
    // Turns the settings away from this test's file before the fixture's members, the temporary
    // folder among them, are destroyed.
    void TearDown() override { ui::KeepProgramSettingsIn(""); }

    // Runs the Export dialog over the fields; the script must end it.
    INT_PTR Run(const ModelSources& chosen, std::function<void(User&)> steps) {
        // The script has to be in place before DoModal, which does not return until the dialog has
        // ended.
        screen.Script(std::move(steps));
        // The request is copied before the export runs, so seen is filled even when that export
        // fails or is cancelled. The run member is read at the moment of the call, so a test may
        // replace it any time before the user clicks OK.
        CExportDlg dialog(chosen, hero, nullptr, [&](const ExportRequest& request) {
            seen = request;
            return run(request);
        });
        return dialog.DoModal();
    }

    TestScreen screen;
    // Declared ahead of the paths and the fields, whose initializers use it: members are built in
    // order of declaration.
    TempDir dir;
    std::string settings = dir / "settings.ini";
    std::string hero = dir / "hero/";
    // SetUp leaves this folder uncreated, so its mere existence shows that an export got as far as
    // writing.
    std::string out = dir / "out";
    // The walk chosen; the jump is the folder's own.
    ModelSources fields{"", "", "", dir / "walk.ks"};
    // The real export unless a test assigns another before calling Run.
    ExportCall run = exports::ExportAnimations;
    // Empty until the dialog calls the export, which tells a refused choice from one that went
    // through.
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
        // Only the start is compared, as the sheet's size, which follows, depends on how the
        // frames are packed.
        EXPECT_TRUE(box.text.starts_with("Exported 2 animations, 5 frames on a sheet of ")) << box.text;
        // The files are listed one to a line after the colon, both named after the model.
        EXPECT_NE(box.text.find(":\n" + out + "/hero.png\n" + out + "/hero.tres"), std::string::npos) << box.text;
    });
    EXPECT_EQ(result, IDOK) << "the dialog closes once the export is written";
    // Stops the test here if no export was asked for, since the lines below read through the
    // optional.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->target, exports::Target::Godot3);
    EXPECT_EQ(seen->kind, exports::SheetKind::Packed);
    EXPECT_TRUE(seen->transparency.opaque);
    EXPECT_EQ(seen->fps, 12);
    EXPECT_EQ(seen->folder, out);
    // Taken from the last part of the model folder's path, which ends in "hero/" with its
    // separator.
    EXPECT_EQ(seen->name, "hero");
    ASSERT_TRUE(seen->model);
    EXPECT_EQ(seen->model->move, dir / "walk.ks");
    EXPECT_EQ(seen->model->jump, hero + "jump.ks") << "an empty field is the folder's own file";
    // A request from this dialog names its strips through the model, so the list of separate
    // sources stays empty.
    EXPECT_TRUE(seen->sources.empty());
    // The file itself is read back to see the choices in what was written and not just in the
    // request: format=2 is the text resource format of Godot 3, and the speed is the 12 typed.
    const std::vector<std::uint8_t> bytes = ReadFileBytes(out + "/hero.tres");
    const std::string resource(bytes.begin(), bytes.end());
    EXPECT_NE(resource.find("format=2"), std::string::npos) << resource;
    EXPECT_NE(resource.find("\"speed\": 12"), std::string::npos) << resource;
}

// Four openings share one settings file and their order matters: an export that keeps its choices,
// a Cancel, a refusal, and an export after the settings are read anew.
TEST_F(ExportDialog, AnExportWrittenKeepsItsChoicesForTheNextOpeningAndRun) {
    const Shown chosen{2, 1, 1, out, "24"};  // Aseprite JSON, packed, opaque
    Run(fields, [&](User& user) {
        EXPECT_EQ(ShownBy(user), kDefaults) << "nothing is kept yet";
        user.SelectEntry(IDC_EXPORT_TARGET, chosen.target);
        user.SelectEntry(IDC_EXPORT_SHEET, chosen.sheet);
        user.SelectEntry(IDC_EXPORT_BLACK, chosen.black);
        user.Type(IDC_EXPORT_FOLDER, chosen.folder);
        user.Type(IDC_EXPORT_FPS, chosen.fps);
        user.Click(IDOK);
        user.MessageBox();
    });
    // Read while the same settings are still in use, before anything else could cause them to be
    // saved.
    const std::vector<std::uint8_t> bytes = ReadFileBytes(settings);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("export.fps = 24"), std::string::npos)
        << "saved as the export is written, not only when the program ends";
    // Other choices that end in Cancel, or in a refusal, keep nothing.
    Run(fields, [&](User& user) {
        EXPECT_EQ(ShownBy(user), chosen);
        user.SelectEntry(IDC_EXPORT_TARGET, 0);
        user.Type(IDC_EXPORT_FPS, "5");
        user.Click(IDCANCEL);
    });
    // The empty folder causes the refusal. The sheet is changed along with it, so a dialog that
    // kept choices on a refusal would show sheet 0 in the last opening instead of 1.
    Run(fields, [&](User& user) {
        user.SelectEntry(IDC_EXPORT_SHEET, 0);
        user.Type(IDC_EXPORT_FOLDER, "");
        user.Click(IDOK);
        user.MessageBox();
        user.Click(IDCANCEL);
    });
    // A later run reads them from the file.
    ui::KeepProgramSettingsIn(settings);
    // Forgets the first export's request; otherwise the checks below would pass on it even if the
    // last run exported nothing.
    seen.reset();
    // Nothing is typed or selected here, so the request can only be made of the kept choices.
    Run(fields, [&](User& user) {
        EXPECT_EQ(ShownBy(user), chosen);
        user.Click(IDOK);
        user.MessageBox();
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->target, exports::Target::Aseprite);
    EXPECT_EQ(seen->kind, exports::SheetKind::Packed);
    EXPECT_TRUE(seen->transparency.opaque);
    EXPECT_EQ(seen->folder, out);
    EXPECT_EQ(seen->fps, 24);
}

TEST_F(ExportDialog, KeptValuesItCannotUseGiveTheDefaults) {
    // 0 and 1001 lie just outside the range of 1 to 1000, "ten" and "12.5" are no whole numbers,
    // and the other values match no choice. Keys a file leaves out must give their defaults as
    // well.
    const std::vector<std::string> files = {
        "export.target = unity\nexport.sheet = round\nexport.black = grey\nexport.fps = 0\n",
        "export.target = Godot 3\nexport.sheet = 1\nexport.black = \nexport.fps = 1001\n",
        "export.target = godot4x\nexport.fps = ten\n",
        "export.fps = 12.5\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        WriteFileBytes(settings, std::vector<std::uint8_t>(file.begin(), file.end()));
        // Repeated after each rewrite, so that the dialog meets this file's values and not those
        // taken up earlier.
        ui::KeepProgramSettingsIn(settings);
        Run(fields, [&](User& user) {
            EXPECT_EQ(ShownBy(user), kDefaults);
            user.Click(IDCANCEL);
        });
    }
}

TEST_F(ExportDialog, RefusedChoicesSayWhyAndWriteNothing) {
    // A file that exists but holds no strip, so the refusal comes from its content and not from
    // its absence.
    WriteFileBytes(dir / "notes.txt", {'n', 'o'});
    struct Case {
        const char* name;
        ModelSources fields;
        std::string folder, fps;
        std::string says;
    };
    // Each row spoils one choice and leaves the others good. The name fields in these rows is the
    // fixture's member, with the walk chosen.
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
        // Checked after every case, so a folder left behind is reported under the case that made
        // it.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// With neither a model folder nor chosen files, both strips are lacking, and the move frames are
// the ones named.
TEST_F(ExportDialog, StripsThereAreNoneOfAreNamedAsMakeNamesThem) {
    screen.Script([&](User& user) {
        user.Type(IDC_EXPORT_FOLDER, out);
        user.Click(IDOK);
        EXPECT_EQ(user.MessageBox().text, "Cannot export: The move frames are not chosen");
        user.Click(IDCANCEL);
    });
    // Built here and not through Run, which passes the hero folder and so would supply a jump
    // strip.
    CExportDlg dialog(ModelSources{}, "", nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The export is stopped at a known point, so the clicks on the progress box do not race with its
// work.
TEST_F(ExportDialog, ALongExportShowsItsStepsAndCancelWritesNothing) {
    // The export waits on this future while the script works the dialog. Once the promise is set,
    // every later wait returns at once, however often the step is reported.
    std::promise<void> letGo;
    std::shared_future<void> gate = letGo.get_future().share();
    // Held when it comes to laying out the frames, until the test lets it go.
    run = [&](const ExportRequest& request) {
        // A copy, because the request is const and its own progress call is still needed: the
        // wrapper below calls request.progress, the dialog's, and not itself.
        ExportRequest held = request;
        held.progress = [&](ExportStep step, std::size_t done, std::size_t total) {
            // Told before the wait, so that the box can show the step while the export is held.
            if (!request.progress(step, done, total)) return false;
            if (step == ExportStep::LayingOut) gate.wait();
            // Asked again after the wait: the first answer was given before the user clicked
            // Cancel and would let the export go on.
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
        // Cancel only asks the export to stop. It is still waiting at the gate, so the box stays
        // and says so.
        EXPECT_EQ(user.Text(IDC_MAKE_PROGRESS_TEXT), "Exporting hero\nCancelling...");
        // Let go only after the click, so the second progress call is sure to find the cancel.
        letGo.set_value();
        // The export ends in its own time, so the script looks for the closing message up to 5000
        // times with a real millisecond between, then lets the screen catch up each time.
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

// The count shows only while laying out, where 1 gives "frame" in the singular. A cancel outweighs
// the step, as the last line shows for Writing.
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
        // Escape closes the Export dialog alone; the model dialog behind it needs its own click to
        // end.
        user.Press(VK_ESCAPE);
        EXPECT_EQ(user.Caption(), "Velmora");
        user.Click(IDOK);
    });
    CVelmoraDlg dialog;
    dialog.DoModal();
}

}  // namespace
