#include "kinestrip/FramePlayer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "bmp/BitmapFile.h"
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
        BYTE* block = AllocZeroed(header.imageSize);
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

void CFramePlayer::Draw(HDC hdc, int x, int y) {
    if (m_FrameCount == 0) return;
    DrawFrameBlock(hdc, x, y, m_Header, m_Frames[m_Current]);
}

void DrawFrameBlock(HDC hdc, int x, int y, const FrameHeader& header, const BYTE* block) {
    const int rows = int(FrameRows(header));
    // A frame whose far edge lies past the largest int is outside every
    // target (none is 2^31 pixels wide), and its edge cannot be computed.
    if (std::int64_t(x) + header.width - 1 > INT_MAX || std::int64_t(y) + rows - 1 > INT_MAX) return;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = header.width;
    info.bmiHeader.biHeight = header.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = header.imageSize;
    info.bmiHeader.biXPelsPerMeter = 3780;
    info.bmiHeader.biYPelsPerMeter = 3780;

    // Frames hold red, green, blue; a device-independent bitmap is blue,
    // green, red. Exchange them in a copy so the frame keeps its bytes.
    std::vector<BYTE> pixels;
    try {
        pixels.assign(block, block + header.imageSize);
    } catch (const std::bad_alloc&) {
        return;  // no memory for the copy: nothing is drawn, as for no frame
    }
    bmp::SwapRedBlue24(pixels, header.width, bmp::FrameRowBytes(header.width));
    // The block's own header says which row comes first; a negative size
    // here would mirror the picture instead.
    StretchDIBits(hdc, x, y, header.width, rows, 0, 0, header.width, rows, pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

BYTE* CFramePlayer::GetFrame(UINT index) { return index < m_FrameCount ? m_Frames[index] : nullptr; }

void CFramePlayer::FreeFrames() {
    for (UINT i = 0; i < m_FrameCount; ++i) {
        FreeBuffer(m_Frames[i]);
        m_Frames[i] = nullptr;
    }
    m_FrameCount = 0;
    m_Current = 0;
}

}  // namespace kinestrip
