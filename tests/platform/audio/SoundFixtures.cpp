/*
 * Makes the sound files the audio tests play and captures what the engine outputs, so both can be
 * compared sample by sample. DiskOutput points SDL at its disk driver, which writes raw 16-bit
 * stereo to a file, and the reading methods poll that file as it grows. A test takes a Mark, plays
 * something, then asks for the sound or frames after the mark. The environment must be set before
 * SDL opens its audio, so Get or UseNoAudioDriver has to run before the engine is first used.
 * NotifyWindow records notification messages on a window of its own.
 */
#include "platform/audio/SoundFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/audio/Engine.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include <sndfile.h>

void WriteSound(const std::string& path, int format, int sampleRate, int channels,
                const std::vector<std::int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // Counted in frames, not samples: 8820 samples on 2 channels are 4410 frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    // Closed before the check, so a short write doesn't leak the handle.
    sf_close(file);
    ASSERT_EQ(written, frames) << path;
}

void ClaimOggLength(const std::string& path, std::uint64_t granule) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    std::size_t last = 0;
    for (std::size_t page = 0; page + 27 <= bytes.size();) {
        ASSERT_EQ(std::string(bytes.begin() + std::ptrdiff_t(page), bytes.begin() + std::ptrdiff_t(page + 4)), "OggS");
        const std::size_t segments = bytes[page + 26];
        ASSERT_LE(page + 27 + segments, bytes.size());
        // A page is its 27-byte header, the segment table and the payload, whose size is the sum
        // of that table: segments of 255 and 10 give 27 + 2 + 265 = 294 bytes.
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) length += bytes[page + 27 + i];
        last = page;
        page += length;
    }
    // The last page's granule position tells a reader the stream's length; it is stored low byte
    // first.
    for (int i = 0; i < 8; ++i) bytes[last + 6 + std::size_t(i)] = std::uint8_t(granule >> (8 * i));
    // The checksum is computed with its own field zero, and must be redone or a reader would
    // reject the altered page.
    for (int i = 0; i < 4; ++i) bytes[last + 22 + std::size_t(i)] = 0;
    std::uint32_t crc = 0;
    for (std::size_t i = last; i < bytes.size(); ++i) {
        crc ^= std::uint32_t{bytes[i]} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) bytes[last + 22 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
    WriteFileBytes(path, bytes);
}

// Neither channel is ever 0: left stays within 1000 to 20999, right within -21999 to -2000.
// WaitForSound can therefore find the first frame, and a gap can't pass for sound.
std::vector<std::int16_t> StereoRamp(int frames) {
    std::vector<std::int16_t> samples;
    samples.reserve(2 * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<std::int16_t>(1000 + (i * 7) % 20000));
        samples.push_back(static_cast<std::int16_t>(-2000 - (i * 13) % 20000));
    }
    return samples;
}

// Right mirrors left: start 500 and step 3 give 500, -500, then 503, -503.
std::vector<std::int16_t> Ramp(int frames, int start, int step) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<std::int16_t>(start + (i * step) % 8000));
        samples.push_back(static_cast<std::int16_t>(-start - (i * step) % 8000));
    }
    return samples;
}

std::vector<std::int16_t> Head(const std::vector<std::int16_t>& samples, std::size_t frames) {
    return {samples.begin(), samples.begin() + std::ptrdiff_t(2 * frames)};
}

DiskOutput& DiskOutput::Get() {
    static DiskOutput output;
    return output;
}

DiskOutput::DiskOutput() : m_path(m_dir / "output.raw") {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
    // A few times faster than real time: quick tests, a small file.
    setenv("SDL_DISKAUDIODELAY", "3", 1);
}

namespace {

// More than the disk driver keeps in flight: a period being mixed and what
// its stream buffers before the file sees it.
constexpr std::int64_t kInFlightFrames = 4096;

}  // namespace

std::int64_t DiskOutput::Written() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(m_path, error);
    // A frame is two 16-bit samples, 4 bytes; one half written isn't counted. A file that isn't
    // there yet counts as 0.
    return error ? 0 : static_cast<std::int64_t>(bytes / 4);
}

std::int64_t DiskOutput::Mark() const {
    // Called for its effect: without an engine nothing makes the file grow.
    platform::audio::Engine::Instance();
    // With 10000 frames written the mark is 14096. Waiting until the file gets there keeps sound
    // mixed before the call ahead of the mark, and anything started afterwards behind it.
    const std::int64_t mark = Written() + kInFlightFrames;
    WaitUntil([&] { return Written() >= mark; });
    return mark;
}

std::vector<std::int16_t> DiskOutput::Read(std::int64_t fromFrame) const {
    std::vector<std::int16_t> samples;
    FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file) return samples;
    if (std::fseek(file, static_cast<long>(fromFrame * 4), SEEK_SET) == 0) {
        std::int16_t buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, sizeof buffer[0], std::size(buffer), file)) > 0)
            samples.insert(samples.end(), buffer, buffer + got);
    }
    std::fclose(file);
    // The file may be caught in mid-frame; an odd sample is dropped to keep left and right paired.
    samples.resize(samples.size() & ~std::size_t{1});
    return samples;
}

std::vector<std::int16_t> DiskOutput::WaitForSound(std::int64_t mark, std::int64_t frames) const {
    std::vector<std::int16_t> sound;
    WaitUntil([&] {
        const std::vector<std::int16_t> samples = Read(mark);
        std::size_t first = 0;
        while (first < samples.size() && samples[first] == 0) ++first;
        // Steps back to the frame's left sample when only the right one is nonzero: 7 becomes 6.
        first &= ~std::size_t{1};
        // Silence alone leaves nothing after first, so polling goes on. If the sound never comes,
        // the result stays empty.
        if (samples.size() - first < 2 * static_cast<std::size_t>(frames)) return false;
        sound.assign(samples.begin() + static_cast<std::ptrdiff_t>(first),
                     samples.begin() + static_cast<std::ptrdiff_t>(first + 2 * static_cast<std::size_t>(frames)));
        return true;
    });
    return sound;
}

std::vector<std::int16_t> DiskOutput::WaitForFrames(std::int64_t mark, std::int64_t frames) const {
    std::vector<std::int16_t> samples;
    WaitUntil([&] {
        samples = Read(mark);
        return samples.size() >= 2 * static_cast<std::size_t>(frames);
    });
    samples.resize(std::min(samples.size(), 2 * static_cast<std::size_t>(frames)));
    return samples;
}

bool DiskOutput::SilenceFollows(std::int64_t frames) const {
    const auto samples = WaitForFrames(Mark(), frames);
    // The size is checked too, so that output which stopped coming doesn't pass for silence.
    return samples.size() == 2 * static_cast<std::size_t>(frames) &&
           std::count(samples.begin(), samples.end(), 0) == 2 * frames;
}

void UseNoAudioDriver() { setenv("SDL_AUDIODRIVER", "velmora-no-such-driver", 1); }

NotifyWindow::NotifyWindow() {
    platform::win::NewWindow fields(platform::win::WindowClass::Dialog);
    fields.procedure = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != MM_MCINOTIFY) return DefWindowProc(hwnd, message, wParam, lParam);
        m_received.push_back({wParam, lParam, std::this_thread::get_id()});
        return 0;
    };
    m_hwnd = platform::win::CreateWindowRecord(std::move(fields));
}

// The window's procedure holds this object's address, so the window must not outlive it.
NotifyWindow::~NotifyWindow() { DestroyWindow(m_hwnd); }

const std::vector<Notification>& NotifyWindow::WaitFor(std::size_t count) {
    WaitUntil([&] {
        // Messages are handled on this thread, so each poll has to pump them or the count would
        // not grow.
        platform::win::ProcessPending();
        return m_received.size() >= count;
    });
    return m_received;
}

const std::vector<Notification>& NotifyWindow::Received() {
    platform::win::ProcessPending();
    return m_received;
}
