/*
 * Decodes GIF, WebP and APNG bytes into one common form: for each frame the whole RGBA canvas as a
 * viewer would see it, with its start, duration, delay fraction and number of stored pixels. The
 * GIF and APNG readers compose the canvas here, undoing the previous frame as its disposal asks
 * before they draw the next, while libwebp delivers finished canvases. The APNG reader walks the
 * chunks itself, gathers the compressed data of a frame and has it inflated and unfiltered once
 * the next frame or the end arrives. A reader that fails returns nullopt, not the frames read so
 * far. A play count of 0 means endless.
 */
#include "support/AnimationReader.h"

#include <gif_lib.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

// Takes the first frame that ends after the given time, so a frame's end already belongs to the
// next one. The small tolerance absorbs rounding in summed durations: with frames of 0.1 s the
// third ends at 0.30000000000000004, yet 0.3 selects the fourth. Times past the end give the last
// frame, and the list must not be empty.
const ShownFrame& ShownAnimation::ShownAt(double seconds) const {
    for (const ShownFrame& frame : frames)
        if (seconds < frame.start + frame.duration - 1e-9) return frame;
    return frames.back();
}

namespace {

// Makes the rectangle transparent black, clipped to the canvas. Both GIF and APNG disposal use it.
void Clear(ShownAnimation& shown, std::vector<std::uint8_t>& canvas, std::uint32_t left, std::uint32_t top,
           std::uint32_t width, std::uint32_t height) {
    for (std::uint32_t y = top; y < top + height && y < shown.height; ++y)
        for (std::uint32_t x = left; x < left + width && x < shown.width; ++x)
            std::fill_n(canvas.begin() + (std::size_t(y) * shown.width + x) * 4, 4, 0);
}

// The read position that giflib hands back to the callback through UserData.
struct Reading {
    std::span<const std::uint8_t> file;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* to, int size) {
    auto& reading = *static_cast<Reading*>(gif->UserData);
    // Limited to what is left, so at the end of the data the callback returns a short count or 0,
    // which giflib treats as a failed read.
    const std::size_t count = std::min<std::size_t>(std::size_t(size), reading.file.size() - reading.at);
    std::memcpy(to, reading.file.data() + reading.at, count);
    reading.at += count;
    return int(count);
}

std::uint32_t BigEndian32(const std::uint8_t* at) {
    // Widened before shifting, since a byte would be promoted to int and a high first byte would
    // shift into its sign bit.
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

}  // namespace

std::optional<ShownAnimation> ReadGif(std::span<const std::uint8_t> file, std::string& error) {
    // Declared before the decoder, which keeps a pointer to it, so that it is destroyed after it.
    Reading reading{file};
    int code = 0;
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(DGifOpen(&reading, ReadFromMemory, &code),
                                                             [](GifFileType* g) { DGifCloseFile(g, nullptr); });
    if (!gif) {
        error = std::string("giflib: ") + GifErrorString(code);
        return std::nullopt;
    }
    if (DGifSlurp(gif.get()) != GIF_OK) {
        error = std::string("giflib: ") + GifErrorString(gif->Error);
        return std::nullopt;
    }
    ShownAnimation shown;
    shown.width = std::uint32_t(gif->SWidth);
    shown.height = std::uint32_t(gif->SHeight);
    shown.plays = 1;  // without a NETSCAPE2.0 block a GIF plays once
    // The canvas starts fully transparent; the GIF's background colour is not used.
    std::vector<std::uint8_t> canvas(std::size_t(shown.width) * shown.height * 4, 0), saved;
    double start = 0;
    int lastDisposal = DISPOSAL_UNSPECIFIED;
    const GifImageDesc* last = nullptr;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // The loop count sits in the extension block after the one with the name, so the search
        // stops one block short of the end.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
                // The count is little-endian and follows one leading byte. It counts the rounds
                // after the first, so 3 repeats give 4 plays, while 0 stays 0 for endless.
                const int repeats = data.Bytes[1] | data.Bytes[2] << 8;
                shown.plays = repeats == 0 ? 0 : std::uint32_t(repeats) + 1;
            }
        }
        // These values stand for a frame without a graphics control block: no delay and no
        // transparent index. Leaving the index at zero would make palette entry 0 transparent.
        GraphicsControlBlock control{};
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif.get(), i, &control);
        // Disposal waits until the next frame is about to be drawn, because the frame stored in
        // the list has to show the picture before it is undone.
        if (last && lastDisposal == DISPOSE_BACKGROUND)
            Clear(shown, canvas, last->Left, last->Top, last->Width, last->Height);
        if (last && lastDisposal == DISPOSE_PREVIOUS) canvas = saved;
        // Copied after the previous frame's disposal and before this frame is drawn; at any other
        // point the later restore would bring back the wrong picture.
        if (control.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        // A frame's own palette takes precedence over the shared one.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc& desc = image.ImageDesc;
        // Checked before drawing, because the pixel loop below indexes the canvas and the palette
        // without further clipping.
        if (!map || desc.Left + desc.Width > gif->SWidth || desc.Top + desc.Height > gif->SHeight || desc.Interlace) {
            error = "frame " + std::to_string(i) + " has no palette, lies outside the canvas or is interlaced";
            return std::nullopt;
        }
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                // A transparent pixel keeps what the canvas already shows. The test comes before
                // the palette check, so a transparent index may lie beyond the palette.
                if (index == control.TransparentColor) continue;
                if (index >= map->ColorCount) {
                    error = "frame " + std::to_string(i) + " uses entry " + std::to_string(index) + " of " +
                            std::to_string(map->ColorCount);
                    return std::nullopt;
                }
                // On a canvas 10 wide, a frame at left 2, top 1 puts its pixel x 3, y 0 at (10 + 2
                // + 3) * 4 = byte 60.
                std::uint8_t* pixel = canvas.data() + (std::size_t(desc.Top + y) * shown.width + desc.Left + x) * 4;
                const GifColorType& colour = map->Colors[index];
                pixel[0] = colour.Red, pixel[1] = colour.Green, pixel[2] = colour.Blue, pixel[3] = 255;
            }
        // The canvas is copied, as later frames go on drawing over it. Delays are in hundredths of
        // a second, so 5 becomes 0.05 s. The last value is the area of the frame's own rectangle,
        // not of the canvas.
        ShownFrame frame{canvas,
                         start,
                         control.DelayTime / 100.0,
                         std::uint32_t(control.DelayTime),
                         100,
                         std::uint32_t(desc.Width * desc.Height)};
        start += frame.duration;
        shown.frames.push_back(std::move(frame));
        last = &image.ImageDesc;
        lastDisposal = control.DisposalMode;
    }
    if (shown.frames.empty()) {
        error = "the GIF holds no frame";
        return std::nullopt;
    }
    return shown;
}

std::optional<ShownAnimation> ReadWebp(std::span<const std::uint8_t> file, std::string& error) {
    WebPData data{file.data(), file.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // Gives the same byte order, with alpha not multiplied in, as the other two readers.
    options.color_mode = MODE_RGBA;
    std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                         WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
        error = "libwebp cannot read the animation";
        return std::nullopt;
    }
    ShownAnimation shown;
    shown.width = info.canvas_width;
    shown.height = info.canvas_height;
    shown.plays = info.loop_count;
    // libwebp reports when a frame ends, in milliseconds from the start, so the previous end is
    // this frame's start. Ends of 40 and 100 make the second frame start at 0.04 s and last 0.06
    // s.
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        std::uint8_t* pixels = nullptr;
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end)) {
            error = "libwebp cannot decode frame " + std::to_string(shown.frames.size());
            return std::nullopt;
        }
        ShownFrame frame;
        // The pixels belong to the decoder, which reuses the buffer for the next frame, so they
        // are copied.
        frame.rgba.assign(pixels, pixels + std::size_t(shown.width) * shown.height * 4);
        WebPIterator stored;
        // The demuxer numbers frames from 1, and this frame is not yet in the list, hence the
        // added one. It gives the size of the rectangle stored in the file, which may be smaller
        // than the canvas.
        if (WebPDemuxGetFrame(WebPAnimDecoderGetDemuxer(decoder.get()), int(shown.frames.size()) + 1, &stored)) {
            frame.storedPixels = std::uint32_t(stored.width * stored.height);
            WebPDemuxReleaseIterator(&stored);
        }
        frame.start = before / 1000.0;
        frame.duration = (end - before) / 1000.0;
        frame.delayNumerator = std::uint32_t(end - before);
        frame.delayDenominator = 1000;
        before = end;
        shown.frames.push_back(std::move(frame));
    }
    return shown;
}

namespace {

// Picks whichever of left, above and upper left is nearest to a + b - c. For 10, 20 and 12 the
// estimate is 18, so 20 wins. Ties go to a, then b; another order would decode to different
// pixels.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Inflates and unfilters width × height pixels of `channels` bytes.
bool Unpack(const std::vector<std::uint8_t>& compressed, std::uint32_t width, std::uint32_t height, int channels,
            std::vector<std::uint8_t>& pixels, std::string& error) {
    const std::size_t rowBytes = std::size_t(width) * channels;
    // Each row is preceded by one byte naming its filter: two rows of two RGB pixels take (6 + 1)
    // * 2 = 14 bytes.
    std::vector<std::uint8_t> filtered((rowBytes + 1) * height);
    uLongf size = uLongf(filtered.size());
    // The size goes in as the room available and comes back as the bytes written. Too much data
    // makes zlib fail, and too little is caught by the second comparison.
    if (uncompress(filtered.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK ||
        size != filtered.size()) {
        error = "the frame's data does not inflate to its size";
        return false;
    }
    pixels.assign(rowBytes * height, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t type = filtered[y * (rowBytes + 1)];
        const std::uint8_t* in = filtered.data() + y * (rowBytes + 1) + 1;
        std::uint8_t* out = pixels.data() + y * rowBytes;
        // Points into the finished output, not the filtered input, so rows have to be decoded from
        // top to bottom. The first row treats the one above as zeros.
        const std::uint8_t* above = y > 0 ? out - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The left neighbour is the same channel one pixel back, 3 or 4 bytes, and counts as
            // zero for the first pixel of a row.
            const int a = i >= std::size_t(channels) ? out[i - channels] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= std::size_t(channels) ? above[i - channels] : 0;
            int predicted = 0;
            switch (type) {
                case 0: break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                // Added as ints, so 200 and 100 average to 150 instead of wrapping first.
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = Paeth(a, b, c); break;
                default: error = "filter type " + std::to_string(type); return false;
            }
            // The sum wraps modulo 256, as the filters require: 250 plus a prediction of 10 gives
            // 4.
            out[i] = std::uint8_t(in[i] + predicted);
        }
    }
    return true;
}

}  // namespace

std::optional<ShownAnimation> ReadApng(std::span<const std::uint8_t> file, std::string& error) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        error = "not a PNG file";
        return std::nullopt;
    }
    ShownAnimation shown;
    int channels = 0;
    // fcTL and fdAT chunks draw on this one counter, so they must be numbered from 0 in file order
    // across both types.
    std::uint32_t frameCount = 0, nextSequence = 0;
    bool control = false, ended = false;
    // The frame being gathered: fcTL fills in its fields and opens it, IDAT or fdAT chunks add
    // data, and finishFrame draws and closes it.
    struct Pending {
        std::uint32_t width = 0, height = 0, x = 0, y = 0;
        std::uint16_t numerator = 0, denominator = 0;
        std::uint8_t dispose = 0, blend = 0;
        std::vector<std::uint8_t> data;
        bool open = false;
    } pending;
    std::vector<std::uint8_t> canvas, saved, pixels;
    double start = 0;
    std::uint8_t lastDispose = 0;
    std::uint32_t lastX = 0, lastY = 0, lastWidth = 0, lastHeight = 0;
    // Turns the gathered data into a shown frame. With nothing open it succeeds without doing
    // anything, which lets the first fcTL through.
    const auto finishFrame = [&]() {
        if (!pending.open) return true;
        if (!Unpack(pending.data, pending.width, pending.height, channels, pixels, error)) return false;
        // Same order as for GIF: undo the previous frame, save the canvas if this one will be
        // restored, then draw. Disposal 1 clears the rectangle and 2 brings back the saved canvas.
        if (!shown.frames.empty()) {
            if (lastDispose == 1) Clear(shown, canvas, lastX, lastY, lastWidth, lastHeight);
            if (lastDispose == 2) canvas = saved;
        }
        if (pending.dispose == 2) saved = canvas;
        for (std::uint32_t y = 0; y < pending.height; ++y)
            for (std::uint32_t x = 0; x < pending.width; ++x) {
                const std::uint8_t* in = pixels.data() + (std::size_t(y) * pending.width + x) * channels;
                std::uint8_t* out = canvas.data() + (std::size_t(pending.y + y) * shown.width + pending.x + x) * 4;
                // RGB pixels have no alpha byte and count as opaque. With blend 0 even a
                // transparent pixel replaces what was there.
                const std::uint8_t alpha = channels == 4 ? in[3] : 255;
                if (pending.blend == 1 && alpha == 0) continue;  // over: only 0 and 255 are written here
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = alpha;
            }
        // A zero denominator means hundredths of a second, which also keeps the division below
        // defined: 5 over 0 lasts 0.05 s.
        const std::uint16_t denominator = pending.denominator == 0 ? 100 : pending.denominator;
        ShownFrame frame{canvas,
                         start,
                         double(pending.numerator) / denominator,
                         pending.numerator,
                         denominator,
                         pending.width * pending.height};
        start += frame.duration;
        shown.frames.push_back(std::move(frame));
        // Kept apart from pending, whose fields the next fcTL overwrites before this frame is
        // disposed of.
        lastDispose = pending.dispose, lastX = pending.x, lastY = pending.y;
        lastWidth = pending.width, lastHeight = pending.height;
        pending.open = false;
        pending.data.clear();
        return true;
    };
    std::size_t at = 8;
    while (!ended) {
        // A chunk has at least 12 bytes: length, type and checksum of 4 each.
        if (at + 12 > file.size()) {
            error = "the file ends inside a chunk";
            return std::nullopt;
        }
        const std::uint32_t length = BigEndian32(&file[at]);
        // Compared by subtraction, which the check above keeps from going below zero, so a huge
        // length cannot wrap a sum.
        if (length > file.size() - at - 12) {
            error = "a chunk is longer than the file";
            return std::nullopt;
        }
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* data = &file[at + 8];
        // The checksum covers the type and the data but not the length field, hence length + 4
        // bytes from the type on.
        if (BigEndian32(data + length) != crc32(0, &file[at + 4], length + 4)) {
            error = "the " + type + " chunk's checksum is wrong";
            return std::nullopt;
        }
        const auto sequence = [&]() {
            if (BigEndian32(data) == nextSequence++) return true;
            error = "the " + type + " chunk is out of sequence";
            return false;
        };
        if (type == "IHDR") {
            shown.width = BigEndian32(data);
            shown.height = BigEndian32(data + 4);
            // Colour type 6 is RGBA and 2 is RGB; 0 channels marks the rest, which is refused
            // below.
            channels = data[9] == 6 ? 4 : data[9] == 2 ? 3 : 0;
            if (data[8] != 8 || channels == 0) {
                error = "only 8-bit RGB and RGBA are read";
                return std::nullopt;
            }
            canvas.assign(std::size_t(shown.width) * shown.height * 4, 0);
        } else if (type == "acTL") {
            control = true;
            frameCount = BigEndian32(data);
            shown.plays = BigEndian32(data + 4);
        } else if (type == "fcTL") {
            // The previous frame has to be finished first, since the lines below replace the
            // rectangle and delay it is drawn with.
            if (!finishFrame() || !sequence()) return std::nullopt;
            pending.width = BigEndian32(data + 4), pending.height = BigEndian32(data + 8);
            pending.x = BigEndian32(data + 12), pending.y = BigEndian32(data + 16);
            pending.numerator = std::uint16_t(data[20] << 8 | data[21]);
            pending.denominator = std::uint16_t(data[22] << 8 | data[23]);
            pending.dispose = data[24], pending.blend = data[25];
            if (pending.width == 0 || pending.height == 0 || pending.x + pending.width > shown.width ||
                pending.y + pending.height > shown.height) {
                error = "a frame lies outside the canvas";
                return std::nullopt;
            }
            pending.open = true;
        } else if (type == "IDAT") {
            // IDAT counts as the first frame when an fcTL comes before it. A file whose default
            // image stands outside the animation is refused.
            if (!pending.open) {
                error = "the default image is not the first frame";
                return std::nullopt;
            }
            // Chunks are joined before inflating, because one zlib stream may be split across
            // several of them.
            pending.data.insert(pending.data.end(), data, data + length);
        } else if (type == "fdAT") {
            if (!pending.open || !sequence()) return std::nullopt;
            // Skips the 4-byte sequence number; the rest continues the frame's stream just as IDAT
            // data does.
            pending.data.insert(pending.data.end(), data + 4, data + length);
        } else if (type == "IEND") {
            // No fcTL follows the last frame, so it is finished here.
            if (!finishFrame()) return std::nullopt;
            ended = true;
        }
        // Chunk types not handled above are passed over once their checksum has matched.
        at += 12 + length;
    }
    // A plain PNG without acTL is refused, and so is a file with more or fewer frames than it
    // announced.
    if (!control || shown.frames.size() != frameCount) {
        error = "acTL announces " + std::to_string(frameCount) + " frames, the file holds " +
                std::to_string(shown.frames.size());
        return std::nullopt;
    }
    return shown;
}
