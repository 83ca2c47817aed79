// Reads a kinestrip file record by record. The strip index walks through it
// and every reader of a strip's pixels reads through it, so they agree on
// what a file holds.
#pragma once

#include <cstdint>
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
    // The header's bytes at m_position; false with the step to report when
    // they cannot be read.
    bool ReadHeaderBytes(std::span<std::uint8_t, kFrameHeaderBytes> bytes, Step& failure);

    file::PosixFile m_ownFile;
    const file::PosixFile* m_file = &m_ownFile;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_position = 0;
    std::uint64_t m_recordOffset = 0;
    std::uint32_t m_pendingBlock = 0;
    std::uint32_t m_lastBlock = 0;  // the block of the last record read
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowStart = 0;
    std::string m_error;
};

}  // namespace kinestrip
