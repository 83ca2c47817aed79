// Where SDL finds no output the engine keeps streams but plays nothing.
#include "platform/audio/Engine.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

using platform::audio::Decoder;
using platform::audio::DecoderError;
using platform::audio::Engine;

TEST(EngineWithoutOutput, KeepsStreamsButRefusesToPlay) {
    // The driver name must be in the environment before Engine::Instance() below, because the
    // engine has to find no output when it starts.
    UseNoAudioDriver();
    TempDir dir;
    WriteSound(dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(100));
    DecoderError error;
    Decoder decoder = Decoder::Open(dir / "a.wav", error);
    ASSERT_EQ(error, DecoderError::None);
    Engine& engine = Engine::Instance();
    EXPECT_FALSE(engine.HasOutput());
    const auto id = engine.Add(std::move(decoder));
    EXPECT_FALSE(engine.Play(id));
    EXPECT_FALSE(engine.IsPlaying(id));
    // Seeking acts on the stream, not the output: frame 50 lies within the 100 written, so it
    // succeeds after Play was refused.
    EXPECT_TRUE(engine.Seek(id, 50));
    EXPECT_EQ(engine.Position(id), 50);
}
