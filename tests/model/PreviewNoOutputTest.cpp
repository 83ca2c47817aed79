// The Preview on a machine with no sound output at all: it plays silently.
#include <gtest/gtest.h>
#include <sndfile.h>

#include "model/Preview.h"
#include "platform/audio/SoundFixtures.h"
#include "res/Resources.h"
#include "sound/WaveVolume.h"
#include "support/StripBuilder.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

namespace {

using platform::screen::User;

TEST(PreviewWithoutOutput, WalksJumpsAndFadesSilently) {
    UseNoAudioDriver();
    platform::win::UseResources(res::VelmoraResources());
    TempDir dir;
    ui::KeepProgramSettingsIn("");
    WriteStrip(dir / "move.ks", 4, 16, 16, [](int i) { return RGB(200, BYTE(i), 0); });
    WriteStrip(dir / "jump.ks", 6, 16, 16, [](int i) { return RGB(0, BYTE(i), 200); });
    WriteSound(dir / "move.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(4410));
    WriteSound(dir / "jump.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(4410));
    // Checked before the dialog opens, because with a device present the steps below could pass
    // without ever taking the silent path.
    ASSERT_EQ(waveOutGetNumDevs(), 0u);

    // Declared empty so that the script can capture it by reference. It is built after the script
    // is in place, and the steps reach into it while DoModal runs.
    std::optional<CPreview> preview;
    TestScreen screen;
    screen.Script([&](User& user) {
        EXPECT_EQ(user.Text(IDC_STAGE_NOTE), "6 px/frame \u00b7 1\u00d7 \u00b7 steps looped")
            << "no output is no fault of the model's";
        const int x = user.Run([&] { return preview->GetStage()->State().x; });
        user.Press(VK_RIGHT);
        user.Advance(CPreview::kStageIntervalMs);
        user.Release(VK_RIGHT);
        // One tick lets the stage notice the key is up, and kFadeTicks steps of 10 ms see the
        // whole fade out, so the jump starts with no fade running.
        user.Advance(CPreview::kStageIntervalMs + CPreview::kFadeTicks * 10);
        user.Press(VK_UP);
        user.Advance(CPreview::kStageIntervalMs);
        const StageState state = user.Run([&] { return preview->GetStage()->State(); });
        // The single tick with Right held is what moved x; the ticks after the release and the one
        // in the air leave it alone.
        EXPECT_EQ(state.x, x + Stage::kDefaultWalkSpeed);
        EXPECT_GT(state.lift, 0);
        EXPECT_FALSE(user.MessageBoxOpen());
        user.Press(VK_ESCAPE);
    });
    preview.emplace(ModelSources{}, dir.Path().string());
    EXPECT_EQ(preview->DoModal(), IDCANCEL);
}

}  // namespace
