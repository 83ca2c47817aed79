#include "editor/PreviewLoop.h"

PreviewStep NextPreviewStep(PreviewLoop loop, PreviewPlace from, int count) {
    // Counted wide: the largest index, past every count, steps back to 0.
    const std::int64_t forward = std::int64_t(from.index) + 1;
    const std::int32_t last = count - 1;
    switch (loop) {
        case PreviewLoop::Loop: return {{forward > last ? 0 : std::int32_t(forward), false}, false};
        case PreviewLoop::Once: {
            const std::int32_t next = forward > last ? 0 : std::int32_t(forward);
            return {{next, false}, next == last};
        }
        case PreviewLoop::PingPong: break;
    }
    if (count == 1 || from.index > last || from.index < 0) return {{0, false}, false};
    if (from.backwards)
        return from.index == 0 ? PreviewStep{{1, false}, false} : PreviewStep{{from.index - 1, true}, false};
    return from.index == last ? PreviewStep{{last - 1, true}, false} : PreviewStep{{from.index + 1, false}, false};
}
