// Sound files that once found a fault in the open path, kept so it stays found.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/SoundFixtures.h"

namespace {

using platform::audio::Decoder;
using platform::audio::DecoderError;

TEST(DecoderRegression, DamagedFilesOpenOrAreRefusedAndReadSafely) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORA_TEST_INPUTS) + "/sound")) {
        DecoderError error = DecoderError::None;
        Decoder decoder = Decoder::Open(entry.path().string(), error);
        EXPECT_EQ(decoder.IsOpen(), error == DecoderError::None) << entry.path();
        if (decoder.IsOpen()) {
            std::vector<float> frames(2 * 1024);
            while (decoder.ReadStereo(frames.data(), 1024) > 0) {}
        }
        ++files;
    }
    EXPECT_GT(files, 0u) << "the regression files are missing";
}

// A crafted rate of 1 Hz made the resampler grow a short file to hundreds of
// megabytes, and 1 MHz asked it for a negative size.
TEST(DecoderRegression, OnlyPlausibleSampleRatesAreOpened) {
    struct RateCase {
        int rate;
        bool opens;
    };
    const RateCase cases[] = {{1, false},     {999, false},    {1000, true},    {8000, true},
                              {768000, true}, {768001, false}, {1000000, false}};
    TempDir dir;
    for (const RateCase& c : cases) {
        const std::string path = dir / ("rate" + std::to_string(c.rate) + ".wav");
        WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rate, 1, std::vector<std::int16_t>(64, 1000));
        DecoderError error = DecoderError::None;
        const Decoder decoder = Decoder::Open(path, error);
        EXPECT_EQ(decoder.IsOpen(), c.opens) << c.rate << " Hz";
        EXPECT_EQ(error, c.opens ? DecoderError::None : DecoderError::Unsupported) << c.rate << " Hz";
    }
}

}  // namespace
