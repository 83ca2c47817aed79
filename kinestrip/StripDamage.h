// Whether a strip is whole, and what a stopped writer left at its end.
//
// A make that is killed part way (SIGKILL, a power cut) can leave its strip
// ending in part of a record. Such a strip is never appended to, since
// guessing what the part was could spoil the frames before it; it can be
// repaired by cutting the part off, which keeps every whole frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "file/PosixFile.h"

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
    bool stopped = false;  // Unreadable because goingOn stopped the reading

    std::uint64_t PartialBytes() const { return fileSize - wholeLength; }
};

// Reads the record headers of the open file (never its pixels). A trailing
// part counts as a record's start only when its header bytes agree with the
// strip's first record (or, with no whole record before it, when its header
// is whole and describes a 24-bit frame): a file that merely ends in
// something else is not taken for a strip. goingOn, when given, is told the
// whole records read so far every 65536 of them; returning false stops the
// reading, which is then Unreadable and stopped.
StripDamage ExamineStrip(const file::PosixFile& file,
                         const std::function<bool(std::uint64_t recordsRead)>& goingOn = {});

// How many records a long reading of headers passes between two calls of its
// goingOn: often enough for a box to follow and Cancel to be felt, seldom
// enough to cost nothing.
inline constexpr std::uint64_t kRecordsBetweenCalls = 1 << 16;

// The advice for a strip that ends in part of a record: what happened and how to mend it.
std::string RepairAdvice(const std::string& path, const StripDamage& damage);

}  // namespace kinestrip
