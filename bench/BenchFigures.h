// What the timed benchmarks share: milliseconds of a steady clock, the
// median and spread of a set of runs, and giving up before anything is timed.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

}  // namespace bench
