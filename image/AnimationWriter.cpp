/*
 * Streams a source's rows through one reused RGBA buffer into the encoder chosen by format, which
 * passes its bytes to the sink. WriteAnimation makes all its checks of options, format and size
 * before it asks for the first row, and the later steps rely on them: the division by scale needs
 * it to be at least 1. A GIF takes an extra pass over the source frames to gather colours before
 * its encoder exists. The small functions before it turn a position in the play into a source
 * frame, a start time and a duration. Any failure returns false at once, with the reason left in
 * the error string by whichever side failed.
 */
#include "image/AnimationWriter.h"

#include <cctype>
#include <memory>

#include "image/AnimationEncoder.h"
#include "image/Quantizer.h"

namespace image {

namespace {

// The largest side each format stores: GIF counts in 16 bits, WebP in 14;
// APNG is held to a frame of at most 64 MiB of RGBA.
std::uint32_t LargestSide(AnimationFormat format) {
    // These limits apply to the side after scaling. The APNG one follows from 4096 × 4096 × 4
    // bytes = 64 MiB.
    switch (format) {
        case AnimationFormat::Gif: return 65535;
        case AnimationFormat::Webp: return 16383;
        case AnimationFormat::Apng: break;
    }
    return 4096;
}

const char* NameOf(AnimationFormat format) {
    switch (format) {
        case AnimationFormat::Gif: return "GIF";
        case AnimationFormat::Webp: return "WebP";
        case AnimationFormat::Apng: break;
    }
    return "APNG";
}

// Gives text such as "--fps is 60, not 1 to 50". The long long parameters hold both the unsigned
// options and a negative quality without changing the value.
std::string OutOfRange(const char* option, long long value, long long low, long long high) {
    return std::string(option) + " is " + std::to_string(value) + ", not " + std::to_string(low) + " to " +
           std::to_string(high);
}

}  // namespace

std::optional<AnimationFormat> AnimationFormatOf(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a directory: "a.gif/strip" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    // The cast matters: std::tolower is undefined for a negative value other than EOF, which a
    // plain char above 127 can be.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "gif") return AnimationFormat::Gif;
    if (extension == "webp") return AnimationFormat::Webp;
    if (extension == "png" || extension == "apng") return AnimationFormat::Apng;
    return std::nullopt;
}

std::uint64_t PlayedFrames(std::uint32_t frames, bool pingPong) {
    // A single frame is kept out of the formula, which would give 2 × 1 − 2 = 0 frames. The
    // widening comes before the doubling so that a large count cannot wrap.
    return pingPong && frames > 1 ? 2 * std::uint64_t(frames) - 2 : frames;
}

std::uint32_t SourceFrameOf(std::uint64_t played, std::uint32_t frames, bool pingPong) {
    if (!pingPong || played < frames) return std::uint32_t(played);
    // On the way back the index falls from the frame before the last: with 4 frames, positions 0
    // to 5 show 0, 1, 2, 3, 2, 1. Frame 0 is not repeated at the end because the next play opens
    // with it.
    return std::uint32_t(2 * std::uint64_t(frames) - 2 - played);
}

std::uint64_t UnitsBefore(std::uint64_t played, std::uint32_t framesPerSecond, std::uint32_t unitsPerSecond) {
    // Multiplies before dividing, so the rounding never accumulates from frame to frame.
    // framesPerSecond must not be 0.
    return played * unitsPerSecond / framesPerSecond;
}

std::uint32_t CarriedDelay(std::uint64_t played, std::uint32_t framesPerSecond, std::uint32_t unitsPerSecond) {
    // The difference of two rounded start times, so the delays add up to the rounded total: 15
    // frames a second in hundredths start at 0, 6, 13, 20 and last 6, 7, 7.
    return std::uint32_t(UnitsBefore(played + 1, framesPerSecond, unitsPerSecond) -
                         UnitsBefore(played, framesPerSecond, unitsPerSecond));
}

std::string AnimationOptionsProblem(AnimationFormat format, const AnimationOptions& options) {
    if (options.framesPerSecond < 1 || options.framesPerSecond > kMostFramesPerSecond)
        return OutOfRange("--fps", options.framesPerSecond, 1, kMostFramesPerSecond);
    if (options.scale < 1 || options.scale > kMostScale) return OutOfRange("--scale", options.scale, 1, kMostScale);
    if (options.plays > kMostPlays) return OutOfRange("--loop", options.plays, 0, kMostPlays);
    // An absent quality is valid for every format; one that is set is refused outside WebP even
    // when its value is in range.
    if (options.quality) {
        if (format != AnimationFormat::Webp) return std::string("--quality is for WebP only, not ") + NameOf(format);
        if (*options.quality < 0 || *options.quality > kMostQuality)
            return OutOfRange("--quality", *options.quality, 0, kMostQuality);
    }
    return {};
}

bool WriteAnimation(AnimationFormat format, const AnimationSource& source, const AnimationOptions& options,
                    const ByteSink& sink, std::string& error, const ByteOverwrite& overwrite) {
    error = AnimationOptionsProblem(format, options);
    if (!error.empty()) return false;
    if (format == AnimationFormat::Webp && !overwrite) {
        error = "a WebP is written only where its header can be written over after the last frame";
        return false;
    }
    if (source.frames == 0 || source.width == 0 || source.height == 0) {
        error = "there is no frame to write";
        return false;
    }
    // Dividing the limit avoids multiplying the side, which could overflow. Rounding down is exact
    // here: WebP at scale 8 allows 16383 / 8 = 2047, and 2048 × 8 = 16384 would be one too many.
    const std::uint32_t largest = LargestSide(format) / options.scale;
    if (source.width > largest || source.height > largest) {
        error = std::string(NameOf(format)) + " holds frames of at most " + std::to_string(LargestSide(format)) +
                " pixels a side: " + std::to_string(source.width) + " x " + std::to_string(source.height) +
                " scaled by " + std::to_string(options.scale) + " is larger";
        return false;
    }

    RgbaFrame frame{source.width, source.height,
                    std::vector<std::uint8_t>(std::size_t(source.width) * source.height * 4)};
    const std::size_t rowBytes = std::size_t(source.width) * 3;
    // Fills `frame` with one source frame, adding an alpha byte to each pixel. The previous
    // contents are overwritten, so an encoder must be done with them, or have its own copy, when
    // AddFrame returns.
    const auto read = [&](std::uint32_t index) {
        std::uint8_t* out = frame.pixels.data();
        for (std::uint32_t row = 0; row < source.height; ++row) {
            const std::span<const std::uint8_t> rgb = source.rowFromTop(index, row);
            // `error` is left alone so that the source's own reason survives. The width is not 0
            // here, so an empty span cannot be a genuine row.
            if (rgb.empty()) return false;
            if (rgb.size() != rowBytes) {
                error = "frame " + std::to_string(index) + " row " + std::to_string(row) + " holds " +
                        std::to_string(rgb.size()) + " bytes, not " + std::to_string(rowBytes);
                return false;
            }
            for (std::size_t at = 0; at < rowBytes; at += 3, out += 4) {
                out[0] = rgb[at], out[1] = rgb[at + 1], out[2] = rgb[at + 2];
                // The OR is 0 only when all three channels are 0; a pixel of 0, 0, 1 stays opaque.
                const bool black = (rgb[at] | rgb[at + 1] | rgb[at + 2]) == 0;
                out[3] = options.blackTransparent && black ? 0 : 255;
            }
        }
        return true;
    };

    const EncoderSetup setup{options, source.width, source.height, PlayedFrames(source.frames, options.pingPong), sink};
    std::unique_ptr<AnimationEncoder> encoder;
    switch (format) {
        case AnimationFormat::Gif: {
            // The one palette of a GIF needs every colour before the first frame.
            auto census = std::make_unique<ColourCensus>();
            // Goes over the source frames, not the played ones, so ping-pong does not count the
            // middle frames twice.
            for (std::uint32_t index = 0; index < source.frames; ++index) {
                if (!read(index)) return false;
                census->Add(frame.pixels);
            }
            // The census is destroyed when this case ends, so the encoder must take what it needs
            // from it during this call.
            encoder = MakeGifEncoder(setup, *census, error);
            break;
        }
        case AnimationFormat::Webp: encoder = MakeWebpEncoder(setup, overwrite, error); break;
        case AnimationFormat::Apng: encoder = MakeApngEncoder(setup, error); break;
    }
    if (!encoder) return false;
    // Finish is reached only after every played frame was added. An earlier return leaves the sink
    // with whatever bytes it already took, which are not a complete file.
    for (std::uint64_t played = 0; played < setup.playedFrames; ++played) {
        if (!read(SourceFrameOf(played, source.frames, options.pingPong))) return false;
        if (!encoder->AddFrame(frame, played, error)) return false;
    }
    return encoder->Finish(error);
}

}  // namespace image
