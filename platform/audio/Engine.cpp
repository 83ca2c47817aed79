#include "platform/audio/Engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <SDL.h>

namespace platform::audio {

namespace {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
// Small periods keep the time from Play to the first sample short.
constexpr int kPeriodFrames = 512;
// The engine mixes in chunks of this many frames, whatever SDL asks for.
constexpr int kChunkFrames = 512;
constexpr int kStereoBytes = 2 * static_cast<int>(sizeof(float));

float ChannelGain(std::uint32_t volume, int shift) {
    return static_cast<float>((volume >> shift) & 0xFFFF) / 65535.0f;
}

std::int16_t ToSample(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

struct Engine::Stream {
    explicit Stream(Decoder file) : decoder(std::move(file)) {}
    ~Stream() {
        if (resampler)
            SDL_FreeAudioStream(resampler);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    Decoder decoder;
    SDL_AudioStream* resampler = nullptr;  // only when the file's rate differs from the output's
    std::vector<float> fileChunk;          // the resampler's input
    bool inputEnded = false;               // the resampler has had the file's last frame
    bool playing = false;
    std::int64_t baseFrame = 0;  // the file's frame at the last seek
    std::int64_t delivered = 0;  // output frames handed out since then
    Completion onEnd;
};

Engine& Engine::Instance() {
    static Engine* const engine = new Engine;
    return *engine;
}

Engine::Engine() {
    m_mix.resize(2 * kChunkFrames);
    m_pulled.resize(2 * kChunkFrames);
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Velmora");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = kPeriodFrames;
    wanted.callback = &Engine::Callback;
    wanted.userdata = this;
    // The rate is fixed before the device can call back; SDL converts to
    // whatever the hardware takes, since no change is allowed.
    m_outputRate = kOutputRate;
    SDL_AudioSpec obtained{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        m_outputRate = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(m_device, 0);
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
    if (!decoder.IsOpen())
        return 0;
    auto stream = std::make_unique<Stream>(std::move(decoder));
    const int fileRate = stream->decoder.SampleRate();
    if (m_outputRate != 0 && fileRate != m_outputRate) {
        stream->resampler =
            SDL_NewAudioStream(AUDIO_F32SYS, kOutputChannels, fileRate, AUDIO_F32SYS, kOutputChannels, m_outputRate);
        if (!stream->resampler)
            return 0;
        stream->fileChunk.resize(2 * kChunkFrames);
    }
    std::lock_guard guard(m_lock);
    const StreamId id = ++m_lastId;
    m_streams.emplace(id, std::move(stream));
    return id;
}

Completion Engine::Remove(StreamId id) {
    std::unique_ptr<Stream> gone;  // closed after the lock is released
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end())
        return {};
    gone = std::move(found->second);
    m_streams.erase(found);
    return std::move(gone->onEnd);
}

Completion Engine::Arm(StreamId id, Completion onEnd) {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end())
        return onEnd;
    return std::exchange(found->second->onEnd, std::move(onEnd));
}

bool Engine::Play(StreamId id) {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end() || !HasOutput())
        return false;
    found->second->playing = true;
    return true;
}

void Engine::Halt(StreamId id) {
    std::lock_guard guard(m_lock);
    if (auto found = m_streams.find(id); found != m_streams.end())
        found->second->playing = false;
}

bool Engine::IsPlaying(StreamId id) const {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    return found != m_streams.end() && found->second->playing;
}

bool Engine::Seek(StreamId id, std::int64_t frame) {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end())
        return false;
    Stream& stream = *found->second;
    if (!stream.decoder.Seek(frame))
        return false;
    stream.baseFrame = frame;
    stream.delivered = 0;
    stream.inputEnded = false;
    if (stream.resampler)
        SDL_AudioStreamClear(stream.resampler);
    return true;
}

std::int64_t Engine::Position(StreamId id) const {
    std::lock_guard guard(m_lock);
    auto found = m_streams.find(id);
    if (found == m_streams.end())
        return 0;
    const Stream& stream = *found->second;
    if (m_outputRate == 0)
        return stream.baseFrame;
    const std::int64_t played = stream.delivered * stream.decoder.SampleRate() / m_outputRate;
    return std::min(stream.decoder.Frames(), stream.baseFrame + played);
}

void Engine::Callback(void* self, Uint8* out, int length) {
    auto& engine = *static_cast<Engine*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(out);
    int frames = length / static_cast<int>(kOutputChannels * sizeof(std::int16_t));
    std::vector<Completion> ended;
    {
        std::lock_guard guard(engine.m_lock);
        while (frames > 0) {
            const int chunk = std::min(frames, kChunkFrames);
            engine.Mix(samples, chunk, ended);
            samples += kOutputChannels * chunk;
            frames -= chunk;
        }
    }
    for (Completion& completion : ended)
        if (completion)
            completion();
}

void Engine::Mix(std::int16_t* out, int frames, std::vector<Completion>& ended) {
    std::fill_n(m_mix.begin(), 2 * frames, 0.0f);
    for (auto& [id, stream] : m_streams) {
        if (!stream->playing)
            continue;
        const std::int64_t got = Pull(*stream, m_pulled.data(), frames);
        for (std::int64_t i = 0; i < 2 * got; ++i)
            m_mix[static_cast<std::size_t>(i)] += m_pulled[static_cast<std::size_t>(i)];
        stream->delivered += got;
        if (got < frames) {
            stream->playing = false;
            ended.push_back(std::move(stream->onEnd));
            stream->onEnd = nullptr;
        }
    }
    const float left = ChannelGain(m_volume, 0);
    const float right = ChannelGain(m_volume, 16);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = ToSample(m_mix[static_cast<std::size_t>(2 * i)] * left);
        out[2 * i + 1] = ToSample(m_mix[static_cast<std::size_t>(2 * i + 1)] * right);
    }
}

// Fills out with up to frames output frames of the stream; fewer means it
// has ended.
std::int64_t Engine::Pull(Stream& stream, float* out, int frames) {
    if (!stream.resampler)
        return stream.decoder.ReadStereo(out, frames);
    const int wanted = frames * kStereoBytes;
    while (!stream.inputEnded && SDL_AudioStreamAvailable(stream.resampler) < wanted) {
        const std::int64_t got = stream.decoder.ReadStereo(stream.fileChunk.data(), kChunkFrames);
        if (got > 0)
            SDL_AudioStreamPut(stream.resampler, stream.fileChunk.data(), static_cast<int>(got) * kStereoBytes);
        if (got < kChunkFrames) {
            SDL_AudioStreamFlush(stream.resampler);
            stream.inputEnded = true;
        }
    }
    const int bytes = SDL_AudioStreamGet(stream.resampler, out, wanted);
    return bytes > 0 ? bytes / kStereoBytes : 0;
}

}  // namespace platform::audio
