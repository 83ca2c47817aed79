// The Play and Stop buttons on a machine with no sound output at all.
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

TEST(SoundAuditionWithoutOutput, PlayAndStopCarryOnSilently) {
    UseNoAudioDriver();
    platform::win::UseResources(res::VelmoraResources());
    TempDir dir;
    const std::string sound = dir / "move.wav";
    WriteSound(sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(4410));
    // Confirms the setup: with a device present the clicks below would prove nothing about a
    // machine without one.
    EXPECT_EQ(waveOutGetNumDevs(), 0u);

    TestScreen screen;
    // The script is handed over before DoModal, which runs the dialog it acts on. Its last click,
    // on IDOK, closes the dialog so that DoModal can return.
    screen.Script([&](User& user) {
        user.Type(IDC_MOVE_SOUND, sound);
        user.Click(IDC_PLAY_MOVE_SOUND);
        user.Click(IDC_STOP);
        EXPECT_FALSE(user.MessageBoxOpen()) << "a readable sound is not an error without an output";
        user.Click(IDOK);
    });
    CVelmoraDlg dialog;
    dialog.DoModal();
}

}  // namespace
