// The sound output: one SDL audio device on which every playing stream is
// mixed, at the output's left and right volume.
//
// Streams are driven from the UI thread. A thread of the engine's own
// decodes each stream ahead into a bounded ring; SDL's audio thread only
// mixes what is ready, so a slow read plays silence (an underrun, counted)
// instead of holding up the output. The streams' play state and the volume
// are shared under the engine's lock, which nobody holds while reading a
// file or while allocating or freeing memory; should the output find it
// held for longer than a moment, that period plays silence, counted as an
// underrun, rather than wait. Completions run on the decoding thread with no lock held.
//
// Where SDL finds no output (no sound card, no driver), the engine still
// keeps streams, but has no output and plays nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include <SDL_audio.h>

#include "platform/audio/Decoder.h"
#include "platform/audio/Source.h"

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

    // Takes an open decoder, or another source of sound; the stream starts
    // stopped at its first frame. Returns 0 for a closed decoder or a rate
    // the output cannot convert.
    StreamId Add(Decoder decoder);
    StreamId Add(std::unique_ptr<Source> source);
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
    // Waits for a read of the stream in progress.
    bool Seek(StreamId id, std::int64_t frame);
    // The frame now reaching the output, in frames of the file; the length
    // once the stream has played to its end.
    std::int64_t Position(StreamId id) const;

    // Frames per second of the output, 0 without one.
    int OutputRate() const { return m_outputRate; }
    // Periods in which a playing stream had nothing ready, or that found
    // the state held and played silence, since the start.
    std::int64_t Underruns() const { return m_underruns.load(); }

private:
    struct Stream;
    using StreamMap = std::map<StreamId, std::shared_ptr<Stream>>;

    Engine();
    static void Callback(void* self, Uint8* out, int length);
    // Mixes one chunk; true if a stream took frames or ended.
    bool Mix(std::int16_t* out, int frames);
    std::shared_ptr<Stream> Find(StreamId id) const;
    void Wake();
    void DecodeAhead();

    mutable std::mutex m_lock;
    SDL_AudioDeviceID m_device = 0;
    int m_outputRate = 0;
    std::uint32_t m_volume = kFullVolume;
    StreamId m_lastId = 0;
    StreamMap m_streams;
    StreamMap m_removed;          // streams removed with a completion due, for the decoding thread to run
    std::vector<float> m_mix;     // one chunk of the output, as floats
    std::vector<float> m_pulled;  // one chunk of one stream
    std::atomic<std::int64_t> m_underruns{0};

    std::thread m_decoding;
    std::binary_semaphore m_wake{0};
    std::atomic<bool> m_wakePending{false};  // m_wake is released and not yet taken
};

}  // namespace platform::audio
