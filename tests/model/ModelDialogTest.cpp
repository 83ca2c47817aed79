// The model dialog as the user drives it: choosing files, making the
// model folder, and the dialogs it opens.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>

#include "model/VelmoraDlg.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/MessageLoop.h"
#include "res/Resources.h"
#include "support/FileRequestChecks.h"
#include "support/Limits.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"

namespace {

using platform::screen::User;
using Bytes = std::vector<std::uint8_t>;

class ModelDialog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        WriteFileBytes(dir / "hero-jump.wav", {'j', 'w'});
        WriteFileBytes(dir / "hero-move.wav", {'m', 'w', 'w'});
        WriteFileBytes(dir / "hero-jump.ks", {'j', 'k', 's', 's'});
        WriteFileBytes(dir / "hero-move.ks", {'m', 'k', 's', 's', 's'});
        std::filesystem::create_directory(dir.Path() / "hero");
    }

    void TypeSources(User& user) {
        user.Type(IDC_JUMP_SOUND, dir / "hero-jump.wav");
        user.Type(IDC_MOVE_SOUND, dir / "hero-move.wav");
        user.Type(IDC_JUMP_FRAMES, dir / "hero-jump.ks");
        user.Type(IDC_MOVE_FRAMES, dir / "hero-move.ks");
    }

    // Runs the dialog with the script; the script must end it.
    void Run(std::function<void(User&)> steps) {
        screen.Script(std::move(steps));
        CVelmoraDlg dialog;
        dialog.DoModal();
    }

    TestScreen screen;
    TempDir dir;
    std::string folder = dir / "hero/";
};

TEST_F(ModelDialog, MakeCopiesTheFourFilesUnderTheirFixedNames) {
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Created!");
        EXPECT_EQ(box.caption, "Message.");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONINFORMATION));
        EXPECT_EQ(box.owner, user.Dialog());
        user.Click(IDOK);  // "&Exit"
    });
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), (Bytes{'j', 'w'}));
    EXPECT_EQ(ReadFileBytes(folder + "move.wav"), (Bytes{'m', 'w', 'w'}));
    EXPECT_EQ(ReadFileBytes(folder + "jump.ks"), (Bytes{'j', 'k', 's', 's'}));
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), (Bytes{'m', 'k', 's', 's', 's'}));
}

TEST_F(ModelDialog, MakingAgainNamesAllFourInOrderAndReplacesNothing) {
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Type(IDC_JUMP_SOUND, dir / "hero-move.wav");  // another source, same destination
        user.Click(IDC_MAKE);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_EQ(box.text, "Cannot make the model:\n" + folder + "jump.wav: already exists, kept unchanged\n" +
                                folder + "move.wav: already exists, kept unchanged\n" + folder +
                                "jump.ks: already exists, kept unchanged\n" + folder +
                                "move.ks: already exists, kept unchanged");
        user.Press(VK_ESCAPE);
    });
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), (Bytes{'j', 'w'}));
}

TEST_F(ModelDialog, AnExistingMoveStripIsKeptAndTheOthersAreMade) {
    WriteFileBytes(folder + "move.ks", {'o', 'l', 'd'});
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text,
                  "Cannot make the model:\n" + folder + "move.ks: already exists, kept unchanged");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(FileExists(folder + "jump.wav") && FileExists(folder + "move.wav") && FileExists(folder + "jump.ks"));
}

TEST_F(ModelDialog, AFolderWithoutItsSeparatorStillReceivesTheFiles) {
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, dir / "hero");
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    EXPECT_TRUE(FileExists(folder + "jump.wav"));
    EXPECT_FALSE(FileExists(dir / "herojump.wav"));
}

TEST_F(ModelDialog, AllFieldsEmptyCopiesNothingAnywhere) {
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Run([&](User& user) {
        user.Click(IDC_MAKE);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot find model folder");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        user.Click(IDOK);
    });
    std::filesystem::current_path(before);
    for (const char* name : {"jump.wav", "move.wav", "jump.ks", "move.ks"}) EXPECT_FALSE(FileExists(dir / name));
}

TEST_F(ModelDialog, EachMissingPieceIsNamedWithItsReason) {
    Run([&](User& user) {
        user.Type(IDC_JUMP_SOUND, dir / "hero-jump.wav");
        user.Type(IDC_MOVE_SOUND, dir / "gone.wav");
        user.Type(IDC_MODEL_FOLDER, dir / "no-such-folder/");
        user.Click(IDC_MAKE);
        const std::string missing = dir / "no-such-folder/";
        EXPECT_EQ(user.MessageBox().text, "Cannot make the model:\n" + missing + "jump.wav: folder not found\n" +
                                              missing + "move.wav: source not found\n" + missing +
                                              "jump.ks: source not found\n" + missing + "move.ks: source not found");
        user.Click(IDOK);
    });
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "no-such-folder"));
}

TEST_F(ModelDialog, TheSameSoundChosenTwiceIsCopiedUnderBothNames) {
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_JUMP_SOUND, dir / "hero-move.wav");
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), ReadFileBytes(folder + "move.wav"));
}

TEST_F(ModelDialog, PathsLongerThan255CharactersAreUsedWhole) {
    std::filesystem::path deep = dir.Path();
    for (int i = 0; i < 6; ++i) deep /= std::string(50, char('a' + i));
    std::filesystem::create_directories(deep);
    const std::string longFolder = deep.string() + "/";
    ASSERT_GT(longFolder.size(), 300u);
    const std::string longSource = longFolder + "source.wav";
    WriteFileBytes(longSource, {'l', 'o', 'n', 'g'});
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MOVE_SOUND, longSource);
        user.Type(IDC_MODEL_FOLDER, longFolder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(longFolder + "move.wav"), (Bytes{'l', 'o', 'n', 'g'}));
}

TEST_F(ModelDialog, SourcesThatVanishOrChangeAfterTheirChoiceAreTakenAsTheyAreAtMake) {
    Run([&](User& user) {
        user.Click(IDC_SELECT_JUMP_SOUND);
        user.FileDialog(dir / "hero-jump.wav");
        user.Click(IDC_SELECT_MOVE_FRAMES);
        user.FileDialog(dir / "hero-move.ks");
        user.Type(IDC_MOVE_SOUND, dir / "hero-move.wav");
        user.Type(IDC_JUMP_FRAMES, dir / "hero-jump.ks");
        std::filesystem::remove(dir.Path() / "hero-jump.wav");
        WriteFileBytes(dir / "hero-move.ks", {'n', 'e', 'w'});
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Cannot make the model:\n" + folder + "jump.wav: source not found");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), (Bytes{'n', 'e', 'w'}));
}

TEST_F(ModelDialog, AReadOnlyFolderIsReportedForEveryFile) {
    const ReadOnlyFolder locked(dir / "locked");
    if (!locked.Ready()) GTEST_SKIP() << "no read-only folder can be had here";
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, locked.Path());
        user.Click(IDC_MAKE);
        const std::string at = locked.Path() + "/";
        EXPECT_EQ(user.MessageBox().text, "Cannot make the model:\n" + at + "jump.wav: access denied\n" + at +
                                              "move.wav: access denied\n" + at + "jump.ks: access denied\n" + at +
                                              "move.ks: access denied");
        user.Click(IDOK);
    });
    EXPECT_TRUE(std::filesystem::is_empty(locked.Path()));
}

TEST_F(ModelDialog, AFullDiskLeavesNoPartialCopy) {
    // Files may not grow past 3 bytes: the sounds fit, the strips do not.
    std::optional<FileSizeLimit> limit(std::in_place, 3);
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text,
                  "Cannot make the model:\n" + folder + "jump.ks: disk full\n" + folder + "move.ks: disk full");
        user.Click(IDOK);
    });
    limit.reset();
    EXPECT_TRUE(FileExists(folder + "jump.wav") && FileExists(folder + "move.wav"));
    EXPECT_FALSE(FileExists(folder + "jump.ks"));
    EXPECT_FALSE(FileExists(folder + "move.ks"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "a scratch file was left";
}

struct Selection {
    int button;
    int edit;
    const char* description;
    const char* pattern;
    friend void PrintTo(const Selection& s, std::ostream* out) { *out << "button " << s.button; }
};

class Selecting : public ModelDialog, public ::testing::WithParamInterface<Selection> {};

TEST_P(Selecting, ShowsItsFilterAndReplacesTheWholeText) {
    const Selection& selection = GetParam();
    Run([&](User& user) {
        user.Type(selection.edit, "typed by hand");
        user.Click(selection.button);
        const auto request = user.FileDialog(std::nullopt);  // cancelled
        EXPECT_EQ(user.Text(selection.edit), "typed by hand");
        ExpectSelectRequest(request, false, {selection.description, selection.pattern}, {"Any Files *.*", "*.*"});

        user.Click(selection.button);
        user.FileDialog("/models/chosen file.bin");
        EXPECT_EQ(user.Text(selection.edit), "/models/chosen file.bin");
        user.Click(IDOK);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Selecting,
    ::testing::Values(Selection{IDC_SELECT_JUMP_FRAMES, IDC_JUMP_FRAMES, "Kinestrip Files *.ks", "*.ks"},
                      Selection{IDC_SELECT_MOVE_FRAMES, IDC_MOVE_FRAMES, "Kinestrip Files *.ks", "*.ks"},
                      Selection{IDC_SELECT_MOVE_SOUND, IDC_MOVE_SOUND, "Waveaudio Files *.wav", "*.wav"},
                      Selection{IDC_SELECT_JUMP_SOUND, IDC_JUMP_SOUND, "Waveaudio Files *.wav", "*.wav"}));

TEST_F(ModelDialog, EnterInAnEditKeepsTheDialogOpen) {
    bool stillOpen = false;
    Run([&](User& user) {
        const HWND main = user.Dialog();
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MODEL_FOLDER);
        user.Press(VK_RETURN);
        stillOpen = user.Dialog() == main && user.Text(IDC_MODEL_FOLDER) == folder;
        user.Press(VK_ESCAPE);
    });
    EXPECT_TRUE(stillOpen);
}

TEST_F(ModelDialog, TheAboutAndPreviewButtonsOpenTheirDialogsAndComeBack) {
    Run([&](User& user) {
        const HWND main = user.Dialog();
        user.Click(IDC_ABOUT);
        EXPECT_EQ(user.Caption(), "About Velmora");
        user.Click(IDOK);
        EXPECT_EQ(user.Dialog(), main);

        user.Click(IDC_PREVIEW);
        EXPECT_NE(user.Dialog(), main);
        EXPECT_EQ(user.Caption(), "Velmora");
        user.Press(VK_ESCAPE);
        EXPECT_EQ(user.Dialog(), main);

        user.Click(IDC_DESCRIPTION);  // does nothing
        EXPECT_EQ(user.Dialog(), main);
        EXPECT_FALSE(user.MessageBoxOpen());
        user.CloseBox();
    });
}

TEST_F(ModelDialog, TheKinestripEditorButtonOpensTheEditorAndClosingItComesBack) {
    Run([&](User& user) {
        const HWND main = user.Dialog();
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_KINESTRIP_EDITOR);
        EXPECT_NE(user.Dialog(), main);
        EXPECT_EQ(user.Caption(), "Kinestrip Creator");
        user.Click(IDCANCEL);  // "&Close"
        EXPECT_EQ(user.Dialog(), main);
        EXPECT_EQ(user.Text(IDC_MODEL_FOLDER), folder);
        user.CloseBox();
    });
}

}  // namespace
