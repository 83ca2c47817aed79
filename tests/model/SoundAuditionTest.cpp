// The model dialog's Play and Stop buttons, heard through SDL's disk driver.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "model/VelmoraDlg.h"
#include "platform/audio/SoundFixtures.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/MessageLoop.h"
#include "res/Resources.h"
#include "support/TestScreen.h"

namespace {

using platform::screen::User;

constexpr auto kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

class SoundAudition : public ::testing::Test {
protected:
    // The output starts here, on the main thread: SDL keeps per-thread
    // state for the thread that starts it, and the script's thread ends.
    static void SetUpTestSuite() { DiskOutput::Get().Mark(); }
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        WriteSound(move, kWav, 44100, 2, moveSamples);
        WriteSound(jump, kWav, 44100, 2, jumpSamples);
    }
    void Run(std::function<void(User&)> steps) {
        screen.Script(std::move(steps));
        CVelmoraDlg dialog;
        dialog.DoModal();
    }

    TestScreen screen;
    TempDir dir;
    const std::string move = dir / "move.wav";
    const std::string jump = dir / "jump.wav";
    const std::vector<std::int16_t> moveSamples = Ramp(20 * 44100, 2000, 7);
    const std::vector<std::int16_t> jumpSamples = Ramp(20 * 44100, 5000, 13);
};

TEST_F(SoundAudition, EachPlayButtonPlaysItsOwnRowAndStopSilencesIt) {
    Run([&](User& user) {
        user.Type(IDC_MOVE_SOUND, move);
        user.Type(IDC_JUMP_SOUND, jump);

        std::int64_t mark = DiskOutput::Get().Mark();
        user.Click(IDC_PLAY_MOVE_SOUND);
        EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2048), Head(moveSamples, 2048)) << "the move row's sound";
        user.Click(IDC_STOP);
        EXPECT_TRUE(WaitUntil([] { return DiskOutput::Get().SilenceFollows(); }));

        mark = DiskOutput::Get().Mark();
        user.Click(IDC_PLAY_JUMP_SOUND);
        EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2048), Head(jumpSamples, 2048)) << "the jump row's sound";

        // Move pressed while the jump sound plays takes its place, so one
        // Stop silences everything: no sound is left playing out of reach.
        user.Click(IDC_PLAY_MOVE_SOUND);
        user.Click(IDC_STOP);
        EXPECT_TRUE(WaitUntil([] { return DiskOutput::Get().SilenceFollows(); }));
        EXPECT_FALSE(user.MessageBoxOpen());
        user.Click(IDOK);
    });
}

// As in Description, Preview and Make, an empty row stands for the model
// folder's own sound of its name.
TEST_F(SoundAudition, AnEmptyRowPlaysTheModelFoldersOwnSound) {
    Run([&](User& user) {
        user.Type(IDC_MODEL_FOLDER, dir.Path().string());
        const std::int64_t mark = DiskOutput::Get().Mark();
        user.Click(IDC_PLAY_JUMP_SOUND);
        EXPECT_FALSE(user.MessageBoxOpen());
        EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2048), Head(jumpSamples, 2048)) << "the folder's jump.wav";
        user.Click(IDC_STOP);
        EXPECT_TRUE(WaitUntil([] { return DiskOutput::Get().SilenceFollows(); }));
        user.Click(IDOK);
    });
}

TEST_F(SoundAudition, ASoundThatCannotBeOpenedIsReportedAndNotPlayed) {
    Run([&](User& user) {
        user.Click(IDC_STOP);  // before any Play: nothing happens
        EXPECT_FALSE(user.MessageBoxOpen());

        const std::string missing = dir / "missing.wav";
        user.Type(IDC_MOVE_SOUND, missing);
        user.Click(IDC_PLAY_MOVE_SOUND);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot play " + missing);
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));

        const std::string notes = dir / "notes.txt";
        WriteFileBytes(notes, {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'});
        user.Type(IDC_MOVE_SOUND, notes);
        user.Click(IDC_PLAY_MOVE_SOUND);
        EXPECT_EQ(user.MessageBox().text, "Cannot play " + notes);

        user.Click(IDC_PLAY_JUMP_SOUND);  // an empty edit
        EXPECT_EQ(user.MessageBox().text, "Cannot play ");
        EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
        user.Click(IDOK);
    });
}

}  // namespace
