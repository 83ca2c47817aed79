// Where the frames of the strips in the editor's list start, so that a
// showing (a selection, a step of the preview) reads its frame without
// passing over every record before it: frame 3000 of a strip of small
// frames took 5 ms to find that way. A strip that is no longer the file
// its starts were found in (another file at its path, or a new size or time
// of change) is walked again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class StripFrameFinder {
public:
    // Where frame `index` of the strip at path starts now; nullopt where it
    // holds no such whole frame or cannot be read.
    std::optional<std::uint64_t> StartOf(const std::string& path, std::uint64_t index);

private:
    struct Walked {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec changed{};
        std::vector<std::uint64_t> starts;
    };
    std::map<std::string, Walked, std::less<>> m_strips;
};
