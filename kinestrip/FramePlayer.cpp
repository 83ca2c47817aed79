#include "kinestrip/FramePlayer.h"

#include "kinestrip/KinestripReader.h"
#include "kinestrip/Memory.h"

namespace kinestrip {

namespace {

bool SameFrames(const FrameHeader& a, const FrameHeader& b) {
    return a.width == b.width && a.height == b.height && a.imageSize == b.imageSize;
}

}  // namespace

CFramePlayer::CFramePlayer() : m_Frames{}, m_FrameCount(0), m_Header{}, m_Current(0) {}

CFramePlayer::~CFramePlayer() { FreeFrames(); }

void CFramePlayer::Load(const char* path) {
    KinestripReader reader;
    if (path == nullptr || !reader.Open(path)) return;
    FreeFrames();

    FrameHeader header;
    while (m_FrameCount < kMaxFrames && reader.NextHeader(header) == KinestripReader::Step::Record) {
        // Every frame is drawn with one header, so a record that differs
        // from the first would be drawn wrongly or read past its block.
        if (m_FrameCount > 0 && !SameFrames(header, m_Header)) break;
        // The block is allocated as the header claims: only once the claim
        // is its picture's rows (and the reader found it in the file).
        if (!IsLoadableFrame(header)) break;
        std::uint8_t* block = AllocZeroed(header.imageSize);
        if (block == nullptr) break;
        if (!reader.ReadBlock({block, header.imageSize})) {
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
