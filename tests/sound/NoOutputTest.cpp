// The player and the volume helpers where there is no sound output.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"
#include "sound/SoundPlayer.h"

// Opens, measures, plays and fades a sound with no output: playing fails and the volume reads full
// throughout, yet setting it and stepping the fade still report success.
TEST(SoundWithoutOutput, NothingPlaysAndNothingBreaks) {
    UseNoAudioDriver();
    TempDir dir;
    WriteSound(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(4410));
    EXPECT_EQ(GetWaveVolume(), 0xFFFFFFFFu);
    EXPECT_TRUE(SetWaveVolume(0x10001000));
    EXPECT_EQ(GetWaveVolume(), 0xFFFFFFFFu);

    CSoundPlayer player;
    EXPECT_TRUE(player.Open((dir / "a.wav").c_str(), true));
    EXPECT_EQ(g_SavedVolume, 0xFFFFFFFFu);
    EXPECT_EQ(player.GetLength(), 100u);
    EXPECT_FALSE(player.Play(true, false));
    EXPECT_TRUE(player.Stop(false));

    for (LONG step : {0x1000, -0x1000}) {
        // The result is ignored: no notify window is set, so the step is made by hand, once down
        // and once up.
        player.StartFade(1, step);
        EXPECT_TRUE(player.FadeStep(1));
        EXPECT_EQ(GetWaveVolume(), 0xFFFFFFFFu);
    }
}
