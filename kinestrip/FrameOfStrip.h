// Frame N of a strip, as the editor shows it and the converter copies it:
// found from where the strip's records start, which one cache keeps for
// every strip this process read, keyed by the file as it stood then, so
// that a showing or a make of frame 3000 does not pass over the 2999
// records before it again, and a strip changed on disk is walked anew.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file/FileIdentity.h"
#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"

namespace kinestrip {

using RecordStarts = std::shared_ptr<const std::vector<std::uint64_t>>;

// Where the records of strips start, for the strips last asked about; safe
// to ask from any thread.
class RecordStartsCache {
public:
    // At most this many starts are kept, over all strips (the least recently
    // asked go first): 8 bytes each.
    static constexpr std::size_t kMostStarts = std::size_t{4} << 20;

    // Where the records of the open strip start, walking it when this file,
    // as it stands now, was not walked before; an empty list when it cannot
    // be read.
    RecordStarts StartsOf(const file::PosixFile& strip);
    // How many strips were walked, for the tests of what is walked again.
    std::uint64_t Walks() const;

private:
    struct Entry {
        RecordStarts starts;
        std::list<file::FileIdentity>::iterator recency;
    };
    mutable std::mutex m_lock;
    std::map<file::FileIdentity, Entry> m_strips;
    std::list<file::FileIdentity> m_recency;  // most recently asked first
    std::size_t m_startsKept = 0;
    std::uint64_t m_walks = 0;
};

// The one cache of the process.
RecordStartsCache& SharedRecordStarts();

struct FrameRead {
    enum class Outcome {
        Read,         // pixels hold the frame's block
        CannotRead,   // the strip could not be opened or read (error says why)
        NoSuchFrame,  // the strip holds only wholeFrames whole frames
        NotLoadable,  // the header is no picture of 24-bit rows (IsLoadableFrame)
        Declined,     // the caller's accept turned the frame down
    };
    Outcome outcome = Outcome::CannotRead;
    FrameHeader header;  // for Read, NotLoadable and Declined
    std::uint64_t wholeFrames = 0;
    std::string error;
};

// Reads frame `index` of the strip at path into pixels, sized to its block.
// accept, when given, sees the header of a loadable frame before any room
// is made for its block, and may turn it down.
FrameRead ReadFrame(const std::string& path, std::uint64_t index, std::vector<std::uint8_t>& pixels,
                    const std::function<bool(const FrameHeader&)>& accept = {});

}  // namespace kinestrip
