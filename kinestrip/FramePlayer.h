// Loads a whole kinestrip file into memory, one block per frame, and draws
// one frame at a time, stepping through them in a loop.
#pragma once

#include "kinestrip/FrameHeader.h"
#include "platform/win32.h"

namespace kinestrip {

// Draws a loadable frame's block (IsLoadableFrame) at its own size with its
// top-left corner at (x, y), clipped to the target, in the colours of the
// bitmap it came from. Draws nothing when the frame's far edge would lie
// past the largest int, or when there is no memory for the block's copy.
void DrawFrameBlock(HDC hdc, int x, int y, const FrameHeader& header, const BYTE* block);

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
    // Makes the next frame current, going back to frame 0 after the last.
    void NextFrame();
    // Draws the current frame at its own size with its top-left corner at
    // (x, y), clipped to the target, in the colours of the bitmap it came
    // from. Draws nothing when no frame is loaded, or when the frame's far
    // edge would lie past the largest int.
    void Draw(HDC hdc, int x, int y);
    // The pixel block of a loaded frame, still owned by the player; null for
    // an index that is not loaded.
    BYTE* GetFrame(UINT index);
    // Releases every frame: the player is empty (no frames, index 0).
    void FreeFrames();

    UINT FrameCount() const { return m_FrameCount; }
    UINT CurrentFrame() const { return m_Current; }
    const FrameHeader& Header() const { return m_Header; }

private:
    BYTE* m_Frames[kMaxFrames];
    UINT m_FrameCount;
    FrameHeader m_Header;
    UINT m_Current;
};

}  // namespace kinestrip
