// The model dialog as the user drives it: choosing files, making the
// model folder, and the dialogs it opens.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>

#include "model/VelmoraDlg.h"
#include "platform/audio/SoundFixtures.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/Icons.h"
#include "platform/win/MessageLoop.h"
#include "res/Resources.h"
#include "support/FileRequestChecks.h"
#include "support/Limits.h"
#include "support/ReadOnlyFolder.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"

namespace {

using platform::screen::User;
using Bytes = std::vector<std::uint8_t>;

// Gives each test four good source files named hero-*, an empty model folder and a scripted user.
// The sources' bytes are read back at the start, so a test can tell whether a file in the model
// folder is the chosen one, an older one or the wrong one.
class ModelDialog : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        // Small sounds and larger strips, so a file size limit can tell them apart.
        WriteSound(dir / "hero-jump.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, std::vector<std::int16_t>(8, 7));
        // Nine samples against the jump's eight, and other values, so that a sound copied under
        // the wrong name is noticed.
        WriteSound(dir / "hero-move.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, std::vector<std::int16_t>(9, 5));
        // One jump frame and two move frames, both 8 × 8: the description test counts on these
        // numbers and on the shared size.
        WriteStrip(dir / "hero-jump.ks", 1, 8, 8, [](int) { return RGB(0, 0, 9); });
        WriteStrip(dir / "hero-move.ks", 2, 8, 8, [](int i) { return RGB(BYTE(i), 9, 0); });
        // Kept from before the script runs, since some tests change or remove the sources while
        // the dialog is open.
        jumpWav = ReadFileBytes(dir / "hero-jump.wav");
        moveWav = ReadFileBytes(dir / "hero-move.wav");
        jumpKs = ReadFileBytes(dir / "hero-jump.ks");
        moveKs = ReadFileBytes(dir / "hero-move.ks");
        // Left empty, so that is_empty can show after a refusal that nothing was copied.
        std::filesystem::create_directory(dir.Path() / "hero");
    }

    // Fills the four source fields but not the folder. Typing replaces a field's text, so a test
    // can call this first and then spoil or change a single field.
    void TypeSources(User& user) {
        user.Type(IDC_JUMP_SOUND, dir / "hero-jump.wav");
        user.Type(IDC_MOVE_SOUND, dir / "hero-move.wav");
        user.Type(IDC_JUMP_FRAMES, dir / "hero-jump.ks");
        user.Type(IDC_MOVE_FRAMES, dir / "hero-move.ks");
    }

    // Runs the dialog with the script; the script must end it.
    void Run(std::function<void(User&)> steps) {
        // Handed over before DoModal, which blocks until the script has ended the dialog.
        screen.Script(std::move(steps));
        CVelmoraDlg dialog;
        dialog.DoModal();
    }

    // Answers the question Make asks before it puts chosen files over the
    // folder's own, after checking what it says: with a button, or Escape.
    static constexpr int kEscape = 0;
    // Call it right after the click on Make, while the question is open. The expected text lists
    // the files in the question's own order, which differs from that of the report after a Keep.
    static void AnswerReplaceQuestion(User& user, int button, const std::string& expected) {
        // Finding the question's text control shows that the question is open. A failed ASSERT
        // returns from this function only, and the calling script goes on.
        ASSERT_NE(user.Control(IDC_REPLACE_MODEL_FILES_TEXT), nullptr) << "Make did not ask";
        EXPECT_EQ(user.Caption(), "Model folder");
        EXPECT_EQ(user.Text(IDC_REPLACE_MODEL_FILES_TEXT), expected);
        const HWND icon = user.Control(IDC_REPLACE_MODEL_FILES_ICON);
        // The image is read from the window inside user.Run and compared with the stock question
        // icon, as this question is a dialog of its own and not a message box with a type to
        // check.
        EXPECT_EQ(user.Run([&] { return platform::win::FindWindow(icon)->image; }),
                  platform::win::StockIcon(MB_ICONQUESTION));
        // Escape is a key and not a control, so it gets a value of its own and is pressed instead
        // of clicked.
        if (button == kEscape)
            user.Press(VK_ESCAPE);
        else
            user.Click(button);
    }

    TestScreen screen;
    // Comes before folder, whose initializer uses it.
    TempDir dir;
    // Ends in a separator, so a file name can be added to it directly.
    std::string folder = dir / "hero/";
    Bytes jumpWav, moveWav, jumpKs, moveKs;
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
        // The box belongs to the model dialog, so it is that dialog the user returns to.
        EXPECT_EQ(box.owner, user.Dialog());
        user.Click(IDOK);  // "&Exit"
    });
    // Whole contents are compared, so a file that is present but cut short or swapped with another
    // fails.
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), jumpWav);
    EXPECT_EQ(ReadFileBytes(folder + "move.wav"), moveWav);
    EXPECT_EQ(ReadFileBytes(folder + "jump.ks"), jumpKs);
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), moveKs);
}

// The first Make fills the folder, so on the second all four names are taken and Keep has nothing
// left to make.
TEST_F(ModelDialog, MakingAgainAndKeepingNamesAllFourInOrderAndReplacesNothing) {
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Type(IDC_JUMP_SOUND, dir / "hero-move.wav");  // another source, same destination
        user.Click(IDC_MAKE);
        // Strips come first here, move before jump, while the report below starts with the sounds,
        // jump before move. Both orders are part of what is checked.
        AnswerReplaceQuestion(user, IDC_KEEP,
                              "hero already holds move.ks, jump.ks, move.wav and jump.wav. Replace them with the "
                              "chosen files?");
        const auto box = user.MessageBox();
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_EQ(box.text, "Cannot make the model:\n" + folder + "jump.wav: already exists, kept unchanged\n" +
                                folder + "move.wav: already exists, kept unchanged\n" + folder +
                                "jump.ks: already exists, kept unchanged\n" + folder +
                                "move.ks: already exists, kept unchanged");
        user.Press(VK_ESCAPE);
    });
    // The second Make had the move sound in the jump sound's field. Its bytes differ from jumpWav,
    // so a replaced file would show here.
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), jumpWav);
}

TEST_F(ModelDialog, AnExistingMoveStripIsKeptAndTheOthersAreMade) {
    // Three bytes that differ from the chosen strip, so it is plain afterwards which of the two
    // the folder holds.
    WriteFileBytes(folder + "move.ks", {'o', 'l', 'd'});
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        // With a single file in the way the question speaks of "it" and "the chosen file"; with
        // more, of "them" and "files".
        AnswerReplaceQuestion(user, IDC_KEEP, "hero already holds move.ks. Replace it with the chosen file?");
        // Only the file that was kept is listed. The three that were made go unmentioned, though
        // the message opens as a failure.
        EXPECT_EQ(user.MessageBox().text,
                  "Cannot make the model:\n" + folder + "move.ks: already exists, kept unchanged");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(FileExists(folder + "jump.wav") && FileExists(folder + "move.wav") && FileExists(folder + "jump.ks"));
}

// Both strips are in the way and both sounds are not, which separates the answers: Replace makes
// all four, Keep makes just the sounds, and Cancel or Escape gives up the whole Make, sounds
// included.
TEST_F(ModelDialog, TheUpdateQuestionIsAnsweredEachWay) {
    const Bytes old{'o', 'l', 'd'};
    struct Case {
        const char* name;
        int answer;
        std::optional<std::string> report;  // none: nothing is made and nothing said
        bool replaced;
    };
    const Case cases[] = {
        {"Replace", IDC_REPLACE, "Created!", true},
        {"Keep", IDC_KEEP,
         "Cannot make the model:\n" + folder + "jump.ks: already exists, kept unchanged\n" + folder +
             "move.ks: already exists, kept unchanged",
         false},
        {"Cancel", IDCANCEL, std::nullopt, false},
        {"Escape", kEscape, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a folder holding the two old strips and nothing else. Sounds left by the
        // case before would be named in the question too.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        WriteFileBytes(folder + "move.ks", old);
        WriteFileBytes(folder + "jump.ks", old);
        Run([&](User& user) {
            TypeSources(user);
            user.Type(IDC_MODEL_FOLDER, folder);
            user.Click(IDC_MAKE);
            AnswerReplaceQuestion(user, c.answer,
                                  "hero already holds move.ks and jump.ks. Replace them with the chosen files?");
            // A box is read only where one is due. The check after it then covers both kinds of
            // case: no second box after a report, and none at all after a cancel.
            if (c.report) {
                EXPECT_EQ(user.MessageBox().text, *c.report);
            }
            EXPECT_FALSE(user.MessageBoxOpen());
            user.Click(IDOK);
        });
        // After a Replace the bytes must be the chosen strip's, and after any other answer still
        // the old ones.
        EXPECT_EQ(ReadFileBytes(folder + "move.ks"), c.replaced ? moveKs : old);
        EXPECT_EQ(ReadFileBytes(folder + "jump.ks"), c.replaced ? jumpKs : old);
        // The sounds were not in the way: made unless the user cancelled.
        EXPECT_EQ(FileExists(folder + "move.wav"), c.report.has_value());
        EXPECT_EQ(FileExists(folder + "jump.wav"), c.report.has_value());
    }
}

TEST_F(ModelDialog, AnEmptyFieldStandsForTheFolderOwnFileSoOneFileCanBeUpdated) {
    // Puts all four files in the folder under their fixed names, "hero-jump.wav" as "jump.wav" and
    // so on, so that each field left empty has a file to stand for.
    for (const char* name : {"jump.wav", "move.wav", "jump.ks", "move.ks"})
        std::filesystem::copy_file(dir / (std::string("hero-") + name), folder + name);
    // Three frames where the folder's own move strip has two, so the description shows which of
    // them it read.
    WriteStrip(dir / "new-move.ks", 3, 8, 8, [](int i) { return RGB(0, BYTE(i), 7); });
    Run([&](User& user) {
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Type(IDC_MOVE_FRAMES, dir / "new-move.ks");
        // Asked before Make, while the folder still holds the old strip: the description must go
        // by the typed file, not by the one it would replace.
        user.Click(IDC_DESCRIPTION);
        const std::string description = user.MessageBox().text;
        EXPECT_NE(description.find("Move frames: " + dir / "new-move.ks" + "\n    3 frames of 8 × 8"),
                  std::string::npos)
            << description;
        // A file taken from the folder is marked as such, unlike a typed one. Its 8 samples at
        // 8000 Hz last a thousandth of a second, hence 0.0.
        EXPECT_NE(description.find("Jump sound: " + folder + "jump.wav (the model folder's own)\n    0.0 seconds"),
                  std::string::npos)
            << description;
        user.Click(IDC_MAKE);
        // All four files exist, yet the question names just move.ks: a file that stands for itself
        // is not replaced.
        AnswerReplaceQuestion(user, IDC_REPLACE, "hero already holds move.ks. Replace it with the chosen file?");
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    // The one chosen file is new, and the other three still have the bytes they were given at the
    // start.
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), ReadFileBytes(dir / "new-move.ks"));
    EXPECT_EQ(ReadFileBytes(folder + "jump.ks"), jumpKs);
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), jumpWav);
    EXPECT_EQ(ReadFileBytes(folder + "move.wav"), moveWav);
}

TEST_F(ModelDialog, AFolderWithoutItsSeparatorStillReceivesTheFiles) {
    Run([&](User& user) {
        TypeSources(user);
        // The same folder as in the other tests, typed without the slash at its end.
        user.Type(IDC_MODEL_FOLDER, dir / "hero");
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    EXPECT_TRUE(FileExists(folder + "jump.wav"));
    // Adding the file name straight to the typed text would give this path, beside the folder
    // instead of in it.
    EXPECT_FALSE(FileExists(dir / "herojump.wav"));
}

TEST_F(ModelDialog, AllFieldsEmptyCopiesNothingAnywhere) {
    const auto before = std::filesystem::current_path();
    // A bare name such as jump.wav, with no folder before it, would be written to the current
    // directory. Moving that to the temporary folder puts any such copy where the last line looks.
    std::filesystem::current_path(dir.Path());
    Run([&](User& user) {
        user.Click(IDC_MAKE);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot find model folder");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        user.Click(IDOK);
    });
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow, and before the temporary folder is destroyed.
    std::filesystem::current_path(before);
    for (const char* name : {"jump.wav", "move.wav", "jump.ks", "move.ks"}) EXPECT_FALSE(FileExists(dir / name));
}

// Each case spoils one source and leaves three good ones. Nothing may be copied for those three
// either, which holds only if every check comes before the first copy.
TEST_F(ModelDialog, MakeChecksAllFourFirstAndCopiesNothingWhenOneFails) {
    WriteFileBytes(dir / "notes.txt", {'n', 'o', 't', 'e', 's'});
    StripBytes cut = StripRecord(8, 8, RGB(1, 2, 3));
    cut.insert(cut.end(), cut.begin(), cut.begin() + 10);  // a second record's first bytes
    WriteFileBytes(dir / "cut.ks", cut);
    // The field to spoil, the text to put in it, and the one line expected under the report's
    // heading.
    struct Case {
        const char* name;
        int field;
        std::string path;
        std::string refusal;
    };
    const Case cases[] = {
        // An empty field stands for the folder's own file, which this folder lacks.
        {"no move sound", IDC_MOVE_SOUND, "", "The move sound is not chosen and the model folder holds no move.wav"},
        {"no jump frames", IDC_JUMP_FRAMES, "", "The jump frames are not chosen and the model folder holds no jump.ks"},
        {"text as frames", IDC_MOVE_FRAMES, dir / "notes.txt",
         "Move frames: " + dir / "notes.txt" + " is not a kinestrip file"},
        {"bitmap-ish as a sound", IDC_JUMP_SOUND, dir / "hero-move.ks",
         "Jump sound: " + dir / "hero-move.ks" + " is not a sound the player can play"},
        {"a missing sound", IDC_MOVE_SOUND, dir / "gone.wav", "Move sound: " + dir / "gone.wav" + " is missing"},
        {"a strip cut short", IDC_JUMP_FRAMES, dir / "cut.ks",
         "Jump frames: " + dir / "cut.ks" +
             " is cut short: it ends in part of a record (10 bytes after its 1 whole frame), as a make that was "
             "stopped leaves it, and was left untouched; \"kinestrip repair " +
             dir / "cut.ks" + "\" cuts the part off and keeps the whole frames"},
        // A name longer than any the file system holds: the path typed is named, not the copy's.
        {"a sound path too long", IDC_MOVE_SOUND, dir / (std::string(300, 'w') + ".wav"),
         "Move sound: " + dir / (std::string(300, 'w') + ".wav") + " is unreadable"},
        {"a frames path too long", IDC_JUMP_FRAMES, dir / (std::string(300, 'k') + ".ks"),
         "Jump frames: " + dir / (std::string(300, 'k') + ".ks") + " is unreadable: file name too long"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        Run([&](User& user) {
            // The good sources go in first, and the next line types the bad path over one of them.
            TypeSources(user);
            user.Type(bad.field, bad.path);
            user.Type(IDC_MODEL_FOLDER, folder);
            user.Click(IDC_MAKE);
            const auto box = user.MessageBox();
            EXPECT_EQ(box.text, "Cannot make the model:\n" + bad.refusal);
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
            user.Click(IDOK);
        });
        // The cases share this folder, so it must be empty again after each one, or the next case
        // would start with a file it could fall back on.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "something was copied";
    }
}

TEST_F(ModelDialog, AMissingFolderIsCreatedWithItsParentsOnlyWhenTheUserSaysYes) {
    // Two of its parents, models and models/new, are missing as well.
    const std::string missing = dir / "models/new/hero/";
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, missing);
        user.Click(IDC_MAKE);
        // Answers No. The question quotes the folder as it was typed, final separator included.
        const auto question = user.AnswerMessageBox(IDNO);
        EXPECT_EQ(question.text, "The model folder " + missing + " does not exist. Create it?");
        EXPECT_EQ(question.caption, "Message.");
        EXPECT_EQ(question.type, UINT(MB_YESNO | MB_ICONQUESTION));
        EXPECT_FALSE(user.MessageBoxOpen()) << "No leaves everything as it is";
        // Looks for the topmost missing parent, so a path created only in part would be found too.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "models"));

        // The same dialog with its fields still filled: having said No once, the user is asked
        // again.
        user.Click(IDC_MAKE);
        user.AnswerMessageBox(IDYES);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(missing + "move.ks"), moveKs);
    EXPECT_EQ(ReadFileBytes(missing + "jump.wav"), jumpWav);
}

TEST_F(ModelDialog, AFolderThatCannotBeCreatedIsReported) {
    // An ordinary file where the path needs a folder, so creating anything below it must fail.
    WriteFileBytes(dir / "plain-file", {'x'});
    const std::string under = dir / "plain-file/hero/";
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, under);
        user.Click(IDC_MAKE);
        // The question still comes first, because the folder does not exist. That it cannot be
        // made is found only after Yes, and then no copy is tried.
        user.AnswerMessageBox(IDYES);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot create the model folder " + under + ": not a directory");
        EXPECT_EQ(box.caption, "Error");
        user.Click(IDOK);
    });
    // The file in the way is neither removed nor changed to make room.
    EXPECT_EQ(ReadFileBytes(dir / "plain-file"), Bytes{'x'});
}

// No source is typed and the folder does not exist, so both the check and the question would have
// something to say. The check comes first and ends the Make.
TEST_F(ModelDialog, AFailedCheckAsksNothingAboutTheFolder) {
    Run([&](User& user) {
        user.Type(IDC_MODEL_FOLDER, dir / "not-yet/");
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().caption, "Error");
        // One error box and no question after it, so the user is not asked to create a folder that
        // would stay empty.
        EXPECT_FALSE(user.MessageBoxOpen());
        user.Click(IDOK);
    });
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "not-yet"));
}

// One good source and three bad ones, each bad in its own way: a sound given as frames, a field
// left empty, and a missing file. A single report must name all three.
TEST_F(ModelDialog, EveryFailedCheckIsListed) {
    Run([&](User& user) {
        user.Type(IDC_JUMP_SOUND, dir / "hero-jump.wav");
        user.Type(IDC_MOVE_SOUND, dir / "gone.wav");
        user.Type(IDC_MOVE_FRAMES, dir / "hero-jump.wav");
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        // The order is move frames, jump frames, move sound, whatever order the fields were typed
        // in. The good jump sound is left out.
        EXPECT_EQ(user.MessageBox().text, "Cannot make the model:\nMove frames: " + dir / "hero-jump.wav" +
                                              " is not a kinestrip file\nThe jump frames are not chosen and the model "
                                              "folder holds no jump.ks\n" +
                                              "Move sound: " + dir / "gone.wav" + " is missing");
        user.Click(IDOK);
    });
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(ModelDialog, DescriptionDescribesTheFilesTheFieldsName) {
    Run([&](User& user) {
        TypeSources(user);
        // No model folder is typed in this test, so the emptied field has no file to stand for and
        // is described as not chosen.
        user.Type(IDC_JUMP_SOUND, "");
        user.Click(IDC_DESCRIPTION);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.caption, "Description");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONINFORMATION));
        EXPECT_EQ(box.owner, user.Dialog());
        // Lengths follow from the counts: 2 frames at ten a second are 0.2 seconds and 1 frame is
        // 0.1, while 9 samples at 8000 Hz come to 0.0. An unchosen file does not stop the others
        // from being described.
        EXPECT_EQ(box.text, "Move frames: " + dir / "hero-move.ks" +
                                "\n    2 frames of 8 × 8, 0.2 seconds at ten frames a second\nJump frames: " +
                                dir / "hero-jump.ks" + "\n    1 frame of 8 × 8, 0.1 seconds at ten frames a second\n" +
                                "Move sound: " + dir / "hero-move.wav" + "\n    0.0 seconds, 8000 Hz, mono\n" +
                                "Jump sound: not chosen\n\nThe move and jump frames share one size, 8 × 8.");
        user.Click(IDOK);
    });
}

// One source serves two destinations, so handling the first must leave the source in place for the
// second.
TEST_F(ModelDialog, TheSameSoundChosenTwiceIsCopiedUnderBothNames) {
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_JUMP_SOUND, dir / "hero-move.wav");
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    // Comparing the two copies with each other is enough, as they come from one file.
    EXPECT_EQ(ReadFileBytes(folder + "jump.wav"), ReadFileBytes(folder + "move.wav"));
}

TEST_F(ModelDialog, PathsLongerThan255CharactersAreUsedWhole) {
    std::filesystem::path deep = dir.Path();
    // Six names of 50 characters, each with its separator, add 306 to the path. Every single name
    // stays well under the 255 that file systems commonly allow; it is the whole path that is
    // long.
    for (int i = 0; i < 6; ++i) deep /= std::string(50, char('a' + i));
    std::filesystem::create_directories(deep);
    const std::string longFolder = deep.string() + "/";
    // Confirms that the path is as long as the test needs before anything is concluded from it.
    ASSERT_GT(longFolder.size(), 300u);
    const std::string longSource = longFolder + "source.wav";
    // Source and destination lie in the same long folder under different names, so both ends of
    // the copy use a long path and no file is in the way.
    std::filesystem::copy_file(dir / "hero-jump.wav", longSource);
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MOVE_SOUND, longSource);
        user.Type(IDC_MODEL_FOLDER, longFolder);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    // The source began as a copy of the jump sound, so its bytes are expected under the move
    // sound's name.
    EXPECT_EQ(ReadFileBytes(longFolder + "move.wav"), jumpWav);
}

// Choosing a file stores its path and nothing of its content. Each Make reads the sources afresh,
// which also lets the user mend one and try again without leaving the dialog.
TEST_F(ModelDialog, SourcesThatVanishOrChangeAfterTheirChoiceAreTakenAsTheyAreAtMake) {
    Run([&](User& user) {
        // Two sources come through the file dialog and two are typed. The pair changed below is
        // the pair chosen through the dialog.
        user.Click(IDC_SELECT_JUMP_SOUND);
        user.FileDialog(dir / "hero-jump.wav");
        user.Click(IDC_SELECT_MOVE_FRAMES);
        user.FileDialog(dir / "hero-move.ks");
        user.Type(IDC_MOVE_SOUND, dir / "hero-move.wav");
        user.Type(IDC_JUMP_FRAMES, dir / "hero-jump.ks");
        std::filesystem::remove(dir.Path() / "hero-jump.wav");
        // Three frames in place of two: still a good strip, so the change alone is no ground for a
        // refusal.
        WriteStrip(dir / "hero-move.ks", 3, 8, 8, [](int) { return RGB(7, 7, 7); });
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        // Only the missing sound is named, and nothing has been copied, so the second Make finds
        // the folder empty and asks no question.
        EXPECT_EQ(user.MessageBox().text,
                  "Cannot make the model:\nJump sound: " + dir / "hero-jump.wav" + " is missing");
        // Puts the sound back with its first content; the field still holds its path.
        WriteFileBytes(dir / "hero-jump.wav", jumpWav);
        user.Click(IDC_MAKE);
        EXPECT_EQ(user.MessageBox().text, "Created!");
        user.Click(IDOK);
    });
    EXPECT_EQ(ReadFileBytes(folder + "move.ks"), ReadFileBytes(dir / "hero-move.ks"));
    // Guards the line before it: the strip in the folder must be the new one, not the one that was
    // there when it was chosen.
    EXPECT_NE(ReadFileBytes(folder + "move.ks"), moveKs);
}

TEST_F(ModelDialog, AReadOnlyFolderIsReportedForEveryFile) {
    const ReadOnlyFolder locked(dir / "locked");
    // Without a folder that refuses writing there is nothing to test, so the test is skipped
    // instead of failing.
    if (!locked.Ready()) GTEST_SKIP() << "no read-only folder can be had here";
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, locked.Path());
        user.Click(IDC_MAKE);
        // The folder is typed without a final separator, and the report shows its files with one.
        const std::string at = locked.Path() + "/";
        // One refused file does not end the Make: each of the four is tried and gets its own line.
        EXPECT_EQ(user.MessageBox().text, "Cannot make the model:\n" + at + "jump.wav: access denied\n" + at +
                                              "move.wav: access denied\n" + at + "jump.ks: access denied\n" + at +
                                              "move.ks: access denied");
        user.Click(IDOK);
    });
    // The failed copies must leave nothing behind, not even an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(locked.Path()));
}

TEST_F(ModelDialog, AFullDiskLeavesNoPartialCopy) {
    // Files may not grow past the larger sound: the sounds fit, the strips do not.
    const std::size_t largest = std::max(jumpWav.size(), moveWav.size());
    // The test rests on this: the smaller strip must be larger than the bigger sound, or the limit
    // would not part the two kinds.
    ASSERT_LT(largest, std::min(jumpKs.size(), moveKs.size()));
    // Held in an optional so that the limit can be lifted in the middle of the test and not only
    // at its end.
    std::optional<FileSizeLimit> limit(std::in_place, largest);
    Run([&](User& user) {
        TypeSources(user);
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_MAKE);
        // A file that does not fit is reported and the rest go on, so the sounds are made and go
        // unmentioned.
        EXPECT_EQ(user.MessageBox().text,
                  "Cannot make the model:\n" + folder + "jump.ks: disk full\n" + folder + "move.ks: disk full");
        user.Click(IDOK);
    });
    // Lifted before the checks, so that nothing from here on works under the limit.
    limit.reset();
    EXPECT_TRUE(FileExists(folder + "jump.wav") && FileExists(folder + "move.wav"));
    EXPECT_FALSE(FileExists(folder + "jump.ks"));
    EXPECT_FALSE(FileExists(folder + "move.ks"));
    // Exactly the two sounds. A part of a strip left under any other name would make the count 3,
    // which the checks by name would miss.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "a scratch file was left";
}

// One row for each Select button: the button, the field it fills, and the first filter its file
// dialog must offer.
struct Selection {
    int button;
    int edit;
    const char* description;
    const char* pattern;
    // gtest calls this to name the parameter in its output, which would otherwise be the bytes of
    // the struct.
    friend void PrintTo(const Selection& s, std::ostream* out) { *out << "button " << s.button; }
};

// Adds the parameter to the same fixture, so these tests have the files, the screen and Run as
// well.
class Selecting : public ModelDialog, public ::testing::WithParamInterface<Selection> {};

TEST_P(Selecting, ShowsItsFilterAndReplacesTheWholeText) {
    const Selection& selection = GetParam();
    Run([&](User& user) {
        // Text to lose: a cancelled choice must leave it, and a completed one must replace it
        // instead of adding to it.
        user.Type(selection.edit, "typed by hand");
        user.Click(selection.button);
        // Given no file, the file dialog is cancelled. What it was asked to show is returned all
        // the same and checked below.
        const auto request = user.FileDialog(std::nullopt);  // cancelled
        EXPECT_EQ(user.Text(selection.edit), "typed by hand");
        ExpectSelectRequest(request, false, {selection.description, selection.pattern}, {"Any Files *.*", "*.*"});

        // A name with a space and an ending outside the button's own filter, to see that the path
        // is taken whole and as chosen.
        const std::string chosen = dir / "chosen file.bin";
        WriteFileBytes(chosen, {'x'});
        user.Click(selection.button);
        user.FileDialog(chosen);
        EXPECT_EQ(user.Text(selection.edit), chosen);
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
    // Set inside the script and checked after it, so it stays false if the script does not get
    // that far.
    bool stillOpen = false;
    Run([&](User& user) {
        const HWND main = user.Dialog();
        user.Type(IDC_MODEL_FOLDER, folder);
        // Puts the focus in the edit, so that the Enter goes to it.
        user.Click(IDC_MODEL_FOLDER);
        user.Press(VK_RETURN);
        // Enter in a dialog commonly presses a default button, and IDOK is Exit here. Both the
        // same window and the unchanged text are needed to say that nothing happened.
        stillOpen = user.Dialog() == main && user.Text(IDC_MODEL_FOLDER) == folder;
        // The dialog is still open, so the script has to end it.
        user.Press(VK_ESCAPE);
    });
    EXPECT_TRUE(stillOpen);
}

TEST_F(ModelDialog, TheAboutAndPreviewButtonsOpenTheirDialogsAndComeBack) {
    Run([&](User& user) {
        // Remembered so that each return can be checked against this very window.
        const HWND main = user.Dialog();
        user.Click(IDC_ABOUT);
        EXPECT_EQ(user.Caption(), "About Velmora");
        user.Click(IDOK);
        EXPECT_EQ(user.Dialog(), main);

        user.Click(IDC_PREVIEW);
        // The window tells the preview apart, as its caption is "Velmora", the same as the model
        // dialog's.
        EXPECT_NE(user.Dialog(), main);
        EXPECT_EQ(user.Caption(), "Velmora");
        user.Press(VK_ESCAPE);
        EXPECT_EQ(user.Dialog(), main);

        user.Click(IDC_DESCRIPTION);
        EXPECT_EQ(user.MessageBox().caption, "Description");
        EXPECT_EQ(user.Dialog(), main);
        // Ends the model dialog by its close box, where other tests use Exit or Escape.
        user.CloseBox();
    });
}

TEST_F(ModelDialog, TheKinestripEditorButtonOpensTheEditorAndClosingItComesBack) {
    Run([&](User& user) {
        const HWND main = user.Dialog();
        // Typed before the editor opens, so that the last check can show the fields outlive the
        // visit.
        user.Type(IDC_MODEL_FOLDER, folder);
        user.Click(IDC_KINESTRIP_EDITOR);
        EXPECT_NE(user.Dialog(), main);
        EXPECT_EQ(user.Caption(), "Kinestrip Creator");
        // Goes to the editor, which is in front, and must end that dialog alone.
        user.Click(IDCANCEL);  // "&Close"
        EXPECT_EQ(user.Dialog(), main);
        EXPECT_EQ(user.Text(IDC_MODEL_FOLDER), folder);
        user.CloseBox();
    });
}

}  // namespace
