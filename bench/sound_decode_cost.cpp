// The processor time the audio engine's decoding thread spends per second
// of sound, for a 48 kHz and a 44.1 kHz stereo WAV and a 48 kHz FLAC, each
// a minute long, played to the end through the sound player. The output is
// SDL's disk driver at 44.1 kHz with no pause between periods, so the
// minute plays in a few seconds; the thread does per second of sound what
// it does at a sound card's pace, and is woken as often.
//
//   sound_decode_cost [RUNS]   (default 3)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

#include "sound/SoundPlayer.h"

namespace {

constexpr int kSeconds = 60;

bool WriteTone(const std::string& path, int format, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> block(2 * static_cast<std::size_t>(rate));
    bool ok = true;
    for (int second = 0; second < kSeconds && ok; ++second) {
        for (int i = 0; i < rate; ++i) {
            const double t = double(second) + double(i) / rate;
            block[2 * std::size_t(i)] = short(12000 * std::sin(2 * M_PI * 440 * t));
            block[2 * std::size_t(i) + 1] = short(12000 * std::sin(2 * M_PI * 660 * t));
        }
        ok = sf_writef_short(file, block.data(), rate) == rate;
    }
    sf_close(file);
    return ok;
}

// The decoding thread's processor time so far, in seconds (the kernel's
// nanosecond count); -1 if it is not found.
double DecodingThreadSeconds() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "velmora-decode") continue;
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = -1;
        schedstat >> nanoseconds;
        return nanoseconds / 1e9;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const auto dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    struct Sound {
        const char* name;
        int format;
        int rate;
    };
    const Sound sounds[] = {
        {"48 kHz stereo WAV (resampled to 44.1 kHz)", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000},
        {"44.1 kHz stereo WAV (the output's rate)", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100},
        {"48 kHz stereo FLAC (resampled to 44.1 kHz)", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000},
    };
    int status = 0;
    CSoundPlayer player;
    for (const Sound& sound : sounds) {
        const std::string path = dir / "tone";
        if (!WriteTone(path, sound.format, sound.rate)) {
            std::fprintf(stderr, "sound_decode_cost: cannot write the test sound\n");
            status = 1;
            break;
        }
        std::vector<double> perSecond;
        for (int run = 0; run < runs && status == 0; ++run) {
            if (!player.Open(path.c_str(), true)) {
                status = 1;
                break;
            }
            const double before = DecodingThreadSeconds();
            if (before < 0 || !player.Play(true, false)) {
                std::fprintf(stderr, "sound_decode_cost: %s did not play\n", sound.name);
                status = 1;
                break;
            }
            while (player.GetPosition() < player.GetLength()) ::usleep(2000);
            perSecond.push_back((DecodingThreadSeconds() - before) / kSeconds);
        }
        if (status != 0) break;
        std::sort(perSecond.begin(), perSecond.end());
        std::printf("%s: %.2f ms of processor time per second of sound (median of %d; %.2f to %.2f)\n", sound.name,
                    1000 * perSecond[perSecond.size() / 2], runs, 1000 * perSecond.front(), 1000 * perSecond.back());
    }
    player.Stop(false);
    std::filesystem::remove_all(dir);
    return status;
}
