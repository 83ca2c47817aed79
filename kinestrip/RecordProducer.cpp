#include "kinestrip/RecordProducer.h"

#include <algorithm>
#include <new>
#include <span>

#include "file/PosixFile.h"
#include "file/StopOnSignal.h"
#include "kinestrip/FrameHeader.h"

namespace kinestrip {

namespace {

// Rows are streamed through a buffer of about this size: big enough that
// system calls cost nothing next to the copying, small enough to stay in cache.
constexpr std::size_t kStreamBytes = std::size_t{512} << 10;

bool ProduceRecordOrThrow(CheckedBitmap& bitmap, std::string_view path, ChunkQueue& chunks) {
    const bmp::Layout& layout = bitmap.layout;
    const auto headerBytes = EncodeFrameHeader(MakeFrameHeader(layout.width, layout.height));

    if (!bitmap.streamed) {
        std::span<const std::uint8_t> rest = bitmap.Decoded().frame;
        for (bool first = true; first || !rest.empty(); first = false) {
            Chunk* chunk = chunks.Acquire();
            if (!chunk) return false;
            if (first) chunk->bytes.assign(headerBytes.begin(), headerBytes.end());
            const std::size_t piece = std::min(rest.size(), kStreamBytes);
            chunk->bytes.insert(chunk->bytes.end(), rest.begin(), rest.begin() + std::ptrdiff_t(piece));
            rest = rest.subspan(piece);
            chunk->endsRecord = rest.empty();
            chunks.Publish();
        }
        return true;
    }

    // Plain 24-bit rows are the record's rows once red and blue change
    // places: stream them, the header in front of the first.
    const std::uint64_t rowBytes = layout.sourceRowBytes;
    const std::uint64_t rowsPerChunk = std::max<std::uint64_t>(1, kStreamBytes / rowBytes);
    const std::uint64_t rows = std::uint64_t(layout.rows());
    for (std::uint64_t row = 0; row < rows; row += rowsPerChunk) {
        Chunk* chunk = chunks.Acquire();
        if (!chunk) return false;
        const std::size_t headerInFront = row == 0 ? kFrameHeaderBytes : 0;
        const std::uint64_t chunkRows = std::min(rowsPerChunk, rows - row);
        const std::uint64_t source = layout.pixelOffset + row * rowBytes;
        // Some processors (AMD Zen 3) copy a file into memory three times
        // slower where the memory lies 1 to 31 bytes past the file's bytes
        // in a line of 64: the pixels land in line with the file instead.
        constexpr std::size_t kLine = 64;
        chunk->bytes.reserve(kLine + headerInFront + chunkRows * rowBytes);
        const auto landing = reinterpret_cast<std::uintptr_t>(chunk->bytes.data()) + headerInFront;
        chunk->front = std::size_t(source - landing) % kLine;
        chunk->bytes.resize(chunk->front + headerInFront + chunkRows * rowBytes);
        std::span<std::uint8_t> record = std::span(chunk->bytes).subspan(chunk->front);
        std::copy(headerBytes.begin(), headerBytes.begin() + std::ptrdiff_t(headerInFront), record.begin());
        std::span<std::uint8_t> pixels = record.subspan(headerInFront);
        int error = 0;
        const std::int64_t got = bitmap.file.ReadAt(source, pixels, error);
        if (got < 0 || std::uint64_t(got) != pixels.size()) {
            PublishRefusal(
                chunks, got < 0 ? Refuse(path, FrameStatus::CannotOpen, "cannot read: " + file::ErrorText(error))
                                : Refuse(path, FrameStatus::CutShort, "cut short: the file shrank while it was read"));
            return false;
        }
        bmp::SwapRedBlue24(pixels, layout.width, rowBytes);
        chunk->endsRecord = row + chunkRows == rows;
        chunks.Publish();
    }
    return true;
}

// Writes a chunk's bytes through write, which returns errno or 0. False, with
// the reason in failure, when the chunk is a refusal or cannot be written:
// then the record is not whole.
template <typename Write>
bool TakeChunkWith(Chunk& chunk, std::string_view path, FrameResult& failure, Write write) {
    if (chunk.refusal) {
        failure = std::move(*chunk.refusal);
        return false;
    }
    if (int error = write(chunk.Output())) {
        failure = Refuse(path, FrameStatus::CannotWrite, OutputErrorText(error));
        return false;
    }
    return true;
}

}  // namespace

void PublishRefusal(ChunkQueue& chunks, FrameResult refusal) {
    Chunk* chunk = chunks.Acquire();
    if (!chunk) return;
    chunk->refusal = std::move(refusal);
    chunk->endsRecord = true;
    chunks.Publish();
}

bool ProduceRecord(CheckedBitmap& bitmap, std::string_view path, ChunkQueue& chunks) {
    try {
        return ProduceRecordOrThrow(bitmap, path, chunks);
    } catch (const std::bad_alloc&) {
        // No memory for a chunk: the record under way is not whole.
        PublishRefusal(chunks, Refuse(path, FrameStatus::OutOfMemory, "cannot convert: not enough memory"));
        return false;
    }
}

bool AppendChunk(OutputStrip& out, Chunk& chunk, std::string_view path, FrameResult& failure) {
    return TakeChunkWith(chunk, path, failure, [&](std::span<const std::uint8_t> bytes) { return out.Write(bytes); });
}

bool WriteChunk(int descriptor, Chunk& chunk, std::string_view path, FrameResult& failure) {
    return TakeChunkWith(chunk, path, failure, [&](std::span<const std::uint8_t> bytes) {
        const int error = file::WriteAll(descriptor, bytes);
        return error == 0 && file::StopOnSignal::Requested() != 0 ? OutputStrip::kStopped : error;
    });
}

}  // namespace kinestrip
