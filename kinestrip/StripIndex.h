// One walk over a strip's record headers, through the reader's window and
// never into its pixels: where its records start, its first frame, the first
// frame of another size, the first that cannot be loaded, and how the file
// ends. Every question about what a strip holds is answered from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"

namespace kinestrip {

struct IndexedFrame {
    std::uint64_t index;
    FrameHeader header;
};

struct StripIndex {
    enum class Ending {
        Whole,          // the records fill the file exactly
        PartialRecord,  // whole records, then the start of one more, as a stopped make leaves it
        ForeignBytes,   // whole records, then bytes that do not start a record like them
    };
    // Set when the file could not be opened or read; the rest then holds
    // what was read before.
    std::string error;
    std::uint64_t fileSize = 0;
    std::uint64_t frames = 0;       // whole records
    std::uint64_t wholeLength = 0;  // bytes of the whole records: where a partial record or foreign bytes start
    Ending ending = Ending::Whole;
    std::optional<IndexedFrame> first;
    std::optional<IndexedFrame> otherSize;   // the first frame not SameFrameSize as frame 0
    std::optional<IndexedFrame> unloadable;  // the first frame that fails IsLoadableFrame
    // Where the records start, in file order, as many as were asked for.
    std::vector<std::uint64_t> starts;
    // The request's goingOn stopped the walk part way; error says so.
    bool stopped = false;

    bool Readable() const { return error.empty(); }
    // The records fill the file exactly.
    bool WellFormed() const { return Readable() && ending == Ending::Whole; }
    // How many frames from the start a player shows: those before the first
    // of another size or that cannot be loaded.
    std::uint64_t PlayableFrames() const;
};

// Called for each whole record, in file order: its header and the offset of
// that header in the file.
using EachRecord = std::function<void(const FrameHeader& header, std::uint64_t offset)>;

// How many records a walk passes between two calls of its goingOn: often
// enough for a box to follow and Cancel to be felt, seldom enough to cost nothing.
inline constexpr std::uint64_t kRecordsBetweenCalls = 1 << 16;

struct IndexRequest {
    // How many record starts to keep: none by default, so that memory stays
    // flat however many records a strip holds.
    std::uint64_t startsKept = 0;
    EachRecord each = {};
};

// Told the whole records walked so far, every kRecordsBetweenCalls of them;
// returning false stops the walk, and the index is then stopped.
using WalkGoingOn = std::function<bool(std::uint64_t recordsWalked)>;

// Walks the open file, which stays the caller's.
StripIndex IndexStrip(const file::PosixFile& file, const IndexRequest& request = {}, const WalkGoingOn& goingOn = {});
// Opens path (a regular file only: a FIFO or a device is refused, never
// waited on) and walks it.
StripIndex IndexStrip(const std::string& path, const IndexRequest& request = {});

}  // namespace kinestrip
