// MCI and wave-out where SDL finds no sound output.
#include "platform/mmsystem/mmsystem.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

// With SDL left without an audio driver, takes one wave file through opening, measuring, playing,
// stopping and closing. Steps that need only the file succeed, while playing fails with a hardware
// error and the wave-out volume calls report a bad device.
TEST(MciWithoutOutput, OpensAndMeasuresButCannotPlay) {
    UseNoAudioDriver();
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    // The 7 is a marker: a failed query must leave the caller's variable alone.
    DWORD volume = 7;
    EXPECT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(volume, 7u);
    EXPECT_EQ(waveOutSetVolume(nullptr, 0), MMSYSERR_BADDEVICEID);

    TempDir dir;
    const std::string path = dir / "a.wav";
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(4410));
    MCI_OPEN_PARMSA open{0, 0, "waveaudio", path.c_str(), nullptr};
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u);
    MCI_STATUS_PARMS status{0, 0, MCI_STATUS_LENGTH, 0};
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    // 4410 frames at 44100 Hz last 100 ms.
    EXPECT_EQ(status.dwReturn, 100u);
    NotifyWindow window;
    MCI_PLAY_PARMS play{window.Callback(), 0, 0};
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)),
              MCIERR_HARDWARE);
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_STOP, 0, 0), 0u);
    EXPECT_EQ(mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
    // A refused play owes no notification, not even when the device is stopped and closed
    // afterwards.
    EXPECT_TRUE(window.Received().empty());
}
