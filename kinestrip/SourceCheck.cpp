/*
 * Decides whether one source can become a frame and gathers what is needed to write it.
 * CheckSource picks one of three ways: pixels known already, a frame of a strip, or a picture
 * file. Where the size can be learned first, it is compared with the strip's before memory is
 * taken, so a misfit costs no decoding. Failure is told by an empty result with the refusal filled
 * in, and running out of memory ends in the same form.
 */
#include "kinestrip/SourceCheck.h"

#include <algorithm>
#include <new>

#include "decoding/SizeText.h"
#include "image/ImageFile.h"
#include "image/PngFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/FrameOfStrip.h"

namespace kinestrip {

namespace {

// The return after the switch serves a value that is none of the listed ones.
FrameStatus StatusOf(decoding::Refusal refusal) {
    switch (refusal) {
        case decoding::Refusal::CannotOpen: return FrameStatus::CannotOpen;
        case decoding::Refusal::NotABitmap: return FrameStatus::NotABitmap;
        case decoding::Refusal::CutShort: return FrameStatus::CutShort;
        case decoding::Refusal::Unsupported: return FrameStatus::Unsupported;
        case decoding::Refusal::Damaged: return FrameStatus::Damaged;
        case decoding::Refusal::OutOfMemory: return FrameStatus::OutOfMemory;
    }
    return FrameStatus::Damaged;
}

FrameSize FrameSizeOf(std::int32_t width, std::int32_t height) {
    return {width, height, MakeFrameHeader(width, height).imageSize};
}

std::optional<CheckedBitmap> CheckBitmapOrThrow(const std::string& path, FrameResult& refusal,
                                                const CheckContext& context) {
    CheckedBitmap bitmap;
    int error = 0;
    bitmap.file = file::OpenForReadingWithIdentity(path, error, bitmap.identity);
    const std::int64_t size = bitmap.identity.size;
    if (!bitmap.file.IsOpen()) {
        refusal = Refuse(path, FrameStatus::CannotOpen, "cannot open: " + file::ErrorText(error));
        return std::nullopt;
    }
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(std::uint64_t(size), bmp::kHeaderWindow));
    const std::int64_t got = bitmap.file.ReadAt(0, start, error);
    if (got < 0) {
        refusal = Refuse(path, FrameStatus::CannotOpen, "cannot read: " + file::ErrorText(error));
        return std::nullopt;
    }
    // A read can give fewer bytes than asked for; cutting the buffer keeps the zeros it was filled
    // with from being taken for file content.
    start.resize(std::size_t(got));
    decoding::Problem problem;
    const image::Kind kind = image::KindOf(start);
    if (kind == image::Kind::Neither) {
        refusal = Refuse(path, FrameStatus::NotABitmap, image::kNeitherKind);
        return std::nullopt;
    }
    if (kind == image::Kind::Png) {
        // The header tells the frame's size; a damaged one is named by the decoding.
        decoding::Problem headerProblem;
        const auto header = image::ReadPngHeader(start, headerProblem);
        // Without a readable header this check and the early return are skipped and zero bytes are
        // asked for ahead; the decoding then gives the reason.
        if (header && !context.Fits(path, FrameSizeOf(header->width, header->height), refusal)) return std::nullopt;
        if (header && context.pngHeaderOnly) {
            bitmap.layout.width = header->width;
            bitmap.layout.height = header->height;
            return bitmap;
        }
        bitmap.decoded = TakeFrameMemory(context.memory, header ? bmp::FrameBytes(header->width, header->height) : 0);
        // The lease needs a name to last through the decoding; an unnamed one would end with this
        // statement.
        const FrameMemory::ReadingLease reading =
            TakeReadingMemory(context.memory, header ? image::PngReaderBytes(*header, std::uint64_t(size)) : 0);
        // The leased buffer is handed to the reader, and the picture's frame is moved back into
        // the lease below.
        auto picture = image::ReadPngFrom(bitmap.file, std::uint64_t(size), problem, std::move(bitmap.decoded.pixels));
        if (!picture) {
            refusal = Refuse(path, StatusOf(problem.kind), problem.reason);
            return std::nullopt;
        }
        bitmap.layout.width = picture->width;
        bitmap.layout.height = picture->height;
        bitmap.decoded.pixels = std::move(picture->frame);
        return bitmap;
    }
    auto layout = bmp::ParseHeaders(start, std::uint64_t(size), problem);
    if (!layout) {
        refusal = Refuse(path, StatusOf(problem.kind), problem.reason);
        return std::nullopt;
    }
    bitmap.layout = std::move(*layout);
    // Size() reads the layout, so this has to follow the move above.
    if (!context.Fits(path, bitmap.Size(), refusal)) return std::nullopt;
    // A plain 24-bit bitmap is returned without pixels: its file stays open in the result for the
    // rows to be read later.
    bitmap.streamed = bitmap.layout.isPlain24();
    if (!bitmap.streamed) {
        bitmap.decoded = TakeFrameMemory(context.memory, bmp::FrameBytes(bitmap.layout.width, bitmap.layout.height));
        // Other kinds are small next to what they decode to: read them whole.
        std::vector<std::uint8_t> block(bitmap.layout.blockSize);
        const std::int64_t read = bitmap.file.ReadAt(bitmap.layout.pixelOffset, block, error);
        // The headers were held against the size seen at opening, so fewer bytes now mean that the
        // file has changed since.
        if (read < 0 || std::uint64_t(read) != block.size()) {
            refusal = Refuse(path, read < 0 ? FrameStatus::CannotOpen : FrameStatus::CutShort,
                             read < 0 ? "cannot read: " + file::ErrorText(error)
                                      : "cut short: the file shrank while it was read");
            return std::nullopt;
        }
        auto frame = bmp::DecodeFrame(bitmap.layout, block, problem);
        if (!frame) {
            refusal = Refuse(path, StatusOf(problem.kind), problem.reason);
            return std::nullopt;
        }
        bitmap.decoded.pixels = std::move(frame->frame);
    }
    return bitmap;
}

// Leaving by an exception destroys the half-made bitmap, with its file and memory, before the
// refusal is made here.
std::optional<CheckedBitmap> CheckBitmap(const std::string& path, FrameResult& refusal, const CheckContext& context) {
    try {
        return CheckBitmapOrThrow(path, refusal, context);
    } catch (const std::bad_alloc&) {
        // Sound headers within the limits, but not the memory to decode them.
        refusal = Refuse(path, FrameStatus::OutOfMemory, "cannot convert: not enough memory");
        return std::nullopt;
    }
}

// "frame 3" for index 2: frames are counted from 1 for a person.
std::string FrameWords(std::uint64_t index) { return "frame " + std::to_string(index + 1); }

// Frame `index` of a strip, its pixels as they stand in its record.
std::optional<CheckedBitmap> CheckStripFrameOrThrow(const std::string& path, std::uint64_t index, FrameResult& refusal,
                                                    const CheckContext& context) {
    CheckedBitmap bitmap;
    // ReadFrame calls this with the record's header, and the memory for the pixels is taken only
    // once the size fits. The lease is replaced inside bitmap, so the reference handed to
    // ReadFrame still names the same vector, now the leased one.
    const FrameRead read = ReadFrame(path, index, bitmap.decoded.pixels, [&](const FrameHeader& header) {
        bitmap.layout.width = header.width;
        bitmap.layout.height = header.height;
        if (!context.Fits(path, bitmap.Size(), refusal)) return false;
        bitmap.decoded = TakeFrameMemory(context.memory, header.imageSize);
        return true;
    });
    switch (read.outcome) {
        case FrameRead::Outcome::Read: return bitmap;
        // The callback turned the frame down, and Fits has already filled in the refusal.
        case FrameRead::Outcome::Declined: return std::nullopt;
        case FrameRead::Outcome::CannotRead:
            refusal = Refuse(path, FrameStatus::CannotOpen, FrameWords(index) + ": " + read.error);
            return std::nullopt;
        // Index 4 in a strip of 3 whole frames is refused as frame 5, with the 3 named as what the
        // strip holds.
        case FrameRead::Outcome::NoSuchFrame:
            refusal =
                Refuse(path, FrameStatus::CutShort,
                       FrameWords(index) + ": the strip holds " + std::to_string(read.wholeFrames) + " whole frames");
            return std::nullopt;
        case FrameRead::Outcome::NotLoadable:
            refusal = Refuse(path, FrameStatus::Unsupported,
                             FrameWords(index) + ": not a 24-bit frame of " +
                                 decoding::SizeText(read.header.width, read.header.height) + " pixels");
            return std::nullopt;
    }
    return std::nullopt;
}

// A source whose pixels were read before, from the file as it still is.
std::optional<CheckedBitmap> CheckKnownPixelsOrThrow(const FrameSource& source, FrameResult& refusal,
                                                     const CheckContext& context) {
    // CheckSource has tested that known and its frame are there; without that this line must not
    // be reached.
    const bmp::Frame& frame = *source.known->frame;
    CheckedBitmap bitmap;
    // No file is opened here: the result carries only the identity, the size and, further down, a
    // copy of the pixels.
    bitmap.identity = source.known->file;
    bitmap.layout.width = frame.width;
    bitmap.layout.height = frame.height;
    if (!context.Fits(source.path, bitmap.Size(), refusal)) return std::nullopt;
    if (context.pngHeaderOnly) return bitmap;
    bitmap.decoded = TakeFrameMemory(context.memory, frame.frame.size());
    // The known pixels belong to the source, which is only lent here, so they are copied into the
    // lease, not moved.
    bitmap.decoded.pixels.assign(frame.frame.begin(), frame.frame.end());
    return bitmap;
}

}  // namespace

FrameSize CheckedBitmap::Size() const { return FrameSizeOf(layout.width, layout.height); }

std::optional<CheckedBitmap> CheckSource(const FrameSource& source, FrameResult& refusal, const CheckContext& context) {
    // The file's identity is looked up only when there are pixels to reuse. If the file has
    // changed since, they are ignored and the source is read afresh.
    const bool known = source.known && source.known->frame && file::IdentityOf(source.path) == source.known->file;
    // CheckBitmap catches a lack of memory itself; the two other ways are covered by the handler
    // below.
    if (!known && !source.IsStripFrame()) return CheckBitmap(source.path, refusal, context);
    try {
        if (known) return CheckKnownPixelsOrThrow(source, refusal, context);
        return CheckStripFrameOrThrow(source.path, *source.stripFrame, refusal, context);
    } catch (const std::bad_alloc&) {
        const std::string frame = source.IsStripFrame() ? FrameWords(*source.stripFrame) + ": " : "";
        refusal = Refuse(source.path, FrameStatus::OutOfMemory, frame + "cannot convert: not enough memory");
        return std::nullopt;
    }
}

}  // namespace kinestrip
