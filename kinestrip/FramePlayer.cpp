#include "kinestrip/FramePlayer.h"

#include <algorithm>

#include "kinestrip/Memory.h"

namespace kinestrip {

CFramePlayer::CFramePlayer() : m_Frames{}, m_FrameCount(0), m_Header{}, m_Current(0) {}

CFramePlayer::~CFramePlayer() { FreeFrames(); }

void CFramePlayer::Load(const char* path) {
    if (path == nullptr) return;
    int error = 0;
    const file::PosixFile file = file::PosixFile::OpenForReading(path, error);
    if (file.IsOpen()) Load(file, IndexStrip(file, {.startsKept = kMaxFrames}));
}

void CFramePlayer::Load(const file::PosixFile& file, const StripIndex& index) {
    FreeFrames();
    // Every frame is drawn with one header, so loading stops at a record
    // that differs from the first (it would be drawn wrongly or read past
    // its block); a block is allocated as its header claims only once the
    // claim is its picture's rows and the index found it in the file.
    const std::uint64_t playable =
        std::min({index.PlayableFrames(), std::uint64_t(index.starts.size()), std::uint64_t(kMaxFrames)});
    for (std::uint32_t i = 0; i < playable; ++i) {
        const FrameHeader& header = index.first->header;
        std::uint8_t* block = AllocZeroed(header.imageSize);
        int error = 0;
        if (block == nullptr) break;
        const std::int64_t got = file.ReadAt(index.starts[i] + kFrameHeaderBytes, {block, header.imageSize}, error);
        if (got != std::int64_t(header.imageSize)) {
            FreeBuffer(block);
            break;
        }
        m_Frames[m_FrameCount++] = block;
        m_Header = header;
    }
    m_Current = 0;
}

void CFramePlayer::NextFrame() {
    ++m_Current;
    if (m_Current >= m_FrameCount) m_Current = 0;
}

const std::uint8_t* CFramePlayer::GetFrame(std::uint32_t index) const {
    return index < m_FrameCount ? m_Frames[index] : nullptr;
}

void CFramePlayer::FreeFrames() {
    for (std::uint32_t i = 0; i < m_FrameCount; ++i) {
        FreeBuffer(m_Frames[i]);
        m_Frames[i] = nullptr;
    }
    m_FrameCount = 0;
    m_Current = 0;
}

}  // namespace kinestrip
