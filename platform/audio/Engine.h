// The sound output: one SDL audio device on which every playing stream is
// mixed, at the output's left and right volume.
//
// Streams are driven from the UI thread and decoded on SDL's audio thread
// as they play; the two threads share the streams and the volume only under
// the engine's lock. Completions run on the audio thread with no lock held.
//
// Where SDL finds no output (no sound card, no driver), the engine still
// keeps streams, but has no output and plays nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <SDL_audio.h>

#include "platform/audio/Decoder.h"

namespace platform::audio {

using StreamId = std::uint32_t;
using Completion = std::function<void()>;

// Volume as left in the low and right in the high 16 bits, 0 silent to
// 0xFFFF full.
inline constexpr std::uint32_t kFullVolume = 0xFFFFFFFF;

class Engine {
public:
    // The process's engine, started on first use. It is never destroyed:
    // whatever the order of static destruction, a device closed by a static
    // object's destructor still finds it.
    static Engine& Instance();

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    bool HasOutput() const { return m_device != 0; }
    std::uint32_t Volume() const;
    void SetVolume(std::uint32_t volume);

    // Takes an open decoder; the stream starts stopped at its first frame.
    // Returns 0 for a closed decoder or a rate the output cannot convert.
    StreamId Add(Decoder decoder);
    // Forgets the stream and hands back the completion it had armed, if any.
    Completion Remove(StreamId id);

    // Sets what runs when the stream plays to its end (once, on the audio
    // thread) and hands back the completion it replaces, which then never runs.
    Completion Arm(StreamId id, Completion onEnd);
    // Plays from the current position; false without an output or stream.
    // A stream already at its end ends at the next period of the output.
    bool Play(StreamId id);
    void Halt(StreamId id);
    bool IsPlaying(StreamId id) const;
    // Moves to a frame of the file; the stream keeps playing if it played.
    bool Seek(StreamId id, std::int64_t frame);
    // The frame now reaching the output, in frames of the file.
    std::int64_t Position(StreamId id) const;

private:
    struct Stream;

    Engine();
    static void Callback(void* self, Uint8* out, int length);
    void Mix(std::int16_t* out, int frames, std::vector<Completion>& ended);
    std::int64_t Pull(Stream& stream, float* out, int frames);

    mutable std::mutex m_lock;
    SDL_AudioDeviceID m_device = 0;
    int m_outputRate = 0;
    std::uint32_t m_volume = kFullVolume;
    StreamId m_lastId = 0;
    std::map<StreamId, std::unique_ptr<Stream>> m_streams;
    std::vector<float> m_mix;     // one chunk of the output, as floats
    std::vector<float> m_pulled;  // one chunk of one stream
};

}  // namespace platform::audio
