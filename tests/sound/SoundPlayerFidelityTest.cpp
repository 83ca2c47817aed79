// What comes out of the sound player for sounds of every rate, encoding and
// channel count, measured in the disk driver's output against the signal
// that was written: its length, its noise, what is left of tones the output
// cannot carry.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/Decoder.h"
#include "platform/audio/Engine.h"
#include "platform/audio/SoundFixtures.h"
#include "sound/SoundPlayer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each channel: an offset that keeps the sound clear of silence, so that
// its first and last frames are found in the output, a tone in the passband
// (a lower one on the right, to tell the two apart) and, where asked, a
// tone above what the output can carry.
constexpr double kOffset = 0.4;
constexpr double kToneLevel = 0.25;
constexpr double kHighToneLevel = 0.2;

double ToneFrequency(double passband, int channel) { return channel == 1 ? 0.75 * passband : passband; }

std::vector<double> Signal(int rate, int channels, std::int64_t frames, double passband, double above) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(frames * channels));
    for (std::int64_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / rate;
        for (int channel = 0; channel < channels; ++channel) {
            double value = kOffset + kToneLevel * std::cos(2 * kPi * ToneFrequency(passband, channel) * t);
            if (above > 0) value += kHighToneLevel * std::cos(2 * kPi * above * t);
            samples.push_back(value);
        }
    }
    return samples;
}

bool TryWriteSignal(const std::string& path, int format, int rate, int channels, const std::vector<double>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const sf_count_t written = sf_writef_double(file, samples.data(), frames);
    return sf_close(file) == 0 && written == frames;
}

void WriteSignal(const std::string& path, int format, int rate, int channels, const std::vector<double>& samples) {
    ASSERT_TRUE(TryWriteSignal(path, format, rate, channels, samples)) << path << ": " << sf_strerror(nullptr);
}

// One channel of what was heard, between its first and last sounding frame.
struct Heard {
    bool opened = false;
    bool played = false;
    bool ended = false;  // the play's notification came, and said so
    DWORD length = 0;
    DWORD position = 0;  // after the end
    std::vector<double> left, right;
    std::int64_t Frames() const { return static_cast<std::int64_t>(left.size()); }
};

Heard PlayThroughOnce(const std::string& path) {
    Heard heard;
    NotifyWindow window;
    CSoundPlayer player;
    player.SetNotifyWindow(window.Handle());
    heard.opened = player.Open(path.c_str(), true);
    if (!heard.opened) return heard;
    const std::size_t before = window.Received().size();
    const std::int64_t mark = DiskOutput::Get().Mark();
    heard.played = player.Play(true, true);
    if (!heard.played) return heard;
    const auto& received = window.WaitFor(before + 1);
    heard.ended = received.size() == before + 1 && received.back().code == MCI_NOTIFY_SUCCESSFUL;
    heard.length = player.GetLength();
    heard.position = player.GetPosition();
    const auto out = DiskOutput::Get().WaitForFrames(mark, DiskOutput::Get().Mark() - mark);
    std::size_t first = 0;
    std::size_t last = out.size() / 2;
    const auto silent = [&](std::size_t frame) { return out[2 * frame] == 0 && out[2 * frame + 1] == 0; };
    while (first < last && silent(first)) ++first;
    while (last > first && silent(last - 1)) --last;
    for (std::size_t frame = first; frame < last; ++frame) {
        heard.left.push_back(out[2 * frame] / 32768.0);
        heard.right.push_back(out[2 * frame + 1] / 32768.0);
    }
    return heard;
}

// The disk driver takes frames as fast as the machine runs, so on a loaded
// machine the decoding thread may fall behind and leave a gap of silence
// (an underrun, counted). What is measured here is what a sound becomes,
// not how the machine kept up: a play that underran is played again.
Heard PlayThrough(const std::string& path) {
    auto& engine = platform::audio::Engine::Instance();
    for (int attempt = 1;; ++attempt) {
        const std::int64_t underruns = engine.Underruns();
        Heard heard = PlayThroughOnce(path);
        if (engine.Underruns() == underruns || attempt == 10) return heard;
        std::printf("%s underran; played again\n", path.c_str());
    }
}

// Least squares of an offset and a cosine and a sine of each frequency
// against the middle of a channel: the tones' amplitudes, and the RMS of
// what is left (noise, distortion, whatever leaked through).
struct Fit {
    std::vector<double> amplitudes;
    double residualRms = -1;  // -1 when there is too little to fit
};

Fit FitTones(const std::vector<double>& channel, const std::vector<double>& frequencies, int rate, std::size_t skip) {
    Fit fit;
    if (channel.size() < 2 * skip + 100) return fit;
    const std::size_t size = 1 + 2 * frequencies.size();
    std::vector<double> b(size);
    const auto basis = [&](std::size_t n) {
        b[0] = 1;
        for (std::size_t k = 0; k < frequencies.size(); ++k) {
            const double phase = 2 * kPi * frequencies[k] * static_cast<double>(n) / rate;
            b[1 + 2 * k] = std::cos(phase);
            b[2 + 2 * k] = std::sin(phase);
        }
    };
    std::vector<std::vector<double>> m(size, std::vector<double>(size + 1));  // the normal equations, augmented
    for (std::size_t n = skip; n + skip < channel.size(); ++n) {
        basis(n);
        for (std::size_t i = 0; i < size; ++i) {
            m[i][size] += b[i] * channel[n];
            for (std::size_t j = 0; j < size; ++j) m[i][j] += b[i] * b[j];
        }
    }
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t k = i + 1; k < size; ++k) {
            const double factor = m[k][i] / m[i][i];
            for (std::size_t j = i; j <= size; ++j) m[k][j] -= factor * m[i][j];
        }
    std::vector<double> c(size);
    for (std::size_t i = size; i-- > 0;) {
        double sum = m[i][size];
        for (std::size_t j = i + 1; j < size; ++j) sum -= m[i][j] * c[j];
        c[i] = sum / m[i][i];
    }
    for (std::size_t k = 0; k < frequencies.size(); ++k)
        fit.amplitudes.push_back(std::hypot(c[1 + 2 * k], c[2 + 2 * k]));
    double energy = 0;
    std::size_t count = 0;
    for (std::size_t n = skip; n + skip < channel.size(); ++n) {
        basis(n);
        double model = 0;
        for (std::size_t i = 0; i < size; ++i) model += c[i] * b[i];
        energy += (channel[n] - model) * (channel[n] - model);
        ++count;
    }
    fit.residualRms = std::sqrt(energy / static_cast<double>(count));
    return fit;
}

double DbBelow(double reference, double residual) { return 20 * std::log10(reference / residual); }

int OutputRate() { return platform::audio::Engine::Instance().OutputRate(); }

// The output's frames for a sound of `frames` frames at `rate`.
std::int64_t OutputFrames(std::int64_t frames, int rate) {
    return std::llround(static_cast<double>(frames) * OutputRate() / rate);
}

class SoundPlayerFidelity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DiskOutput::Get(); }
    TempDir m_dir;
};

struct FidelityCase {
    const char* encoding;
    int format;
    int rate;
    int channels;
    std::int64_t frames;
    double above;       // a tone above the output's Nyquist frequency, 0 for none
    double minSnrDb;    // of the passband tone against the rest
    double minAliasDb;  // how far below its own level the tone above must be
};

constexpr int kWav = SF_FORMAT_WAV;

// Played whole, every frame: the length is the file's at the output's
// rate, to the frame, and the position at the end is the length.
TEST_F(SoundPlayerFidelity, EveryRateDepthAndChannelCountPlaysCleanAndWhole) {
    const FidelityCase cases[] = {
        {"16-bit", kWav | SF_FORMAT_PCM_16, 8000, 1, 1200, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 11025, 2, 1654, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 16000, 2, 2400, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 22050, 1, 3307, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 32000, 2, 4800, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 44100, 2, 6615, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 48000, 2, 7200, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 88200, 1, 13230, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 96000, 2, 14400, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 48000, 4, 7200, 0, 60, 0},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 22050, 4, 3307, 0, 60, 0},
        // A whole number of the decoder's blocks, upsampled: the tail is heard.
        {"16-bit", kWav | SF_FORMAT_PCM_16, 8000, 1, 12288, 0, 60, 0},
        {"24-bit", kWav | SF_FORMAT_PCM_24, 48000, 2, 7200, 0, 60, 0},
        {"32-bit", kWav | SF_FORMAT_PCM_32, 96000, 1, 14400, 0, 60, 0},
        {"float", kWav | SF_FORMAT_FLOAT, 48000, 2, 7200, 0, 60, 0},
        {"double", kWav | SF_FORMAT_DOUBLE, 32000, 2, 4800, 0, 60, 0},
        {"FLAC 24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000, 2, 14400, 0, 60, 0},
        {"8-bit", kWav | SF_FORMAT_PCM_U8, 22050, 1, 3307, 0, 35, 0},
        {"u-law", kWav | SF_FORMAT_ULAW, 8000, 1, 1200, 0, 30, 0},
        {"A-law", kWav | SF_FORMAT_ALAW, 8000, 2, 1200, 0, 30, 0},
        // Tones the output cannot carry are filtered out, not folded back.
        {"16-bit", kWav | SF_FORMAT_PCM_16, 96000, 1, 14400, 30000, 60, 80},
        {"16-bit", kWav | SF_FORMAT_PCM_16, 48000, 2, 7200, 23500, 60, 80},
        {"float", kWav | SF_FORMAT_FLOAT, 88200, 2, 13230, 40000, 60, 80},
    };
    for (const FidelityCase& c : cases) {
        const std::string name = std::string(c.encoding) + " " + std::to_string(c.rate) + " Hz " +
                                 std::to_string(c.channels) + " ch " + std::to_string(c.frames) + " frames" +
                                 (c.above > 0 ? " with " + std::to_string(int(c.above)) + " Hz" : "");
        SCOPED_TRACE(name);
        const std::string path = m_dir / "case.wav";
        const double passband = 0.3 * std::min(c.rate, OutputRate());
        WriteSignal(path, c.format, c.rate, c.channels, Signal(c.rate, c.channels, c.frames, passband, c.above));
        const Heard heard = PlayThrough(path);
        ASSERT_TRUE(heard.opened && heard.played);
        EXPECT_TRUE(heard.ended);
        EXPECT_EQ(heard.Frames(), OutputFrames(c.frames, c.rate));
        EXPECT_EQ(heard.length, static_cast<DWORD>(c.frames * 1000 / c.rate));
        EXPECT_EQ(heard.position, heard.length);
        // The resampler's filter rings at the sound's sudden start and end.
        const std::size_t skip = static_cast<std::size_t>(OutputRate() / 50);
        const double rightTone = ToneFrequency(passband, c.channels == 1 ? 0 : 1);
        // Where a tone above the output's Nyquist frequency would fold to.
        const double folded = OutputRate() - c.above;
        std::vector<double> leftTones{ToneFrequency(passband, 0)}, rightTones{rightTone};
        if (c.above > 0) {
            leftTones.push_back(folded);
            rightTones.push_back(folded);
        }
        const Fit left = FitTones(heard.left, leftTones, OutputRate(), skip);
        const Fit right = FitTones(heard.right, rightTones, OutputRate(), skip);
        ASSERT_GT(left.residualRms, 0);
        ASSERT_GT(right.residualRms, 0);
        const double toneRms = kToneLevel / std::sqrt(2.0);
        const double snrLeft = DbBelow(toneRms, left.residualRms);
        const double snrRight = DbBelow(toneRms, right.residualRms);
        EXPECT_GE(snrLeft, c.minSnrDb);
        EXPECT_GE(snrRight, c.minSnrDb);
        std::printf("%-50s SNR %.1f / %.1f dB", name.c_str(), snrLeft, snrRight);
        if (c.above > 0) {
            const double aliasDown = DbBelow(kHighToneLevel, std::max(left.amplitudes[1], right.amplitudes[1]));
            EXPECT_GE(aliasDown, c.minAliasDb) << "folded to " << folded << " Hz";
            std::printf(", %.0f Hz tone %.1f dB down", c.above, aliasDown);
        }
        std::printf("\n");
    }
}

// libsndfile cannot seek in GSM 6.10: a rewind after the end reads the
// file again from its start, and the second play is the first again.
TEST_F(SoundPlayerFidelity, ASoundThatCannotSeekPlaysAgainFromItsStart) {
    const std::string path = m_dir / "gsm.wav";
    WriteSignal(path, kWav | SF_FORMAT_GSM610, 8000, 1, Signal(8000, 1, 4000, 400, 0));
    NotifyWindow window;
    CSoundPlayer player;
    player.SetNotifyWindow(window.Handle());
    ASSERT_TRUE(player.Open(path.c_str(), true));
    std::vector<std::int16_t> plays[2];
    for (auto& heard : plays) {
        const std::size_t before = window.Received().size();
        const std::int64_t mark = DiskOutput::Get().Mark();
        ASSERT_TRUE(player.Play(true, true));
        ASSERT_EQ(window.WaitFor(before + 1).back().code, MCI_NOTIFY_SUCCESSFUL);
        EXPECT_EQ(player.GetPosition(), player.GetLength());
        heard = DiskOutput::Get().WaitForSound(mark, OutputFrames(4000, 8000));
    }
    ASSERT_FALSE(plays[0].empty());
    EXPECT_EQ(plays[1], plays[0]);
}

// Every encoding libsndfile writes, in a WAV file where it can be, else in
// the first container that takes it, at the first rate it allows: the
// player refuses it at Open, saying why, or plays it to its end, as long as
// libsndfile says it is, and recognisably the tone.
TEST_F(SoundPlayerFidelity, EveryEncodingPlaysOrIsRefusedAtOpen) {
    int majors = 0;
    int subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof majors);
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    std::vector<SF_FORMAT_INFO> containers;
    for (int m = 0; m < majors; ++m) {
        SF_FORMAT_INFO container{};
        container.format = m;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &container, sizeof container);
        // A raw file has no header: nothing says what its bytes are.
        if (container.format != SF_FORMAT_RAW)
            containers.insert(container.format == SF_FORMAT_WAV ? containers.begin() : containers.end(), container);
    }
    int played = 0;
    for (int s = 0; s < subtypes; ++s) {
        SF_FORMAT_INFO subtype{};
        subtype.format = s;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
        TempDir dir;
        std::string path;
        SF_INFO info{};
        std::string name;
        // The first container and rate that libsndfile writes and reads back.
        platform::audio::Decoder decoder;
        platform::audio::DecoderError error = platform::audio::DecoderError::None;
        for (const SF_FORMAT_INFO& container : containers) {
            for (int rate : {8000, 16000, 44100, 48000}) {
                info = SF_INFO{};
                info.samplerate = rate;
                info.channels = 1;
                info.format = container.format | subtype.format;
                path = dir / ("sound." + std::string(container.extension));
                name = std::string(container.name) + ", " + subtype.name + ", " + std::to_string(rate) + " Hz";
                if (!sf_format_check(&info) ||
                    !TryWriteSignal(path, info.format, rate, 1, Signal(rate, 1, rate * 3 / 20, 0.05 * rate, 0))) {
                    info.format = 0;
                    continue;
                }
                decoder = platform::audio::Decoder::Open(path, error);
                // Some containers keep no rate, or only some: read back at another, it is another sound.
                if (!decoder.IsOpen() || decoder.SampleRate() == rate) break;
                info.format = 0;
            }
            if (info.format != 0) break;
        }
        if (info.format == 0) continue;
        SCOPED_TRACE(name);
        const Heard heard = PlayThrough(path);
        EXPECT_EQ(heard.opened, decoder.IsOpen());
        if (!heard.opened) {
            EXPECT_NE(error, platform::audio::DecoderError::None);
            std::printf("%-60s refused at Open\n", name.c_str());
            continue;
        }
        ++played;
        EXPECT_TRUE(heard.played);
        EXPECT_TRUE(heard.ended);
        EXPECT_EQ(heard.position, heard.length);
        // Block codecs fill their last block: the sound may run on, never
        // past the length libsndfile gives, into what filled it.
        const std::int64_t written = OutputFrames(info.samplerate * 3 / 20, info.samplerate);
        const std::int64_t claimed = OutputFrames(decoder.Frames(), info.samplerate);
        EXPECT_GE(heard.Frames(), written - written / 100);
        EXPECT_LE(heard.Frames(), claimed);
        std::vector<double> signal = heard.left;
        signal.resize(static_cast<std::size_t>(std::min(heard.Frames(), written)));
        const Fit fit =
            FitTones(signal, {0.05 * info.samplerate}, OutputRate(), static_cast<std::size_t>(OutputRate() / 50));
        ASSERT_GT(fit.residualRms, 0);
        const double snr = DbBelow(kToneLevel / std::sqrt(2.0), fit.residualRms);
        const double level = 20 * std::log10(fit.amplitudes[0] / kToneLevel);
        std::printf("%-60s %lld frames of %lld written, %lld claimed; tone at %+.1f dB, SNR %.1f dB\n", name.c_str(),
                    static_cast<long long>(heard.Frames()), static_cast<long long>(written),
                    static_cast<long long>(claimed), level, snr);
        // The tone is there, at its level, above what else came out.
        EXPECT_NEAR(level, 0.0, 1.5);
        EXPECT_GE(snr, 6.0);
    }
    EXPECT_GT(played, 20) << "libsndfile listed fewer encodings than it has";
}

}  // namespace
