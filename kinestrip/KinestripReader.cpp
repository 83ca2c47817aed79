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
    StopReadingAhead();
    m_ownFile = std::move(file);
    if (!Borrow(m_ownFile)) {
        m_ownFile.Close();
        return false;
    }
    return true;
}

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

bool KinestripReader::HeaderRun::Holds(std::uint64_t offset) const {
    return headers > 0 && offset >= start && (offset - start) % stride == 0 && (offset - start) / stride < headers;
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

    static file::PosixFile Reopen(const file::PosixFile& shared, const std::optional<file::FileIdentity>& identity) {
        if (!identity) return {};
        int error = 0;
        file::FileIdentity reopened;
        file::PosixFile own =
            file::OpenForReadingWithIdentity("/proc/self/fd/" + std::to_string(shared.Descriptor()), error, reopened);
        if (own.IsOpen() && (reopened.device != identity->device || reopened.inode != identity->inode)) own.Close();
        return own;
    }
};

}  // namespace

KinestripReader::HeaderRun KinestripReader::ReadRun(const file::PosixFile& file, std::uint64_t fileSize,
                                                    std::uint64_t start, std::uint64_t stride) {
    const std::uint64_t headers = std::min(kHeadersARun, (fileSize - start - kFrameHeaderBytes) / stride + 1);
    HeaderRun run{.start = start, .stride = stride, .headers = 0, .bytes = {}};
    run.bytes.resize(std::size_t(headers * kFrameHeaderBytes));
    std::atomic<std::uint64_t> whole{headers};
    constexpr std::uint64_t kHeadersAJob = 32;
    const std::uint64_t jobs = (headers + kHeadersAJob - 1) / kHeadersAJob;
    std::atomic<std::uint64_t> nextJob{0};
    constexpr std::uint64_t kJobsAReader = 32;  // what a reader's start is worth
    const std::size_t readers =
        std::size_t(std::min<std::uint64_t>({kReadersARun, UsableProcessors(), 1 + jobs / kJobsAReader}));
    const std::optional<file::FileIdentity> identity = readers > 1 ? file::IdentityOf(file) : std::nullopt;
    ShareWork(
        readers,
        [&](std::size_t reader) {
            const OwnDescriptor descriptor =
                reader == 0 ? OwnDescriptor(file, std::nullopt) : OwnDescriptor(file, identity);
            for (std::uint64_t job; (job = nextJob++) < jobs;) {
                const std::uint64_t end = std::min(headers, (job + 1) * kHeadersAJob);
                for (std::uint64_t at = job * kHeadersAJob; at < end; ++at) {
                    int error = 0;
                    const std::span<std::uint8_t> header(run.bytes.data() + at * kFrameHeaderBytes, kFrameHeaderBytes);
                    if (descriptor.file.ReadAt(start + at * stride, header, error) != std::int64_t(kFrameHeaderBytes)) {
                        for (std::uint64_t seen = whole.load(); at < seen && !whole.compare_exchange_weak(seen, at);) {}
                        break;
                    }
                }
            }
        },
        Jobs::Heavy);
    run.headers = whole.load();
    return run;
}

bool KinestripReader::BeginRun() {
    const std::uint64_t stride = std::uint64_t(m_lastBlock) + kFrameHeaderBytes;
    auto fits = [&](std::uint64_t start) {
        return start <= m_fileSize - kFrameHeaderBytes &&
               (m_fileSize - start - kFrameHeaderBytes) / stride + 1 >= kFewestHeadersARun;
    };
    if (!fits(m_position)) return false;
    if (m_nextRun.valid()) m_run = m_nextRun.get();
    if (!m_run.Holds(m_position) || m_run.stride != stride) m_run = ReadRun(*m_file, m_fileSize, m_position, stride);
    const std::uint64_t next = m_run.start + m_run.headers * stride;
    if (m_run.headers == kHeadersARun && fits(next) && UsableProcessors() > 1) {
        try {
            m_nextRun = std::async(std::launch::async, &ReadRun, std::cref(*m_file), m_fileSize, next, stride);
        } catch (const std::system_error&) {
            // No thread to read it on: it is read when the walk gets there.
        }
    }
    return m_run.Holds(m_position);
}

void KinestripReader::StopReadingAhead() {
    if (m_nextRun.valid()) m_nextRun.wait();
    m_nextRun = {};
    m_run = {};
}

bool KinestripReader::ReadHeaderBytes(std::span<std::uint8_t, kFrameHeaderBytes> bytes, Step& failure) {
    if (m_position < m_windowStart || m_position - m_windowStart + kFrameHeaderBytes > m_window.size()) {
        const bool fewRecordsAWindow =
            (std::uint64_t(m_lastBlock) + kFrameHeaderBytes) * kRecordsAWindow > kWindowBytes;
        if (m_run.Holds(m_position) ||
            (fewRecordsAWindow && m_sameBlocksPassed >= kSameBlocksBeforeRun && BeginRun())) {
            const auto start =
                m_run.bytes.begin() + std::ptrdiff_t((m_position - m_run.start) / m_run.stride * kFrameHeaderBytes);
            std::copy(start, start + std::ptrdiff_t(kFrameHeaderBytes), bytes.begin());
            return true;
        }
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

KinestripReader::Step KinestripReader::NextHeader(FrameHeader& header) {
    if (m_pendingBlock != 0) SkipBlock();
    m_recordOffset = m_position;
    if (m_position == m_fileSize) return Step::End;
    if (m_fileSize - m_position < kFrameHeaderBytes) return Step::CutShort;

    std::array<std::uint8_t, kFrameHeaderBytes> bytes{};
    if (Step failure{}; !ReadHeaderBytes(bytes, failure)) return failure;
    header = DecodeFrameHeader(bytes);
    if (m_fileSize - m_position - kFrameHeaderBytes < header.imageSize) return Step::CutShort;
    m_sameBlocksPassed = !m_blockRead && header.imageSize == m_lastBlock ? m_sameBlocksPassed + 1 : 0;
    m_blockRead = false;
    m_position += kFrameHeaderBytes;
    m_pendingBlock = header.imageSize;
    m_lastBlock = header.imageSize;
    return Step::Record;
}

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

void KinestripReader::ResumeAt(std::uint64_t offset) {
    m_position = std::min(offset, m_fileSize);
    m_pendingBlock = 0;
    m_sameBlocksPassed = 0;
    StopReadingAhead();
}

}  // namespace kinestrip
