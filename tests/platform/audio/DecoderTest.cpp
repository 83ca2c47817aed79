// Seeking in a file libsndfile cannot seek in.
#include "platform/audio/Decoder.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

namespace {

using platform::audio::Decoder;
using platform::audio::DecoderError;

std::vector<float> ReadAll(Decoder& decoder) {
    std::vector<float> all(static_cast<std::size_t>(2 * decoder.Frames()));
    const std::int64_t got = decoder.ReadStereo(all.data(), decoder.Frames());
    all.resize(static_cast<std::size_t>(2 * got));
    return all;
}

// GSM 6.10: every sf_seek fails. A seek reads the file again from its start,
// even after the file was renamed, and lands where a seekable file would.
TEST(Decoder, ASeekInAFileThatCannotSeekLandsOnTheFrame) {
    TempDir dir;
    const std::string path = dir / "gsm.wav";
    std::vector<std::int16_t> tone;
    for (int i = 0; i < 8000; ++i) tone.push_back(static_cast<std::int16_t>(8000 * ((i / 20) % 2 == 0 ? 1 : -1)));
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, tone);
    DecoderError error;
    Decoder decoder = Decoder::Open(path, error);
    ASSERT_EQ(error, DecoderError::None);
    const std::vector<float> whole = ReadAll(decoder);
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(2 * decoder.Frames()));
    std::filesystem::rename(path, dir / "moved.wav");

    for (std::int64_t frame : {std::int64_t{5000}, std::int64_t{0}, decoder.Frames()}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(decoder.Seek(frame));
        std::vector<float> rest(whole.size());
        rest.resize(static_cast<std::size_t>(2 * decoder.ReadStereo(rest.data(), decoder.Frames())));
        EXPECT_EQ(rest, std::vector<float>(whole.begin() + 2 * frame, whole.end()));
    }
    EXPECT_FALSE(decoder.Seek(decoder.Frames() + 1));
}

}  // namespace
