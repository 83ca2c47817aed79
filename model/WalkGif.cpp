/*
 * Replays a walk from its key events and writes drawn frames out as an animated GIF. StepWalk
 * advances a stage by one tick, while WriteWalkGif asks its draw callback for whole frames and
 * feeds them to the animation writer row by row. The two meet only in the caller, whose callback
 * can step a stage before drawing it.
 */
#include "model/WalkGif.h"

#include <cerrno>
#include <optional>
#include <span>

#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "image/AnimationWriter.h"

std::vector<WalkKey> FixedWalk() {
    // Half of 40 ticks is 20. Both events at tick 20 are given in list order, so Right is let go
    // before Left goes down.
    return {{0, true, VK_RIGHT}, {kRecordedTicks / 2, false, VK_RIGHT}, {kRecordedTicks / 2, true, VK_LEFT}};
}

void StepWalk(Stage& stage, const std::vector<WalkKey>& keys, unsigned tick, std::size_t& next) {
    // Pressing and ticking yield sound cues, which a silent picture has no use for; they are
    // collected here and dropped.
    std::vector<SoundCue> unheard;
    // Keys must be sorted by tick. The caller keeps next between calls, starting at 0, so that no
    // key is given twice.
    for (; next < keys.size() && keys[next].tick <= tick; ++next) {
        if (keys[next].pressed)
            stage.Press(keys[next].key, unheard);
        else
            stage.Release(keys[next].key);
    }
    stage.Tick(unheard);
}

bool WriteWalkGif(const std::string& path, int width, int height, unsigned frames, const DrawRecordedFrame& draw,
                  std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the stage has no room";
        return false;
    }
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    // The frame now held in pixels. Being optional, it tells "none yet" from frame 0, which would
    // otherwise pass for drawn.
    std::optional<unsigned> drawn;
    image::AnimationSource source;
    source.width = std::uint32_t(width);
    source.height = std::uint32_t(height);
    source.frames = frames;
    source.rowFromTop = [&](std::uint32_t frame, std::uint32_t y) -> std::span<const std::uint8_t> {
        // A frame is drawn when its first row is asked for and serves its other rows from the
        // buffer. An empty span tells the writer that drawing failed.
        if (drawn != frame) {
            if (!draw(frame, pixels)) return {};
            drawn = frame;
        }
        const std::uint32_t* from = pixels.data() + std::size_t(y) * std::size_t(width);
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            // A pixel 0x112233 becomes the bytes 0x11, 0x22, 0x33.
            row[3 * x] = std::uint8_t(from[x] >> 16);
            row[3 * x + 1] = std::uint8_t(from[x] >> 8);
            row[3 * x + 2] = std::uint8_t(from[x]);
        }
        return row;
    };
    image::AnimationOptions options;
    options.framesPerSecond = 10;
    int writeError = 0;
    const int written = file::WriteNewFile(path, 0644, file::ExistingFile::Replace, [&](int descriptor) {
        drawn.reset();
        writeError = 0;
        const image::ByteSink sink = [&](std::span<const std::uint8_t> bytes) {
            writeError = file::WriteAll(descriptor, bytes);
            return writeError == 0;
        };
        // A failed write returns its own error number; a stop from elsewhere, such as the drawing,
        // returns ECANCELED, so that it too counts as a failure and the file is not taken as
        // complete.
        if (image::WriteAnimation(image::AnimationFormat::Gif, source, options, sink, error)) return 0;
        if (writeError != 0) return writeError;
        return ECANCELED;
    });
    if (written == 0) return true;
    // The drawing sets its own reason; the file's failures are told here.
    if (writeError != 0 || error.empty()) error = file::ErrorText(written);
    return false;
}
