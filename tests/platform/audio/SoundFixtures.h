// Sound files made by the tests themselves, and the samples SDL's disk
// driver really wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/mmsystem/mmsystem.h"
#include "support/TempDir.h"

// Writes interleaved 16-bit samples with libsndfile; format is an SF_FORMAT_
// container and encoding. Fails the current test if it cannot.
void WriteSound(const std::string& path, int format, int sampleRate, int channels,
                const std::vector<std::int16_t>& samples);

// Rewrites the granule position of an Ogg file's last page, which is where
// a reader takes the sound's length from, and that page's checksum: the
// file then claims that many frames, whatever it holds. Fails the current
// test if the file is no Ogg file.
void ClaimOggLength(const std::string& path, std::uint64_t granule);

// Frames of a stereo ramp whose left and right channels differ and never
// pass through silence, so the sound is easy to find in the output.
std::vector<std::int16_t> StereoRamp(int frames);
// A stereo ramp of the given start and step, so that two sounds of one test
// can be told apart in what was heard.
std::vector<std::int16_t> Ramp(int frames, int start, int step);
// The first `frames` frames of interleaved stereo samples.
std::vector<std::int16_t> Head(const std::vector<std::int16_t>& samples, std::size_t frames);

using Seconds = std::chrono::duration<double>;
inline constexpr Seconds kPatience{30.0};

// The disk driver's output for this process. The first call points SDL at
// a fresh file and must come before the audio engine starts.
class DiskOutput {
public:
    static DiskOutput& Get();

    // A frame past everything played before the call, once it has reached
    // the file; what plays after the call lies past it. Starts the output.
    std::int64_t Mark() const;
    // Waits for `frames` frames past the first non-silent frame after mark
    // and returns them interleaved; empty if they do not come in time.
    std::vector<std::int16_t> WaitForSound(std::int64_t mark, std::int64_t frames) const;
    // Whether the next frames after everything played so far are silent.
    bool SilenceFollows(std::int64_t frames = 4096) const;
    // Waits until `frames` frames follow mark and returns them.
    std::vector<std::int16_t> WaitForFrames(std::int64_t mark, std::int64_t frames) const;

private:
    DiskOutput();
    std::int64_t Written() const;
    std::vector<std::int16_t> Read(std::int64_t fromFrame) const;

    TempDir m_dir;
    std::string m_path;
};

// Points SDL at an audio driver that does not exist, so the engine finds no
// output. Must come before the audio engine starts.
void UseNoAudioDriver();

// A hidden window that keeps the MM_MCINOTIFY messages it is sent, and on
// which thread they came.
struct Notification {
    WPARAM code;
    LPARAM device;
    std::thread::id thread;
    bool operator==(const Notification&) const = default;
};

class NotifyWindow {
public:
    NotifyWindow();
    ~NotifyWindow();
    NotifyWindow(const NotifyWindow&) = delete;
    NotifyWindow& operator=(const NotifyWindow&) = delete;

    HWND Handle() const { return m_hwnd; }
    DWORD_PTR Callback() const { return reinterpret_cast<DWORD_PTR>(m_hwnd); }
    // Handles the queued messages on this thread, as a message loop would,
    // until `count` notifications came; returns all that came.
    const std::vector<Notification>& WaitFor(std::size_t count);
    // What came so far, after handling what is queued now.
    const std::vector<Notification>& Received();

private:
    HWND m_hwnd;
    std::vector<Notification> m_received;
};

// Waits for the condition, checking it now and then; false if it never held.
template <typename Condition>
bool WaitUntil(Condition condition, Seconds patience = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
