// The engine's output as SDL's disk driver wrote it.
#include "platform/audio/Engine.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

using platform::audio::Decoder;
using platform::audio::DecoderError;
using platform::audio::Engine;
using platform::audio::StreamId;

namespace {

class EngineOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DiskOutput::Get(); }
    void TearDown() override { Engine::Instance().SetVolume(platform::audio::kFullVolume); }

    StreamId AddFile(const std::string& path) {
        DecoderError error;
        Decoder decoder = Decoder::Open(path, error);
        EXPECT_EQ(error, DecoderError::None) << path;
        return Engine::Instance().Add(std::move(decoder));
    }

    // Plays the stream from its start and waits for it to end.
    void PlayToEnd(StreamId id) {
        std::atomic<int> ends = 0;
        Engine& engine = Engine::Instance();
        ASSERT_TRUE(engine.Seek(id, 0));
        engine.Arm(id, [&ends] { ++ends; });
        ASSERT_TRUE(engine.Play(id));
        ASSERT_TRUE(WaitUntil([&] { return ends == 1; }));
        EXPECT_FALSE(engine.IsPlaying(id));
    }

    TempDir m_dir;
};

TEST_F(EngineOutput, PlaysTheFileSamplesUnchanged) {
    const auto ramp = StereoRamp(4410);
    WriteSound(m_dir / "ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, ramp);
    const StreamId id = AddFile(m_dir / "ramp.wav");
    const std::int64_t mark = DiskOutput::Get().Mark();
    PlayToEnd(id);
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 4410), ramp);
    EXPECT_EQ(Engine::Instance().Position(id), 4410);
}

struct VolumeCase {
    std::uint32_t volume;
    double left, right;  // gain expected on each channel
};

TEST_F(EngineOutput, EachChannelFollowsItsOwnVolume) {
    const auto ramp = StereoRamp(2000);
    WriteSound(m_dir / "ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, ramp);
    const StreamId id = AddFile(m_dir / "ramp.wav");
    const VolumeCase cases[] = {
        {0xFFFF8000, 0.5, 1.0},
        {0x8000FFFF, 1.0, 0.5},
        {0x0000FFFF, 1.0, 0.0},
        {0x40004000, 0.25, 0.25},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.volume);
        Engine::Instance().SetVolume(c.volume);
        const std::int64_t mark = DiskOutput::Get().Mark();
        PlayToEnd(id);
        const auto out = DiskOutput::Get().WaitForSound(mark, 2000);
        ASSERT_EQ(out.size(), ramp.size());
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            const double gain = i % 2 == 0 ? c.left : c.right;
            ASSERT_NEAR(out[i], ramp[i] * gain, 1.0) << "sample " << i;
        }
    }
}

TEST_F(EngineOutput, HaltSilencesTheOutputAndStopsThePosition) {
    const auto ramp = StereoRamp(10 * 44100);
    WriteSound(m_dir / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, ramp);
    const StreamId id = AddFile(m_dir / "long.wav");
    Engine& engine = Engine::Instance();
    const std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_TRUE(engine.Play(id));
    ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 1000).empty());
    engine.Halt(id);
    const std::int64_t position = engine.Position(id);
    EXPECT_GT(position, 0);
    EXPECT_LT(position, 10 * 44100);
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
    EXPECT_EQ(engine.Position(id), position);
}

TEST_F(EngineOutput, MonoFeedsBothChannels) {
    std::vector<std::int16_t> mono;
    for (int i = 0; i < 3000; ++i)
        mono.push_back(static_cast<std::int16_t>(500 + i * 3));
    WriteSound(m_dir / "mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, mono);
    const StreamId id = AddFile(m_dir / "mono.flac");
    const std::int64_t mark = DiskOutput::Get().Mark();
    PlayToEnd(id);
    const auto out = DiskOutput::Get().WaitForSound(mark, 3000);
    ASSERT_EQ(out.size(), 6000u);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        ASSERT_EQ(out[2 * i], mono[i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], mono[i]) << "frame " << i;
    }
}

TEST_F(EngineOutput, AFileOfMoreChannelsGivesItsFirstTwo) {
    const int frames = 1000;  // more than one chunk of the decoder's scratch
    std::vector<std::int16_t> wide;
    for (int i = 0; i < frames; ++i)
        for (int channel = 0; channel < 4; ++channel)
            wide.push_back(static_cast<std::int16_t>((channel + 1) * 1000 + i));
    WriteSound(m_dir / "wide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 4, wide);
    const StreamId id = AddFile(m_dir / "wide.wav");
    const std::int64_t mark = DiskOutput::Get().Mark();
    PlayToEnd(id);
    const auto out = DiskOutput::Get().WaitForSound(mark, frames);
    ASSERT_EQ(out.size(), 2u * frames);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(out[2 * i], 1000 + i) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], 2000 + i) << "frame " << i;
    }
}

TEST_F(EngineOutput, AFileOfAnotherRateLastsAsLongAtTheOutputRate) {
    const int frames = 11025;  // half a second at 22050 Hz
    std::vector<std::int16_t> tone(2 * frames, 8000);
    WriteSound(m_dir / "slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, tone);
    const StreamId id = AddFile(m_dir / "slow.wav");
    const std::int64_t mark = DiskOutput::Get().Mark();
    PlayToEnd(id);
    EXPECT_EQ(Engine::Instance().Position(id), frames);
    // Everything played is in the file once a few periods more have come.
    const auto out = DiskOutput::Get().WaitForFrames(mark, DiskOutput::Get().Mark() - mark + 8192);
    const auto loud = [](std::int16_t s) { return std::abs(s) > 4000; };
    const auto first = std::find_if(out.begin(), out.end(), loud);
    const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
    ASSERT_NE(first, out.end());
    EXPECT_NEAR(static_cast<double>(last - first) / 2, 2.0 * frames, 0.01 * 2 * frames);
}

// The file claims far more frames than it holds: a seek into the part that
// is not there fails, and what plays next is what followed before.
TEST_F(EngineOutput, AFailedSeekLeavesTheStreamWhereItWas) {
    const std::string path = m_dir / "claims.ogg";
    WriteSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, StereoRamp(44100));
    ClaimOggLength(path, std::uint64_t{1} << 40);
    const StreamId id = AddFile(path);
    Engine& engine = Engine::Instance();
    ASSERT_TRUE(engine.Seek(id, 1000));
    EXPECT_FALSE(engine.Seek(id, std::int64_t{1} << 39));
    EXPECT_EQ(engine.Position(id), 1000);
    std::atomic<int> ends = 0;
    engine.Arm(id, [&ends] { ++ends; });
    ASSERT_TRUE(engine.Play(id));
    ASSERT_TRUE(WaitUntil([&] { return ends == 1; }));
    EXPECT_GE(engine.Position(id), 44100);
}

// A float file holds whatever bits it was given, not numbers only.
TEST_F(EngineOutput, AFloatFileOfNoNumbersSilencesNothingElse) {
    const std::string odd = m_dir / "odd.wav";
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(odd.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const float kinds[] = {NAN, INFINITY, -INFINITY, NAN};
    std::vector<float> samples(2 * 10 * 44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = kinds[i % std::size(kinds)];
    const sf_count_t written = sf_writef_float(file, samples.data(), 10 * 44100);
    sf_close(file);
    ASSERT_EQ(written, 10 * 44100);

    Engine& engine = Engine::Instance();
    const StreamId noNumbers = AddFile(odd);
    ASSERT_TRUE(engine.Play(noNumbers));
    const auto ramp = StereoRamp(2000);
    WriteSound(m_dir / "ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, ramp);
    const StreamId id = AddFile(m_dir / "ramp.wav");
    const std::int64_t mark = DiskOutput::Get().Mark();
    PlayToEnd(id);
    EXPECT_TRUE(engine.IsPlaying(noNumbers));
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 2000), ramp);
    engine.Remove(noNumbers);
}

TEST_F(EngineOutput, ACompletionRunsOnceOrIsHandedBack) {
    WriteSound(m_dir / "short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(500));
    const StreamId id = AddFile(m_dir / "short.wav");
    Engine& engine = Engine::Instance();
    std::atomic<int> first = 0;
    std::atomic<int> second = 0;
    engine.Arm(id, [&first] { ++first; });
    auto replaced = engine.Arm(id, [&second] { ++second; });
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(engine.Play(id));
    ASSERT_TRUE(WaitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);
    // Played again at its end, it ends at once, and nothing is armed now.
    EXPECT_FALSE(engine.Arm(id, nullptr));
    replaced();
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(engine.Remove(id));
}

}  // namespace
