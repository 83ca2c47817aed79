#include "kinestrip/KinestripReader.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kinestrip {

bool KinestripReader::Open(const std::string& path) {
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
    m_ownFile = std::move(file);
    if (!Borrow(m_ownFile)) {
        m_ownFile.Close();
        return false;
    }
    return true;
}

bool KinestripReader::Borrow(const file::PosixFile& file) {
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
    m_window.clear();
    m_windowStart = 0;
    m_error.clear();
    return true;
}

bool KinestripReader::ReadHeaderBytes(std::span<std::uint8_t, kFrameHeaderBytes> bytes, Step& failure) {
    if (m_position < m_windowStart || m_position - m_windowStart + kFrameHeaderBytes > m_window.size()) {
        const bool fewRecordsAWindow =
            (std::uint64_t(m_lastBlock) + kFrameHeaderBytes) * kRecordsAWindow > kWindowBytes;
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
    return true;
}

void KinestripReader::SkipBlock() {
    m_position += m_pendingBlock;
    m_pendingBlock = 0;
}

void KinestripReader::ResumeAt(std::uint64_t offset) {
    m_position = std::min(offset, m_fileSize);
    m_pendingBlock = 0;
}

}  // namespace kinestrip
