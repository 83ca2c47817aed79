// Writer of animations to share: animated GIF, WebP and APNG files made from
// frames that a source gives row by row, the way the PNG writer takes a
// picture. Frames are streamed: one is held at a time, whatever their number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace image {

enum class AnimationFormat { Gif, Webp, Apng };

// Browsers slow GIFs faster than 50 frames a second; the other formats keep
// the same range so that one strip gives the same animation in each.
inline constexpr std::uint32_t kMostFramesPerSecond = 50;
inline constexpr std::uint32_t kMostScale = 8;
// Every format counts its plays in 16 bits.
inline constexpr std::uint32_t kMostPlays = 65535;
inline constexpr int kMostQuality = 100;

struct AnimationOptions {
    std::uint32_t framesPerSecond = 10;  // 1 to kMostFramesPerSecond
    std::uint32_t scale = 1;             // 1 to kMostScale, each pixel repeated scale × scale times
    std::uint32_t plays = 0;             // times the animation plays; 0 forever
    bool pingPong = false;               // forward then back, the end frames shown once a turn
    bool blackTransparent = false;       // black pixels become transparent, as the game draws them
    bool dither = true;                  // a GIF of more colours than a palette holds is dithered
    std::optional<int> quality;          // WebP: lossy at 0 to kMostQuality; lossless without
};

// Row `row` (0 is the top) of source frame `frame`: width × 3 bytes of red,
// green, blue. A frame's rows are asked for in order from 0, frame after
// frame; a frame may be asked for again (ping-pong plays it twice, a GIF of
// many colours reads every frame once for its palette first). The span must
// stay valid until the next call. An empty span stops the writing: the
// source sets the reason itself.
using FrameRowFromTop = std::function<std::span<const std::uint8_t>(std::uint32_t frame, std::uint32_t row)>;

struct AnimationSource {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frames = 0;
    FrameRowFromTop rowFromTop;
};

// Takes the file's bytes in order. False stops the writing: the sink sets
// the reason itself.
using ByteSink = std::function<bool(std::span<const std::uint8_t> bytes)>;
// Writes bytes over ones the sink took before, `offset` bytes from the start
// of the file: a WebP's header holds its size and whether any frame is
// transparent, known only after the last frame. False stops the writing:
// the sink sets the reason itself.
using ByteOverwrite = std::function<bool(std::uint64_t offset, std::span<const std::uint8_t> bytes)>;

// The format a file name asks for: .gif, .webp, or .png and .apng (APNG),
// in any case; none for another name.
std::optional<AnimationFormat> AnimationFormatOf(const std::string& path);

// Frames shown in one play: frames, or 2 × frames − 2 back and forth.
std::uint64_t PlayedFrames(std::uint32_t frames, bool pingPong);
// The source frame shown as the `played`-th of one play.
std::uint32_t SourceFrameOf(std::uint64_t played, std::uint32_t frames, bool pingPong);
// When the `played`-th frame starts, in whole units of which unitsPerSecond
// make a second, rounded down.
std::uint64_t UnitsBefore(std::uint64_t played, std::uint32_t framesPerSecond, std::uint32_t unitsPerSecond);
// How long the `played`-th frame is shown, in whole units of which
// unitsPerSecond make a second: the rounding is carried to the next frame,
// so 30 frames a second in hundredths is 3, 3, 4, 3, 3, 4...
std::uint32_t CarriedDelay(std::uint64_t played, std::uint32_t framesPerSecond, std::uint32_t unitsPerSecond);

// Why the options cannot be written in the format, naming the option and
// its range; empty when they can.
std::string AnimationOptionsProblem(AnimationFormat format, const AnimationOptions& options);

// Writes the source's frames as an animation through sink; a WebP needs
// overwrite as well. Returns false with the reason in error when the options
// or the size are out of range, the encoder fails, or the source or the sink
// stops (their reason kept).
bool WriteAnimation(AnimationFormat format, const AnimationSource& source, const AnimationOptions& options,
                    const ByteSink& sink, std::string& error, const ByteOverwrite& overwrite = {});

}  // namespace image
