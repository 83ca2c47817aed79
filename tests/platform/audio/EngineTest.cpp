// The engine's output as SDL's disk driver wrote it.
#include "platform/audio/Engine.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

using platform::audio::Decoder;
using platform::audio::DecoderError;
using platform::audio::Engine;
using platform::audio::Source;
using platform::audio::StreamId;

namespace {

// Where a read stops until the test lets it go on, as on a disk that stalls.
class Gate {
public:
    ~Gate() { Open(); }  // a failed test must not leave the decoding thread stuck
    // Holds up the read that comes after `frames` frames were handed out.
    void WaitOpen(std::int64_t frames) {
        std::unique_lock lock(m_lock);
        m_heldAfter = frames;
        m_opened.wait(lock, [this] { return m_open; });
    }
    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    // The frames handed out before the read that waits, -1 while none waits.
    std::int64_t HeldAfter() {
        std::lock_guard lock(m_lock);
        return m_open ? -1 : m_heldAfter;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
    std::int64_t m_heldAfter = -1;
};

// StereoRamp at 44.1 kHz whose first read past a frame stalls until the
// gate opens.
class StallingRamp final : public Source {
public:
    StallingRamp(std::shared_ptr<Gate> gate, int frames, std::int64_t stallPast)
        : m_gate(std::move(gate)), m_ramp(StereoRamp(frames)), m_stallPast(stallPast) {}
    std::int64_t Frames() const override { return static_cast<std::int64_t>(m_ramp.size() / 2); }
    int SampleRate() const override { return 44100; }
    std::int64_t ReadStereo(float* out, std::int64_t frameCount) override {
        if (m_at >= m_stallPast) m_gate->WaitOpen(m_at);
        const std::int64_t count = std::min(frameCount, Frames() - m_at);
        for (std::int64_t i = 0; i < 2 * count; ++i) out[i] = m_ramp[static_cast<std::size_t>(2 * m_at + i)] / 32768.0f;
        m_at += count;
        return count;
    }
    bool Seek(std::int64_t frame) override {
        m_at = frame;
        return true;
    }

private:
    std::shared_ptr<Gate> m_gate;
    std::vector<std::int16_t> m_ramp;
    std::int64_t m_stallPast;
    std::int64_t m_at = 0;
};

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
    for (int i = 0; i < 3000; ++i) mono.push_back(static_cast<std::int16_t>(500 + i * 3));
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
    // Counted, not measured from first to last: a period that met the
    // engine's state held by a preempted thread is a gap of silence.
    const auto loud = [](std::int16_t s) { return std::abs(s) > 4000; };
    EXPECT_NEAR(static_cast<double>(std::count_if(out.begin(), out.end(), loud)) / 2, 2.0 * frames, 0.01 * 2 * frames);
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
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = kinds[i % std::size(kinds)];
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

// While a read stalls, the output plays silence for the stream and counts
// it; queries answer at once, and the sound goes on whole once the read does.
TEST_F(EngineOutput, AStalledReadPlaysSilenceAndHoldsUpNothing) {
    const int frames = 20000;
    const std::int64_t stallPast = 10000;  // past what Add decodes on the caller's thread
    auto gate = std::make_shared<Gate>();
    Engine& engine = Engine::Instance();
    const StreamId id = engine.Add(std::make_unique<StallingRamp>(gate, frames, stallPast));
    ASSERT_NE(id, 0u);
    const std::int64_t mark = DiskOutput::Get().Mark();
    std::atomic<int> ends = 0;
    engine.Arm(id, [&ends] { ++ends; });
    ASSERT_TRUE(engine.Play(id));
    // Everything read before the stall plays, then nothing more.
    ASSERT_TRUE(WaitUntil([&] { return gate->HeldAfter() >= 0 && engine.Position(id) == gate->HeldAfter(); }));
    const std::int64_t underrunsBefore = engine.Underruns();
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
    EXPECT_GT(engine.Underruns(), underrunsBefore);
    EXPECT_TRUE(engine.IsPlaying(id));
    EXPECT_EQ(engine.Position(id), gate->HeldAfter());
    EXPECT_EQ(ends, 0);

    gate->Open();
    ASSERT_TRUE(WaitUntil([&] { return ends == 1; }));
    EXPECT_EQ(engine.Position(id), frames);
    const auto out = DiskOutput::Get().WaitForFrames(mark, DiskOutput::Get().Mark() - mark);
    std::vector<std::int16_t> heard;  // the ramp is never silent: the gaps are what the stall cost
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        if (out[i] != 0 || out[i + 1] != 0) heard.insert(heard.end(), {out[i], out[i + 1]});
    EXPECT_EQ(heard, StereoRamp(frames));
    engine.Remove(id);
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
