// Loads a whole kinestrip file into memory, one block per frame, and steps
// through the frames in a loop. It holds plain frame data: drawing a frame
// is its user's (ui/FrameDrawing.h).
#pragma once

#include <cstdint>

#include "file/PosixFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/StripIndex.h"

namespace kinestrip {

class CFramePlayer {
public:
    CFramePlayer();
    ~CFramePlayer();
    CFramePlayer(const CFramePlayer&) = delete;
    CFramePlayer& operator=(const CFramePlayer&) = delete;

    // Reads the file's records, releasing frames loaded before. Loading stops
    // at the end of the file, at a record cut short, at a record whose header
    // differs from the first one's, at a record whose block is not its
    // picture's rows (IsLoadableFrame), or after kMaxFrames frames; the frames
    // before the stop stay loaded. A file that cannot be opened leaves the
    // player as it was.
    void Load(const char* path);
    // The same from a strip already open and walked, whose index kept the
    // starts of its first kMaxFrames records.
    void Load(const file::PosixFile& file, const StripIndex& index);
    // Makes the next frame current, going back to frame 0 after the last.
    void NextFrame();
    // The pixel block of a loaded frame (Header() says its layout), still
    // owned by the player; null for an index that is not loaded.
    const std::uint8_t* GetFrame(std::uint32_t index) const;
    // Releases every frame: the player is empty (no frames, index 0).
    void FreeFrames();

    std::uint32_t FrameCount() const { return m_FrameCount; }
    std::uint32_t CurrentFrame() const { return m_Current; }
    const FrameHeader& Header() const { return m_Header; }

private:
    std::uint8_t* m_Frames[kMaxFrames];
    std::uint32_t m_FrameCount;
    FrameHeader m_Header;
    std::uint32_t m_Current;
};

}  // namespace kinestrip
