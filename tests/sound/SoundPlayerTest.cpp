// The sound player as the disk driver hears it.
#include "sound/SoundPlayer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

namespace {

constexpr auto kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// A ramp other than StereoRamp, so two sounds are told apart.
std::vector<std::int16_t> OtherRamp(int frames) {
    // Samples are interleaved left, right. The left channel falls from -3000 and the right climbs
    // from 4000, each wrapping within 9000, so both fit 16 bits and no frame looks like silence.
    // Frame 1 is -3005, 4011.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<std::int16_t>(-3000 - (i * 5) % 9000));
        samples.push_back(static_cast<std::int16_t>(4000 + (i * 11) % 9000));
    }
    return samples;
}

// Counts frames, not samples: 2000 frames give 4000 values. The vector must hold at least that
// many.
std::vector<std::int16_t> Head(const std::vector<std::int16_t>& samples, std::size_t frames) {
    return {samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(2 * frames)};
}

class SoundPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DiskOutput::Get(); }
    // The wave volume outlives a test, so it is set to full here and again in TearDown. The exact
    // sample comparisons depend on full volume. 4410 frames at 44100 Hz last 100 ms, which is the
    // length the tests expect of the short files.
    void SetUp() override {
        SetWaveVolume(0xFFFFFFFF);
        WriteSound(m_short, kWav, 44100, 2, StereoRamp(4410));
        WriteSound(m_long, kWav, 44100, 2, StereoRamp(30 * 44100));
        WriteSound(m_flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, OtherRamp(4410));
    }
    void TearDown() override { SetWaveVolume(0xFFFFFFFF); }

    // Must stay above the paths, because their initializers use it and members are built in
    // declaration order.
    TempDir m_dir;
    const std::string m_short = m_dir / "short.wav";
    const std::string m_long = m_dir / "long.wav";
    const std::string m_flac = m_dir / "other.flac";
    NotifyWindow m_window;
};

struct OpenCase {
    const char* name;
    // Passed on as Open's second argument. The WAV opens with either value, the FLAC just with
    // true.
    bool useMpegVideo;
    bool opens;
};

TEST_F(SoundPlayer, OpenSaysWhetherTheDeviceOpened) {
    WriteFileBytes(m_dir / "notes.txt", {'h', 'i'});
    const OpenCase cases[] = {
        {"short.wav", true, true},    {"short.wav", false, true},   {"other.flac", true, true},
        {"other.flac", false, false}, {"missing.wav", true, false}, {"notes.txt", true, false},
    };
    // One player serves all the cases in order, so the fourth also shows that a failed Open leaves
    // nothing of the FLAC the third had opened.
    CSoundPlayer player;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player.Open((m_dir / c.name).c_str(), c.useMpegVideo), c.opens);
        // A player that failed to open holds no device: nothing plays.
        EXPECT_EQ(player.Play(true, false), c.opens);
        EXPECT_EQ(player.GetLength(), c.opens ? 100u : 0u);
        EXPECT_EQ(player.Stop(false), c.opens);
    }
    // The last case failed too, so the calls below reach a player without a device and must report
    // false or zero.
    EXPECT_FALSE(player.Open("", true));
    EXPECT_FALSE(player.Open(nullptr, true));
    EXPECT_FALSE(player.Pause(false));
    EXPECT_FALSE(player.SeekAndPlay(0, false));
    EXPECT_EQ(player.GetPosition(), 0u);
}

TEST_F(SoundPlayer, PlayProducesTheFileSamplesAtTheWaveOutVolume) {
    // The low word is the left channel and the high word the right: 0x8000 of 0xFFFF is about
    // half, 0xFFFF is full. That is why even samples are compared with half the ramp, with a
    // tolerance of 1 for rounding.
    SetWaveVolume(0xFFFF8000);
    CSoundPlayer player;
    ASSERT_TRUE(player.Open(m_short.c_str(), true));
    EXPECT_EQ(g_SavedVolume, 0xFFFF8000u);
    // The mark is taken before Play, so the wait covers the sound from its first sample.
    const std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.Play(true, false));
    const auto ramp = StereoRamp(4410);
    const auto out = DiskOutput::Get().WaitForSound(mark, 4410);
    ASSERT_EQ(out.size(), ramp.size());
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ASSERT_NEAR(out[i], i % 2 == 0 ? ramp[i] * 0.5 : ramp[i], 1.0) << "sample " << i;
}

TEST_F(SoundPlayer, StopSilencesAndTheNextPlayStartsFromTheBeginning) {
    CSoundPlayer player;
    ASSERT_TRUE(player.Open(m_long.c_str(), true));
    std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.Play(true, false));
    // Waiting for 8000 frames, about 181 ms, puts playback well into the file, so a Play that
    // resumed instead of restarting would give other samples than the ramp's head.
    ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 8000).empty());
    ASSERT_TRUE(player.Stop(false));
    EXPECT_EQ(player.GetPosition(), 0u);
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
    mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.Play(true, false));
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2000), Head(StereoRamp(2000), 2000));
}

TEST_F(SoundPlayer, PlayAfterTheEndPlaysFromTheStart) {
    CSoundPlayer player;
    // Set before Open, because the count of three below includes the notifications that Open
    // causes.
    player.SetNotifyWindow(m_window.Handle());
    ASSERT_TRUE(player.Open(m_short.c_str(), true));
    ASSERT_TRUE(player.Play(true, true));
    // Open's load and time format notify at once; the play when it ends.
    const auto& received = m_window.WaitFor(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].code, MCI_NOTIFY_SUCCESSFUL);
    // The position stays at the end, 100 ms, after the sound has finished, so the next Play has to
    // go back to the start by itself.
    EXPECT_EQ(player.GetPosition(), 100u);
    const std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.Play(true, false));
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 4410), StereoRamp(4410));
}

TEST_F(SoundPlayer, ASecondOpenStopsTheFirstSound) {
    CSoundPlayer player;
    ASSERT_TRUE(player.Open(m_long.c_str(), true));
    std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.Play(true, false));
    ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 2000).empty());
    // There is no Stop in between: Open alone has to end the long sound, which would otherwise run
    // for 30 seconds.
    ASSERT_TRUE(player.Open(m_flac.c_str(), true));
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
    mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.Play(true, false));
    // Only the second sound, with nothing of the first mixed in.
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 4410), OtherRamp(4410));
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
}

TEST_F(SoundPlayer, DestructionClosesTheDeviceItHolds) {
    {
        // The inner scope destroys the player in mid-sound without a Stop, leaving the silence to
        // its destructor.
        CSoundPlayer player;
        ASSERT_TRUE(player.Open(m_long.c_str(), true));
        const std::int64_t mark = DiskOutput::Get().Mark();
        ASSERT_TRUE(player.Play(true, false));
        ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 2000).empty());
    }
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
}

TEST_F(SoundPlayer, SeeksByPositionAndByFraction) {
    CSoundPlayer player;
    ASSERT_TRUE(player.Open(m_long.c_str(), false));
    EXPECT_EQ(player.GetLength(), 30000u);
    const auto ramp = StereoRamp(30 * 44100);
    std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.SeekFractionAndPlay(0.5, false));
    auto out = DiskOutput::Get().WaitForSound(mark, 100);
    ASSERT_EQ(out.size(), 200u);
    // Half of 30000 ms is 15 s, or frame 661500; two samples per frame put its left sample at
    // index 1323000.
    EXPECT_EQ(out[0], ramp[2 * 15 * 44100]);
    // A lower bound, since playback moves on between the wait and this call.
    EXPECT_GE(player.GetPosition(), 15000u);

    ASSERT_TRUE(player.Pause(false));
    // Read once before and once after the silence check, so a position that kept running during
    // the pause would differ.
    const DWORD pausedAt = player.GetPosition();
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
    EXPECT_EQ(player.GetPosition(), pausedAt);

    mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(player.SeekAndPlay(1000, false));
    out = DiskOutput::Get().WaitForSound(mark, 100);
    ASSERT_EQ(out.size(), 200u);
    EXPECT_EQ(out[0], ramp[2 * 44100]);

    // NaN needs its own case because both comparisons of a plain range check are false for it.
    for (double outside : {-0.25, 1.5, std::nan("")})
        EXPECT_FALSE(player.SeekFractionAndPlay(outside, false)) << outside;
    EXPECT_FALSE(player.SeekAndPlay(30001, false));
}

// The fade, tick by tick, on the one wave-out device the disk driver gives.
struct FadeCase {
    DWORD start;
    // Taken off both channels at each tick; a negative step raises them.
    LONG step;
    std::vector<DWORD> afterEachTick;
};

TEST_F(SoundPlayer, FadeTicksNeverWrap) {
    // In the first row 0xFFFF falls by 0x4000 to 0xBFFF, 0x7FFF and 0x3FFF, then holds because
    // another step would go below zero. Rising channels stop at 0xFFFF one by one: 0xC000 and
    // 0x9000 become 0xFFFF and 0xD000. The smallest LONG has no positive counterpart in 32 bits,
    // so negating it there would overflow.
    const FadeCase cases[] = {
        {0xFFFFFFFF, 0x4000, {0xBFFFBFFF, 0x7FFF7FFF, 0x3FFF3FFF, 0x3FFF3FFF}},
        {0xFFFF5000, 0x4000, {0xBFFF1000, 0xBFFF1000}},  // the lower channel holds both
        {0x00000000, 0x0001, {0x00000000}},
        {0x40001000, -0x4000, {0x80005000, 0xC0009000, 0xFFFFD000, 0xFFFFFFFF, 0xFFFFFFFF}},
        {0xFFFFFFFF, 0x10000, {0xFFFFFFFF}},  // a step no channel reaches
        {0x00010001, std::numeric_limits<LONG>::min(), {0xFFFFFFFF}},
    };
    CSoundPlayer player;
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.start << " step " << c.step);
        SetWaveVolume(c.start);
        player.StartFade(650, c.step);  // no notify window: no timer, the ticks come from here
        for (DWORD expected : c.afterEachTick) {
            // The result is true even for a tick that leaves the volume where it was.
            EXPECT_TRUE(player.FadeStep(650));
            EXPECT_EQ(GetWaveVolume(), expected);
        }
        SetWaveVolume(0x12345678);
        EXPECT_TRUE(player.FadeStep(651));
        EXPECT_EQ(GetWaveVolume(), 0x12345678u) << "another timer's tick changed the volume";
    }
}

TEST_F(SoundPlayer, RestoreGivesBackTheVolumeOpenFound) {
    SetWaveVolume(0x20003000);
    CSoundPlayer player;
    ASSERT_TRUE(player.Open(m_short.c_str(), true));
    // Changed after Open, so the restored value can come from nowhere but the volume that Open
    // recorded.
    SetWaveVolume(0xFFFFFFFF);
    EXPECT_TRUE(RestoreWaveVolume());
    EXPECT_EQ(GetWaveVolume(), 0x20003000u);
}

}  // namespace

namespace {

// Like g_SoundPlayer: made before the audio engine starts, so destroyed
// after the engine's own statics would be, while its sound still plays.
TEST(SoundPlayerAtExit, ClosesItsPlayingDeviceDuringStaticDestruction) {
    // This style runs the test binary anew for the child, which therefore does not inherit the
    // parent's running threads and statics in a half-copied state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Statics are destroyed in reverse order, so the directory goes before the player, whose
    // ten-second sound is still running. std::exit runs those destructors, and a crash in them
    // would spoil the expected code 0. Code 2 marks a failed Open or Play instead.
    EXPECT_EXIT(
        {
            DiskOutput::Get();
            static CSoundPlayer player;
            static TempDir dir;
            WriteSound(dir / "long.wav", kWav, 44100, 2, StereoRamp(10 * 44100));
            if (!player.Open((dir / "long.wav").c_str(), true) || !player.Play(true, false)) std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
