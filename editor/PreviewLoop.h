// How the preview goes through the list: round and round (Loop), forward
// and back again without showing the end frames twice (Ping-pong), or once
// to the last frame, where it stops (Once).
#pragma once

#include <cstdint>

enum class PreviewLoop { Loop, PingPong, Once };

// Where the animation stands: the entry shown last and, in Ping-pong, whether
// it is on its way back.
struct PreviewPlace {
    std::int32_t index = 0;
    bool backwards = false;
};

struct PreviewStep {
    PreviewPlace place;  // the entry to show now
    bool stops = false;  // the animation ends on it
};

// The step after `from` in a list of count entries (count > 0). An index
// beyond the list, as removing entries leaves it, starts again from the first.
PreviewStep NextPreviewStep(PreviewLoop loop, PreviewPlace from, int count);
