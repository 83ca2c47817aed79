// Whether a strip is whole, and what a stopped writer left at its end.
//
// A make that is killed part way (SIGKILL, a power cut) can leave its strip
// ending in part of a record. Such a strip is never appended to, since
// guessing what the part was could spoil the frames before it; it can be
// repaired by cutting the part off, which keeps every whole frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kinestrip/StripIndex.h"

namespace kinestrip {

struct StripDamage {
    enum class Kind {
        Whole,          // the records fill the file exactly
        PartialRecord,  // whole records, then the start of one more
        NotAStrip,      // anything else: a foreign or damaged file
        Unreadable,     // the file could not be read (error says why)
    };
    Kind kind = Kind::Unreadable;
    std::size_t wholeFrames = 0;
    std::uint64_t wholeLength = 0;  // bytes of the whole records
    std::uint64_t fileSize = 0;
    std::string error;

    std::uint64_t PartialBytes() const { return fileSize - wholeLength; }
};

// How the strip ends, as its index found it. A file whose first record's
// header is not one a strip can begin with (a frame of a showable size and a
// bitmap's bit depth) is not a strip, however its bytes chain into records.
StripDamage DamageOf(const StripIndex& index);

// The advice for a strip that ends in part of a record: what happened and how to mend it.
std::string RepairAdvice(const std::string& path, const StripDamage& damage);

}  // namespace kinestrip
