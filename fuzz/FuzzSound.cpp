// Any bytes as a sound file: opened as the MCI devices open it, then read
// and sought through as playing does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("sound", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) __builtin_trap();
    platform::audio::DecoderError error = platform::audio::DecoderError::None;
    platform::audio::Decoder decoder = platform::audio::Decoder::Open("/proc/self/fd/" + std::to_string(fd), error);
    if (decoder.IsOpen()) {
        decoder.IsRiffWave();
        std::vector<float> frames(2 * 4096);
        // Bounded, so a header that claims hours of sound costs little.
        for (int chunk = 0; chunk < 16 && decoder.ReadStereo(frames.data(), 4096) > 0; ++chunk) {}
        decoder.Seek(decoder.Frames() / 2);
        decoder.ReadStereo(frames.data(), 4096);
    }
    ::close(fd);
    return 0;
}
