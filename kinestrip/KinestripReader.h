// Reads a kinestrip file record by record. The strip index walks through it
// and every reader of a strip's pixels reads through it, so they agree on
// what a file holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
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
    // time, spread over a few threads, and the run after it once the first is
    // read: one read after another, each waiting for the last, is most of such
    // a walk. The walk takes the run's headers as they arrive, in jobs of a
    // few dozen read in order, so it goes on while the rest is read. A header
    // is taken from a run only at an offset the walk reaches, so a record of
    // another size costs the rest of the run and nothing else. Fewer headers
    // than a run's fewest are read one by one as fast, with no helper to share
    // them.
    static constexpr std::uint32_t kSameBlocksBeforeRun = 4;
    static constexpr std::uint64_t kHeadersARun = 16384;
    static constexpr std::uint64_t kFewestHeadersARun = 1024;
    static constexpr std::uint64_t kHeadersAJob = 32;
    static constexpr std::size_t kReadersARun = 8;
    class HeaderRun {
    public:
        // Begins reading the headers of up to kHeadersARun records of stride
        // bytes from start, on helper threads once the reading `after` is
        // done, or, without helpers, here before it returns.
        HeaderRun(const file::PosixFile& file, std::uint64_t fileSize, std::uint64_t start, std::uint64_t stride,
                  std::shared_future<void> after = {});
        // Stops the reading at the next job and waits for it.
        ~HeaderRun();
        HeaderRun(const HeaderRun&) = delete;
        HeaderRun& operator=(const HeaderRun&) = delete;

        std::uint64_t Stride() const { return m_stride; }
        // Where the record after the run's last would start.
        std::uint64_t End() const { return m_start + m_headers * m_stride; }
        bool Whole() const { return m_headers == kHeadersARun; }
        const std::shared_future<void>& Reading() const { return m_reading; }
        bool Holds(std::uint64_t offset) const;
        // The header at offset, which the run holds, once its job is read;
        // false when it could not be read.
        bool Take(std::uint64_t offset, std::span<std::uint8_t, kFrameHeaderBytes> bytes) const;

    private:
        static constexpr std::uint64_t kUnread = ~std::uint64_t{0};
        void Read(const file::PosixFile& file, std::size_t readers);

        std::uint64_t m_start;
        std::uint64_t m_stride;
        std::uint64_t m_headers;
        std::vector<std::uint8_t> m_bytes;
        // Per job, once read: the index of the first header it could not read
        // (its end when it read all); kUnread until then.
        std::vector<std::atomic<std::uint64_t>> m_jobsRead;
        std::atomic<std::uint64_t> m_nextJob{0};
        std::atomic<bool> m_stopping{false};
        std::shared_future<void> m_reading;  // last: waited for before the rest goes
    };
    // The header's bytes at m_position; false with the step to report when
    // they cannot be read.
    bool ReadHeaderBytes(std::span<std::uint8_t, kFrameHeaderBytes> bytes, Step& failure);
    // Makes m_run the run from m_position on, the one read ahead when it
    // starts there, and begins reading the next; false when too few records
    // of the last block's size fit in the rest of the file to be worth it.
    bool BeginRun();
    // Stops the runs being read and drops them.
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
    std::string m_error;
    // Last: a run still being read is stopped before the reader's own file
    // closes; the one read ahead first, as it waits for m_run.
    std::unique_ptr<HeaderRun> m_run;
    std::unique_ptr<HeaderRun> m_nextRun;
};

}  // namespace kinestrip
