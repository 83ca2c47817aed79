// Reads a kinestrip file record by record. The strip index walks through it
// and every reader of a strip's pixels reads through it, so they agree on
// what a file holds.
#pragma once

#include <cstdint>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"

namespace kinestrip {

class KinestripReader {
public:
    KinestripReader() = default;
    // It may read through its own file: a copy would read through another's.
    KinestripReader(const KinestripReader&) = delete;
    KinestripReader& operator=(const KinestripReader&) = delete;

    enum class Step {
        Record,    // a header was read and its whole pixel block lies in the file
        End,       // the file ended exactly after the last record
        CutShort,  // the file ends inside a header or inside the pixel block it announces
        Failed,    // the file could not be read
    };

    // Opens path; false when it cannot be opened (Error() says why). Only a
    // regular file is opened: a FIFO or a device is refused, never waited on.
    bool Open(const std::string& path);
    // Reads a file already open for reading, which the reader then owns.
    bool Open(file::PosixFile file);
    // Reads a file open for reading that stays its owner's and outlives the reader.
    bool Borrow(const file::PosixFile& file);

    // Reads the next header. A block that the file does not hold whole is
    // reported before anyone allocates room for it.
    Step NextHeader(FrameHeader& header);
    // Reads the pixel block of the header just read into block (its size is
    // the header's imageSize). False when the read failed.
    bool ReadBlock(std::span<std::uint8_t> block);
    // Passes over the pixel block of the header just read.
    void SkipBlock();
    // Goes on from offset, where an earlier pass found a record to start
    // (RecordOffset): its header is the next one read. An offset past the
    // end of the file (it shrank since) is taken as its end.
    void ResumeAt(std::uint64_t offset);

    std::uint64_t FileSize() const { return m_fileSize; }
    // Offset of the record the last NextHeader read (or tried to read).
    std::uint64_t RecordOffset() const { return m_recordOffset; }
    // Why Open, NextHeader or ReadBlock failed, in words.
    const std::string& Error() const { return m_error; }

private:
    // Headers are read through a window of the file: a strip of many small
    // records costs one read per window, not one per record. After a block
    // too big for the window to hold several records only the header is
    // read: a window for one or two headers would copy kilobytes of pixels
    // for every 24 bytes wanted.
    static constexpr std::size_t kWindowBytes = std::size_t{16} << 10;
    static constexpr std::size_t kRecordsAWindow = 4;
    // A walk over large records of one size, their pixels passed over, reads
    // the headers where the next records of that size would start a run at a
    // time, spread over a few threads, and the run after it while the walk
    // goes through the first: one read after another, each waiting for the
    // last, is most of such a walk. A header is taken from a run only at an
    // offset the walk reaches, so a record of another size costs the rest of
    // the run and nothing else. Fewer headers than a run's fewest are read
    // one by one as fast, with no helper to share them.
    static constexpr std::uint32_t kSameBlocksBeforeRun = 4;
    static constexpr std::uint64_t kHeadersARun = 16384;
    static constexpr std::uint64_t kFewestHeadersARun = 1024;
    static constexpr std::size_t kReadersARun = 8;
    struct HeaderRun {
        std::uint64_t start = 0;
        std::uint64_t stride = 0;
        std::uint64_t headers = 0;  // read whole, from the first on
        std::vector<std::uint8_t> bytes;

        bool Holds(std::uint64_t offset) const;
    };
    // The headers of up to kHeadersARun records of stride bytes from start;
    // one that cannot be read ends the run before it.
    static HeaderRun ReadRun(const file::PosixFile& file, std::uint64_t fileSize, std::uint64_t start,
                             std::uint64_t stride);
    // The header's bytes at m_position; false with the step to report when
    // they cannot be read.
    bool ReadHeaderBytes(std::span<std::uint8_t, kFrameHeaderBytes> bytes, Step& failure);
    // Makes m_run the run from m_position on, the one read ahead when it
    // starts there, and begins reading the next; false when too few records
    // of the last block's size fit in the rest of the file to be worth it.
    bool BeginRun();
    // Waits for a run still being read and drops it.
    void StopReadingAhead();

    file::PosixFile m_ownFile;
    const file::PosixFile* m_file = &m_ownFile;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_position = 0;
    std::uint64_t m_recordOffset = 0;
    std::uint32_t m_pendingBlock = 0;
    std::uint32_t m_lastBlock = 0;         // the block of the last record read
    bool m_blockRead = false;              // ReadBlock read the block of the last record
    std::uint32_t m_sameBlocksPassed = 0;  // records in a row whose block, the last one's size, was passed over
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    HeaderRun m_run;
    std::string m_error;
    // Last: a run still being read is waited for before the reader's own file closes.
    std::future<HeaderRun> m_nextRun;
};

}  // namespace kinestrip
