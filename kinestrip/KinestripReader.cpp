/*
 * Walks a strip record by record: NextHeader gives a header, then the caller reads its block or
 * leaves it to be skipped. Header bytes come from a window read at the current position or, where
 * blocks are large and keep one size, from a HeaderRun that guesses the offsets of many headers
 * ahead and may read them on other threads. A guess only saves time, since a header the run lacks
 * is read directly. Runs refer to the open file, so they are stopped before it is replaced.
 */
#include "kinestrip/KinestripReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "file/FileIdentity.h"
#include "kinestrip/WorkSharing.h"

namespace kinestrip {

bool KinestripReader::Open(const std::string& path) {
    StopReadingAhead();
    int error = 0;
    file::PosixFile file = file::PosixFile::OpenForReading(path, error);
    if (!file.IsOpen()) {
        m_ownFile.Close();
        m_file = &m_ownFile;
        m_error = "cannot open: " + file::ErrorText(error);
        return false;
    }
    return Open(std::move(file));
}

bool KinestripReader::Open(file::PosixFile file) {
    // Before the assignment below: readers of a run may still be using the descriptor it replaces.
    StopReadingAhead();
    m_ownFile = std::move(file);
    if (!Borrow(m_ownFile)) {
        m_ownFile.Close();
        return false;
    }
    return true;
}

// Keeps only a pointer: the file must stay open and in place as long as the reader walks it.
bool KinestripReader::Borrow(const file::PosixFile& file) {
    StopReadingAhead();
    m_file = &file;
    int error = 0;
    const std::int64_t size = file.Size(error);
    if (size < 0) {
        m_error = "cannot read: " + file::ErrorText(error);
        return false;
    }
    m_fileSize = std::uint64_t(size);
    m_position = 0;
    m_pendingBlock = 0;
    m_lastBlock = 0;
    m_blockRead = false;
    m_sameBlocksPassed = 0;
    m_window.clear();
    m_windowStart = 0;
    m_error.clear();
    return true;
}

namespace {

// The file open again through a descriptor of its own, for a thread that reads
// it beside others: reads through one descriptor on several processors move
// its reference count between them at every call. The same file shared when it
// cannot be opened again as itself.
struct OwnDescriptor {
    file::PosixFile own;
    const file::PosixFile& file;

    OwnDescriptor(const file::PosixFile& shared, const std::optional<file::FileIdentity>& identity)
        : own(Reopen(shared, identity)), file(own.IsOpen() ? own : shared) {}
    // file may be its own member: never copied or moved.
    OwnDescriptor(const OwnDescriptor&) = delete;
    OwnDescriptor& operator=(const OwnDescriptor&) = delete;

    static file::PosixFile Reopen(const file::PosixFile& shared, const std::optional<file::FileIdentity>& identity) {
        if (!identity) return {};
        int error = 0;
        file::FileIdentity reopened;
        file::PosixFile own =
            file::OpenForReadingWithIdentity("/proc/self/fd/" + std::to_string(shared.Descriptor()), error, reopened);
        // Device and inode alone are compared: the question is whether this is the same file, not
        // whether it has changed.
        if (own.IsOpen() && (reopened.device != identity->device || reopened.inode != identity->inode)) own.Close();
        return own;
    }
};

}  // namespace

// start must leave room for one header, or the subtraction wraps. Were headers 50 bytes, a stride
// of 1000 with 2060 bytes left would give 2010 / 1000 + 1 = 3 headers, at 0, 1000 and 2000 from
// start.
KinestripReader::HeaderRun::HeaderRun(const file::PosixFile& file, std::uint64_t fileSize, std::uint64_t start,
                                      std::uint64_t stride, std::shared_future<void> after)
    : m_start(start), m_stride(stride),
      m_headers(std::min(kHeadersARun, (fileSize - start - kFrameHeaderBytes) / stride + 1)),
      m_bytes(std::size_t(m_headers * kFrameHeaderBytes)),
      m_jobsRead(std::size_t((m_headers + kHeadersAJob - 1) / kHeadersAJob)) {
    for (std::atomic<std::uint64_t>& read : m_jobsRead) read.store(kUnread, std::memory_order_relaxed);
    constexpr std::uint64_t kJobsAReader = 32;  // what a reader's start is worth
    // 31 jobs get one reader, 64 get up to three.
    const std::size_t readers =
        std::size_t(std::min<std::uint64_t>({kReadersARun, UsableProcessors(), 1 + m_jobsRead.size() / kJobsAReader}));
    if (readers > 1) {
        try {
            // The task holds this and file by reference, so the run may not move and the file must
            // outlive it. Waiting for after keeps two runs from reading at once.
            m_reading = std::async(std::launch::async, [this, &file, readers, after = std::move(after)] {
                            if (after.valid()) after.wait();
                            Read(file, readers);
                        }).share();
            return;
        } catch (const std::system_error&) {
            // no thread to read on: read here
        }
    }
    Read(file, 1);
}

KinestripReader::HeaderRun::~HeaderRun() {
    // Readers finish the job they are on and claim no other; the wait keeps the members alive
    // until they are done.
    m_stopping = true;
    if (m_reading.valid()) m_reading.wait();
}

bool KinestripReader::HeaderRun::Holds(std::uint64_t offset) const {
    // The first test keeps the subtraction from wrapping. A run from 1000 with stride 500 and 4
    // headers holds 1000 to 2500, but neither 1750 nor 3000.
    return offset >= m_start && (offset - m_start) % m_stride == 0 && (offset - m_start) / m_stride < m_headers;
}

// Only for an offset the run Holds. Sleeps until the header's job is published; false means that
// this header was not read and the caller must read it.
bool KinestripReader::HeaderRun::Take(std::uint64_t offset, std::span<std::uint8_t, kFrameHeaderBytes> bytes) const {
    const std::uint64_t at = (offset - m_start) / m_stride;
    const std::atomic<std::uint64_t>& jobRead = m_jobsRead[std::size_t(at / kHeadersAJob)];
    std::uint64_t readTo = jobRead.load(std::memory_order_acquire);
    while (readTo == kUnread) {
        jobRead.wait(kUnread, std::memory_order_acquire);
        readTo = jobRead.load(std::memory_order_acquire);
    }
    if (at >= readTo) return false;
    const auto start = m_bytes.begin() + std::ptrdiff_t(at * kFrameHeaderBytes);
    std::copy(start, start + std::ptrdiff_t(kFrameHeaderBytes), bytes.begin());
    return true;
}

void KinestripReader::HeaderRun::Read(const file::PosixFile& file, std::size_t readers) {
    const std::optional<file::FileIdentity> identity = readers > 1 ? file::IdentityOf(file) : std::nullopt;
    const std::uint64_t jobs = m_jobsRead.size();
    try {
        ShareWork(
            readers,
            [&](std::size_t reader) {
                // Reader 0 stays on the shared descriptor; the others try for their own.
                const OwnDescriptor descriptor(file, reader == 0 ? std::nullopt : identity);
                for (std::uint64_t job; !m_stopping.load(std::memory_order_relaxed) && (job = m_nextJob++) < jobs;) {
                    const std::uint64_t end = std::min(m_headers, (job + 1) * kHeadersAJob);
                    std::uint64_t at = job * kHeadersAJob;
                    for (int error = 0; at < end; ++at) {
                        const std::span<std::uint8_t> header(m_bytes.data() + at * kFrameHeaderBytes,
                                                             kFrameHeaderBytes);
                        if (descriptor.file.ReadAt(m_start + at * m_stride, header, error) !=
                            std::int64_t(kFrameHeaderBytes))
                            break;
                    }
                    // Publishes the index after the last header read. If a job of headers 8 to 11
                    // fails at 10, it stores 10: 8 and 9 can be taken, 10 and 11 cannot. The
                    // release makes the copied bytes visible to Take's acquire.
                    m_jobsRead[std::size_t(job)].store(at, std::memory_order_release);
                    m_jobsRead[std::size_t(job)].notify_all();
                }
            },
            Jobs::Heavy);
    } catch (...) {
        // A reader that could not open its path: the jobs left are not read
        // here, the walk reads those headers itself.
    }
    // Jobs stopped or left: taken as holding nothing, so no walk waits for them.
    for (std::size_t job = 0; job < m_jobsRead.size(); ++job) {
        std::uint64_t unread = kUnread;
        // Only jobs still unread change; storing a job's own first index marks it empty.
        if (m_jobsRead[job].compare_exchange_strong(unread, job * kHeadersAJob, std::memory_order_release))
            m_jobsRead[job].notify_all();
    }
}

bool KinestripReader::BeginRun() {
    const std::uint64_t stride = std::uint64_t(m_lastBlock) + kFrameHeaderBytes;
    auto fits = [&](std::uint64_t start) {
        // Tested first, since the next line's subtraction would wrap for a start too near the end.
        return start <= m_fileSize - kFrameHeaderBytes &&
               (m_fileSize - start - kFrameHeaderBytes) / stride + 1 >= kFewestHeadersARun;
    };
    if (!fits(m_position)) return false;
    // The run read ahead is tried first; if the walk has left its offsets or its block size, a new
    // one replaces it.
    if (m_nextRun) m_run = std::move(m_nextRun);
    if (!m_run || !m_run->Holds(m_position) || m_run->Stride() != stride)
        m_run = std::make_unique<HeaderRun>(*m_file, m_fileSize, m_position, stride);
    const std::uint64_t next = m_run->End();
    if (m_run->Whole() && fits(next) && UsableProcessors() > 1)
        m_nextRun = std::make_unique<HeaderRun>(*m_file, m_fileSize, next, stride, m_run->Reading());
    return m_run->Holds(m_position);
}

// Blocks until the readers of both runs have returned.
void KinestripReader::StopReadingAhead() {
    m_nextRun.reset();
    m_run.reset();
}

bool KinestripReader::ReadHeaderBytes(std::span<std::uint8_t, kFrameHeaderBytes> bytes, Step& failure) {
    // The header must lie wholly inside the window; the position can also be before it, after
    // ResumeAt went back.
    if (m_position < m_windowStart || m_position - m_windowStart + kFrameHeaderBytes > m_window.size()) {
        // With so few records to a window, filling it would mostly read blocks that are being
        // skipped.
        const bool fewRecordsAWindow =
            (std::uint64_t(m_lastBlock) + kFrameHeaderBytes) * kRecordsAWindow > kWindowBytes;
        // When Take fails, the direct read below decides whether the header is there and reports
        // any error.
        if (((m_run && m_run->Holds(m_position)) ||
             (fewRecordsAWindow && m_sameBlocksPassed >= kSameBlocksBeforeRun && BeginRun())) &&
            m_run->Take(m_position, bytes))
            return true;
        const std::uint64_t wanted = fewRecordsAWindow ? kFrameHeaderBytes : kWindowBytes;
        m_window.resize(std::size_t(std::min(wanted, m_fileSize - m_position)));
        m_windowStart = m_position;
        int error = 0;
        const std::int64_t got = m_file->ReadAt(m_position, m_window, error);
        m_window.resize(got < 0 ? 0 : std::size_t(got));
        if (got < 0) {
            m_error = "cannot read: " + file::ErrorText(error);
            failure = Step::Failed;
            return false;
        }
        if (m_window.size() < kFrameHeaderBytes) {  // the file shrank under us
            failure = Step::CutShort;
            return false;
        }
    }
    const auto start = m_window.begin() + std::ptrdiff_t(m_position - m_windowStart);
    std::copy(start, start + std::ptrdiff_t(kFrameHeaderBytes), bytes.begin());
    return true;
}

// The position moves only when a whole record is there, so after CutShort the reader still stands
// at that record's start.
KinestripReader::Step KinestripReader::NextHeader(FrameHeader& header) {
    if (m_pendingBlock != 0) SkipBlock();
    m_recordOffset = m_position;
    if (m_position == m_fileSize) return Step::End;
    if (m_fileSize - m_position < kFrameHeaderBytes) return Step::CutShort;

    std::array<std::uint8_t, kFrameHeaderBytes> bytes{};
    if (Step failure{}; !ReadHeaderBytes(bytes, failure)) return failure;
    header = DecodeFrameHeader(bytes);
    // Compared by subtraction, so a huge imageSize cannot overflow: 100 bytes left and a block of
    // 101 is cut short.
    if (m_fileSize - m_position - kFrameHeaderBytes < header.imageSize) return Step::CutShort;
    // Counts equal blocks passed unread: sizes 500, 500, 500 after a fresh start give 0, 1, 2.
    // Reading a block sets the count back to 0 at the next header, as a run helps only a walk that
    // skips.
    m_sameBlocksPassed = !m_blockRead && header.imageSize == m_lastBlock ? m_sameBlocksPassed + 1 : 0;
    m_blockRead = false;
    m_position += kFrameHeaderBytes;
    m_pendingBlock = header.imageSize;
    m_lastBlock = header.imageSize;
    return Step::Record;
}

// block must be as long as the header's imageSize, or the next header is sought at a wrong offset.
// After a failure the block is still pending, so NextHeader passes over it.
bool KinestripReader::ReadBlock(std::span<std::uint8_t> block) {
    int error = 0;
    const std::int64_t got = m_file->ReadAt(m_position, block, error);
    if (got < 0 || std::size_t(got) != block.size()) {
        m_error = got < 0 ? "cannot read: " + file::ErrorText(error) : "cut short while reading";
        return false;
    }
    m_position += block.size();
    m_pendingBlock = 0;
    m_blockRead = true;
    return true;
}

void KinestripReader::SkipBlock() {
    m_position += m_pendingBlock;
    m_pendingBlock = 0;
}

// offset must be the start of a record. It is capped at the file size because the bounds checks
// subtract the position from that size. The window stays, as its bytes are found by file offset.
void KinestripReader::ResumeAt(std::uint64_t offset) {
    m_position = std::min(offset, m_fileSize);
    m_pendingBlock = 0;
    m_sameBlocksPassed = 0;
    StopReadingAhead();
}

}  // namespace kinestrip
