// How the editor's picture frame shows a frame: the animation's speed and
// loop mode, the zoom with sharp pixels, the background behind the picture,
// the onion skin, and the frame counter. The choices are plain data that
// last while the program runs; PreviewSettings keeps them between runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "editor/PreviewLoop.h"
#include "platform/win32.h"

// One draws a picture larger than the frame as Fit does: all of it in sight.
enum class PreviewZoom { One, Two, Four, Eight, Fit };

enum class PreviewBackground {
    DialogColour,        // the frame's own face
    Checkerboard,        // light and dark squares behind the picture
    BlackAsTransparent,  // the checkerboard shows where the picture is black
};

// Frames a second the preview offers; 10 ticks every 100 ms, as it always did.
inline constexpr std::array<int, 7> kPreviewSpeeds{5, 8, 10, 12, 15, 24, 30};

struct PreviewChoices {
    int framesPerSecond = 10;
    PreviewZoom zoom = PreviewZoom::One;
    PreviewBackground background = PreviewBackground::DialogColour;
    PreviewLoop loop = PreviewLoop::Loop;
    // Onion skin: the frames before and after laid over the one shown (0: off).
    int onionFrames = 0;
    bool onionTinted = false;        // before red, after green
    bool onionWhilePlaying = false;  // also while the animation runs, not only when stepping
    // How far the view is moved from the picture's middle, in pixels of the
    // picture as shown, where it is larger than the frame's area; held to
    // what keeps the area covered.
    POINT pan{};

    // 1:1 on the frame's face, for a picture of width × height that the
    // frame's area holds: the picture is drawn as it always was, at its own
    // place over the frame and unclipped. A larger one is drawn to fit.
    bool DrawsAsBefore(int width, int height, const RECT& area) const {
        return zoom == PreviewZoom::One && background == PreviewBackground::DialogColour &&
               width <= area.right - area.left && height <= area.bottom - area.top;
    }
};

// Program-wide like the preview's index: every editor of a run shares them.
extern PreviewChoices g_PreviewChoices;

// The timer's interval for a speed, to the nearest millisecond.
UINT PreviewIntervalMs(int framesPerSecond);

// One step in or out along 1×, 2×, 4×, 8×, Fit; the ends stay put.
PreviewZoom ZoomedIn(PreviewZoom zoom);
PreviewZoom ZoomedOut(PreviewZoom zoom);

// How far a picture of width × height may be moved each way from its
// middle at that zoom so that it still covers the frame's area: 0 across or
// down where it fits.
SIZE PanRoom(int width, int height, const RECT& area, PreviewZoom zoom);
// The picture's pixel that the area's top left corner shows, or where the
// picture fits the area one way, its first column or row.
POINT PannedCorner(int width, int height, int frameWidth, int frameHeight, const RECT& area, PreviewZoom zoom,
                   POINT pan);

// "3 / 8" for the entry at index 2 of 8.
std::string FrameCounterText(int index, int count);

// The part of the picture frame a zoomed picture and its background fill:
// inside the frame's line, below its caption.
RECT PictureArea(int frameWidth, int frameHeight);

// Lays the picture over the background into area (frame coordinates) of a
// frame of frameWidth × frameHeight: centred on the frame (moved by pan
// where it is larger than the area), nearest neighbour, clipped to the area. Returns the area's pixels (0xRRGGBB), top
// row first: the background alone when there is no memory to lay the picture.
// A view shorter than its size needs (bmp::FrameView::whole) counts as no picture.
std::vector<std::uint32_t> ComposeFrame(const bmp::FrameView& picture, int frameWidth, int frameHeight,
                                        const RECT& area, PreviewZoom zoom, PreviewBackground background,
                                        POINT pan = {});

// Draws text ("3 / 8") in the frame's bottom right corner, dark on a light box.
void DrawFrameCounter(HWND frame, const std::string& text);
