// The time from a Play press (the sound player's Open and Play, as the
// model dialog sends them) to the first period of the sound handed to the
// output, for a three-minute 44.1 kHz stereo WAV and an MP3 of the same
// length. The output is SDL's disk driver at its real-time pace, so a
// press waits for the device's next period as it would on a sound card.
//
//   sound_play_latency [RUNS]   (default 20)
//
// The first press, which starts the audio engine, is reported apart. Before
// timing the others, it checks that a play really brings out the WAV's
// samples.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include "sound/SoundPlayer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 180;

using Clock = std::chrono::steady_clock;

bool WriteTone(const std::string& path, int format) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> block(2 * kRate);
    bool ok = true;
    for (int second = 0; second < kSeconds && ok; ++second) {
        for (int i = 0; i < kRate; ++i) {
            const double t = double(second * kRate + i) / kRate;
            block[2 * i] = short(12000 * std::sin(2 * M_PI * 440 * t));
            block[2 * i + 1] = short(12000 * std::sin(2 * M_PI * 660 * t));
        }
        ok = sf_writef_short(file, block.data(), kRate) == kRate;
    }
    sf_close(file);
    return ok;
}

struct Press {
    double callsMs;        // Open and Play, until they return
    double firstPeriodMs;  // until the output took the first period
};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The player's position moves when the output takes the sound's first period.
bool PressPlay(CSoundPlayer& player, const std::string& path, Press& press) {
    const auto start = Clock::now();
    if (!player.Open(path.c_str(), true) || !player.Play(true, false)) return false;
    press.callsMs = MsSince(start);
    while (player.GetPosition() == 0) {
        if (Clock::now() - start > std::chrono::seconds(5)) return false;
    }
    press.firstPeriodMs = MsSince(start);
    return true;
}

// The disk driver's file holds, after some silence, the WAV's first samples.
bool OutputHoldsTheSound(CSoundPlayer& player, const std::string& wav, const std::string& output) {
    if (!player.Open(wav.c_str(), true) || player.GetLength() != kSeconds * 1000u) return false;
    const auto before = std::filesystem::file_size(output);
    if (!player.Play(true, false)) return false;
    ::usleep(300 * 1000);
    player.Stop(false);
    ::usleep(100 * 1000);
    FILE* file = std::fopen(output.c_str(), "rb");
    if (!file) return false;
    std::vector<short> samples(2 * kRate);
    std::fseek(file, long(before), SEEK_SET);
    const size_t got = std::fread(samples.data(), sizeof(short), samples.size(), file);
    std::fclose(file);
    samples.resize(got);
    auto first = std::find_if(samples.begin(), samples.end(), [](short s) { return s != 0; });
    const auto at = std::size_t(first - samples.begin()) & ~std::size_t{1};
    for (int i = 1; i < 1000; ++i) {
        const double t = double(i) / kRate;
        const std::size_t left = at + 2 * std::size_t(i - 1);
        if (left + 1 >= samples.size() || std::abs(samples[left] - short(12000 * std::sin(2 * M_PI * 440 * t))) > 1)
            return false;
    }
    return true;
}

void Report(const char* name, const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s %s: median %.2f ms, min %.2f ms, max %.2f ms (%zu runs)\n", name, what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string wav = dir / "tone.wav";
    const std::string mp3 = dir / "tone.mp3";
    const std::string output = dir / "output.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    int status = 0;
    if (!WriteTone(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16) ||
        !WriteTone(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)) {
        std::fprintf(stderr, "sound_play_latency: cannot write the test sounds\n");
        status = 1;
    } else {
        CSoundPlayer player;
        // The first press of the process also starts the audio engine.
        Press first{};
        const bool firstPlayed = PressPlay(player, wav, first);
        player.Stop(false);
        ::usleep(100 * 1000);  // what it played reaches the file before the check below starts
        if (!firstPlayed || !OutputHoldsTheSound(player, wav, output)) {
            std::fprintf(stderr, "sound_play_latency: the output does not hold the sound\n");
            status = 1;
        } else {
            std::printf("first press, the engine starting: calls %.2f ms, press to first period %.2f ms\n",
                        first.callsMs, first.firstPeriodMs);
            for (const auto& [name, path] : {std::pair{"WAV", wav}, std::pair{"MP3", mp3}}) {
                std::vector<double> calls, firstPeriods;
                for (int i = 0; i < runs; ++i) {
                    // Presses land at every phase of the output's period.
                    ::usleep(useconds_t(1000 + (i * 1700) % 12000));
                    Press press{};
                    if (!PressPlay(player, path, press)) {
                        std::fprintf(stderr, "sound_play_latency: %s did not play\n", name);
                        status = 1;
                        break;
                    }
                    calls.push_back(press.callsMs);
                    firstPeriods.push_back(press.firstPeriodMs);
                    player.Stop(false);
                }
                if (status == 0) {
                    Report(name, "Open and Play calls", calls);
                    Report(name, "press to first period", firstPeriods);
                }
            }
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
