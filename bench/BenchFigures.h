// What the timed benchmarks share: milliseconds of a steady clock, the
// median and spread of a set of runs, giving up before anything is timed,
// and the bitmaps of a set-up folder.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

struct Figures {
    double median, fastest, slowest;
};

// Of at least one value.
inline Figures Summary(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// A benchmark whose set-up or output check failed says so and times nothing.
[[noreturn]] inline void Fail(const char* benchmark, const std::string& why) {
    std::fprintf(stderr, "%s: %s; nothing timed\n", benchmark, why.c_str());
    std::exit(1);
}

// A file's bytes; one that cannot be read is a set-up failure.
inline std::vector<std::uint8_t> ReadAll(const char* benchmark, const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::vector<std::uint8_t> bytes(error ? 0 : std::size_t(size));
    FILE* file = error ? nullptr : std::fopen(path.c_str(), "rb");
    const bool read = file && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file) std::fclose(file);
    if (!read) Fail(benchmark, "cannot read " + path.string());
    return bytes;
}

// The .bmp files in folder, in name order; none is a set-up failure.
inline std::vector<std::string> BitmapsIn(const char* benchmark, const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) Fail(benchmark, folder.string() + " holds no bitmap (make them with velmora_gen_bitmaps)");
    return paths;
}

}  // namespace bench
