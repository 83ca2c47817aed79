#include "platform/audio/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include <pthread.h>

#include "platform/audio/Feed.h"
#include "platform/audio/Libraries.h"

namespace platform::audio {

namespace {

// Where the sound server says nothing (or there is none, as for the disk
// driver), the output runs at the rate of CD audio.
constexpr int kFallbackRate = 44100;
constexpr int kOutputChannels = 2;
// Small periods keep the time from Play to the first sample short.
constexpr int kPeriodFrames = 512;
// The engine mixes in chunks of this many frames, whatever SDL asks for.
constexpr int kChunkFrames = 512;
// How long a period tries for the state before it plays silence: a few
// per cent of a period of 512 frames.
constexpr auto kLongestLockWait = std::chrono::microseconds(500);
// Decoded on the caller's thread when a stream is added or sought, so that
// a Play right after has its first periods ready however late the decoding
// thread comes.
constexpr std::int64_t kReadyFrames = 8 * kPeriodFrames;

float ChannelGain(std::uint32_t volume, int shift) { return static_cast<float>((volume >> shift) & 0xFFFF) / 65535.0f; }

std::int16_t ToSample(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

// The rate the system's sound server mixes at, so that the usual case
// needs no resampling on either side.
int PreferredRate(const SdlLibrary& sdl) {
    char* name = nullptr;
    SDL_AudioSpec preferred{};
    if (sdl.GetDefaultAudioInfo(&name, &preferred, 0) != 0) return kFallbackRate;
    sdl.Free(name);
    return preferred.freq >= 8000 && preferred.freq <= 192000 ? preferred.freq : kFallbackRate;
}

}  // namespace

struct Engine::Stream {
    Stream(std::unique_ptr<Source> source, int outputRate) : feed(std::move(source), outputRate) {}

    std::mutex decodeLock;  // held while the feed reads the file
    Feed feed;
    // The rest under the engine's lock.
    bool playing = false;
    bool atEnd = false;           // played to its end since the last seek
    std::int64_t baseFrame = 0;   // the file's frame at the last seek
    std::int64_t startIndex = 0;  // the ring's read index then
    Completion onEnd;
    Completion due;  // ended, to run on the decoding thread
};

Engine& Engine::Instance() {
    static Engine* const engine = new Engine;
    return *engine;
}

Engine::Engine() {
    m_mix.resize(2 * kChunkFrames);
    m_pulled.resize(2 * kChunkFrames);
    const SdlLibrary* sdl = Sdl();
    if (!sdl) return;
    sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Velmora");
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = PreferredRate(*sdl);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = kPeriodFrames;
    wanted.callback = &Engine::Callback;
    wanted.userdata = this;
    // The rate is fixed before the device can call back; SDL converts to
    // whatever the hardware takes, since no change is allowed.
    m_outputRate = wanted.freq;
    SDL_AudioSpec obtained{};
    m_device = sdl->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        m_outputRate = 0;
        sdl->QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The engine is never destroyed, and neither is its thread.
    m_decoding = std::thread(&Engine::DecodeAhead, this);
    sdl->PauseAudioDevice(m_device, 0);
}

std::uint32_t Engine::Volume() const {
    std::lock_guard guard(m_lock);
    return m_volume;
}

void Engine::SetVolume(std::uint32_t volume) {
    std::lock_guard guard(m_lock);
    m_volume = volume;
}

StreamId Engine::Add(Decoder decoder) {
    if (!decoder.IsOpen()) return 0;
    return Add(std::make_unique<Decoder>(std::move(decoder)));
}

StreamId Engine::Add(std::unique_ptr<Source> source) {
    if (!source) return 0;
    auto stream = std::make_shared<Stream>(std::move(source), m_outputRate);
    if (!stream->feed.IsReady()) return 0;
    stream->feed.Fill(kReadyFrames);
    // The map's node is made here, outside the lock, and only linked in under it.
    StreamMap made;
    StreamMap::node_type node = made.extract(made.emplace(0, std::move(stream)).first);
    StreamId id;
    {
        std::lock_guard guard(m_lock);
        id = ++m_lastId;
        node.key() = id;
        m_streams.insert(std::move(node));
    }
    Wake();
    return id;
}

std::shared_ptr<Engine::Stream> Engine::Find(StreamId id) const {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    return found == m_streams.end() ? nullptr : found->second;
}

Completion Engine::Remove(StreamId id) {
    // Unlinked under the lock and freed after it (the node and the stream
    // with it), or handed to the decoding thread when its completion is due.
    StreamMap::node_type gone;
    Completion armed;
    {
        std::lock_guard guard(m_lock);
        auto found = m_streams.find(id);
        if (found == m_streams.end()) return {};
        gone = m_streams.extract(found);
        armed = std::move(gone.mapped()->onEnd);
        if (gone.mapped()->due) m_removed.insert(std::move(gone));
    }
    Wake();
    return armed;
}

Completion Engine::Arm(StreamId id, Completion onEnd) {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end()) return onEnd;
    return std::exchange(found->second->onEnd, std::move(onEnd));
}

bool Engine::Play(StreamId id) {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end() || !HasOutput()) return false;
    found->second->playing = true;
    return true;
}

void Engine::Halt(StreamId id) {
    std::lock_guard guard(m_lock);
    if (auto found = m_streams.find(id); found != m_streams.end()) found->second->playing = false;
}

bool Engine::IsPlaying(StreamId id) const {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    return found != m_streams.end() && found->second->playing;
}

bool Engine::Seek(StreamId id, std::int64_t frame) {
    const std::shared_ptr<Stream> stream = Find(id);
    if (!stream) return false;
    {
        std::lock_guard decoding(stream->decodeLock);
        {
            // Nothing played since the stream was added or sought there (a
            // rewind right after Open): what is decoded is what would be.
            std::lock_guard guard(m_lock);
            if (frame == stream->baseFrame && !stream->atEnd && stream->feed.Ring().ReadIndex() == stream->startIndex)
                return true;
        }
        if (!stream->feed.Seek(frame)) return false;
        {
            std::lock_guard guard(m_lock);
            stream->feed.DropDecoded();
            stream->baseFrame = frame;
            stream->startIndex = stream->feed.Ring().ReadIndex();
            stream->atEnd = false;
        }
        stream->feed.Fill(kReadyFrames);
    }
    Wake();
    return true;
}

std::int64_t Engine::Position(StreamId id) const {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end()) return 0;
    Stream& stream = *found->second;
    const Source& sound = stream.feed.Sound();
    if (stream.atEnd) return sound.Frames();
    if (m_outputRate == 0) return stream.baseFrame;
    const std::int64_t played = stream.feed.Ring().ReadIndex() - stream.startIndex;
    return std::min(sound.Frames(), stream.baseFrame + played * sound.SampleRate() / m_outputRate);
}

void Engine::Wake() {
    if (!m_wakePending.exchange(true)) m_wake.release();
}

void Engine::Callback(void* self, Uint8* out, int length) {
    auto& engine = *static_cast<Engine*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(out);
    int frames = length / static_cast<int>(kOutputChannels * sizeof(std::int16_t));
    bool changed = false;
    {
        // The output never waits long: whoever holds the state holds it for
        // a few instructions and never allocates under it, so a period tries
        // again for a moment (a holder may have lost its processor) and
        // then plays silence, counted as an underrun.
        std::unique_lock guard(engine.m_lock, std::defer_lock);
        const auto giveUp = std::chrono::steady_clock::now() + kLongestLockWait;
        while (!guard.try_lock() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
        if (!guard.owns_lock()) {
            std::fill_n(samples, kOutputChannels * frames, std::int16_t{0});
            ++engine.m_underruns;
            return;
        }
        while (frames > 0) {
            const int chunk = std::min(frames, kChunkFrames);
            changed = engine.Mix(samples, chunk) || changed;
            samples += kOutputChannels * chunk;
            frames -= chunk;
        }
    }
    if (changed) engine.Wake();
}

bool Engine::Mix(std::int16_t* out, int frames) {
    bool changed = false;
    std::fill_n(m_mix.begin(), 2 * frames, 0.0f);
    for (auto& [id, stream] : m_streams) {
        if (!stream->playing) continue;
        FrameRing& ring = stream->feed.Ring();
        const std::int64_t got = ring.Read(m_pulled.data(), frames);
        for (std::int64_t i = 0; i < 2 * got; ++i)
            m_mix[static_cast<std::size_t>(i)] += m_pulled[static_cast<std::size_t>(i)];
        changed = changed || got > 0;
        if (got == frames) continue;
        if (ring.ReadIndex() != stream->feed.EndIndex()) {
            ++m_underruns;
            continue;
        }
        stream->playing = false;
        stream->atEnd = true;
        // A completion still waiting for the decoding thread keeps its place.
        if (!stream->due) std::swap(stream->due, stream->onEnd);
        changed = true;
    }
    const float left = ChannelGain(m_volume, 0);
    const float right = ChannelGain(m_volume, 16);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = ToSample(m_mix[static_cast<std::size_t>(2 * i)] * left);
        out[2 * i + 1] = ToSample(m_mix[static_cast<std::size_t>(2 * i + 1)] * right);
    }
    return changed;
}

// Woken whenever the output took frames, a stream ended or a stream came,
// moved or went: runs what ended and tops up every ring.
void Engine::DecodeAhead() {
    pthread_setname_np(pthread_self(), "velmora-decode");  // for whoever looks at the process's threads
    std::vector<std::shared_ptr<Stream>> streams;
    std::vector<Completion> ended;
    for (;;) {
        m_wake.acquire();
        m_wakePending = false;
        StreamMap removed;
        for (bool taken = false; !taken;) {
            std::size_t streamCount = 0;
            {
                std::lock_guard guard(m_lock);
                // Room is made outside the lock: with too little, the lock
                // is let go, the room made and the state looked at again.
                streamCount = m_streams.size();
                taken = streams.capacity() >= streamCount && ended.capacity() >= streamCount;
                if (taken) {
                    for (auto& [id, stream] : m_streams) {
                        streams.push_back(stream);
                        if (stream->due) ended.push_back(std::exchange(stream->due, nullptr));
                    }
                    removed.swap(m_removed);
                }
            }
            streams.reserve(streamCount);
            ended.reserve(streamCount);
        }
        for (Completion& completion : ended)
            if (completion) completion();
        ended.clear();
        for (auto& [id, stream] : removed) std::exchange(stream->due, nullptr)();
        removed.clear();
        for (const std::shared_ptr<Stream>& stream : streams) {
            std::lock_guard decoding(stream->decodeLock);
            stream->feed.Fill(Feed::kNoEnd);
        }
        streams.clear();
    }
}

}  // namespace platform::audio
