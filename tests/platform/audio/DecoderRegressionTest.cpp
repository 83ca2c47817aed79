// Sound files that once found a fault in the open path, kept so it stays found.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/audio/Decoder.h"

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
            while (decoder.ReadStereo(frames.data(), 1024) > 0) {
            }
        }
        ++files;
    }
    EXPECT_GT(files, 0u) << "the regression files are missing";
}

}  // namespace
