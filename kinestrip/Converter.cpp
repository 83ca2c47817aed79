#include "kinestrip/Converter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "bmp/BitmapFile.h"
#include "file/NewFile.h"
#include "file/PosixFile.h"
#include "image/ImageFile.h"
#include "image/PngFile.h"
#include "kinestrip/ChunkQueue.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/OutputStrip.h"
#include "kinestrip/StopOnSignal.h"
#include "kinestrip/KinestripReader.h"
#include "kinestrip/WorkSharing.h"

namespace {

// Rows are streamed through a buffer of about this size: big enough that
// system calls cost nothing next to the copying, small enough to stay in cache.
constexpr std::size_t kStreamBytes = std::size_t{512} << 10;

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

FrameResult Refuse(const std::string& path, FrameStatus status, std::string reason) {
    return FrameResult{path, status, std::move(reason)};
}

// A bitmap's result when the output is at fault names the output.
std::string AboutOutput(const std::string& outputPath, const std::string& reason) {
    return "cannot write " + outputPath + ": " + reason;
}

// Memory for decoded frames. Frames decoded side by side stay within
// kDecodingBytes (a frame larger than that is decoded alone), and buffers
// given back are used again: a make of many small frames then faults its
// pages in once, not once for every frame, and memory does not grow with the
// number of frames.
class FrameMemory {
public:
    static constexpr std::uint64_t kDecodingBytes = std::uint64_t{32} << 20;

    // A frame's pixels, charged to the memory until it goes.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept
            : pixels(std::move(other.pixels)), m_memory(std::exchange(other.m_memory, nullptr)),
              m_charged(other.m_charged) {}
        Lease& operator=(Lease&& other) noexcept {
            if (this != &other) {
                GiveBack();
                pixels = std::move(other.pixels);
                m_memory = std::exchange(other.m_memory, nullptr);
                m_charged = other.m_charged;
            }
            return *this;
        }
        ~Lease() { GiveBack(); }

        std::vector<std::uint8_t> pixels;  // empty until decoded into

    private:
        friend class FrameMemory;
        void GiveBack() {
            if (m_memory) std::exchange(m_memory, nullptr)->GiveBack(std::move(pixels), m_charged);
        }

        FrameMemory* m_memory = nullptr;
        std::uint64_t m_charged = 0;
    };

    // Room for a frame of frameBytes, once the frames being decoded leave it;
    // its pixels start as a buffer given back, if there is one.
    Lease Take(std::uint64_t frameBytes) {
        std::unique_lock lock(m_mutex);
        m_roomMade.wait(lock, [&] { return m_charged == 0 || m_charged + frameBytes <= kDecodingBytes; });
        m_charged += frameBytes;
        Lease lease;
        lease.m_memory = this;
        lease.m_charged = frameBytes;
        if (!m_spares.empty()) {
            m_spareBytes -= m_spares.back().capacity();
            lease.pixels = std::move(m_spares.back());
            m_spares.pop_back();
        }
        return lease;
    }

private:
    void GiveBack(std::vector<std::uint8_t> pixels, std::uint64_t charged) {
        {
            std::lock_guard lock(m_mutex);
            m_charged -= charged;
            if (pixels.capacity() > 0 && m_spareBytes + pixels.capacity() <= kDecodingBytes) {
                m_spareBytes += pixels.capacity();
                pixels.clear();
                m_spares.push_back(std::move(pixels));
            }
        }
        m_roomMade.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_roomMade;
    std::uint64_t m_charged = 0;
    std::vector<std::vector<std::uint8_t>> m_spares;
    std::uint64_t m_spareBytes = 0;
};

// Room for a decoded frame: from the memory when there is one, else a buffer of its own.
FrameMemory::Lease TakeFrameMemory(FrameMemory* memory, std::uint64_t frameBytes) {
    return memory ? memory->Take(frameBytes) : FrameMemory::Lease{};
}

FrameSize FrameSizeOf(std::int32_t width, std::int32_t height) {
    return {width, height, MakeFrameHeader(width, height).imageSize};
}

// A picture whose headers were checked against the file, open for reading.
// A PNG file gives a layout of its size alone.
struct CheckedBitmap {
    PosixFile file;
    bmp::Layout layout;
    // Plain 24-bit bitmap rows are streamed from the file, not decoded.
    bool streamed = false;
    // Decoded pixels for every kind that is not streamed.
    FrameMemory::Lease decoded;

    FrameSize Size() const { return FrameSizeOf(layout.width, layout.height); }
};

// Where the records of the strips that frames come from start, by path, as
// far as the furthest frame wanted from each: frame k of a strip is then read
// without passing over the k records before it again, so a make of many
// frames of one strip passes over its records once, not once for each frame.
using StripRecordStarts = std::map<std::string, std::vector<std::uint64_t>, std::less<>>;

StripRecordStarts StripRecordStartsOf(std::span<const FrameSource> sources) {
    std::map<std::string, std::uint64_t, std::less<>> furthest;
    for (const FrameSource& source : sources) {
        if (!source.IsStripFrame()) continue;
        auto [entry, added] = furthest.try_emplace(source.path, *source.stripFrame);
        if (!added) entry->second = std::max(entry->second, *source.stripFrame);
    }
    // A strip that cannot be read gets none: its frames' own checks say why.
    StripRecordStarts starts;
    for (const auto& [path, last] : furthest) starts.emplace(path, RecordStartsOf(path, last + 1));
    return starts;
}

// What a check needs beside its source: the size the strip's frames have, if
// it is known (a picture of another size is refused before it is decoded),
// the memory to decode into (none: each frame gets its own) and where the
// records of the strips frames come from start, if that is known.
struct CheckContext {
    const std::optional<FrameSize>& stripSize;
    FrameMemory* memory = nullptr;
    const StripRecordStarts* recordStarts = nullptr;

    // Whether a frame of this size fits the strip; else the refusal says why.
    bool Fits(const std::string& path, FrameSize size, FrameResult& refusal) const {
        if (!stripSize) return true;
        auto mismatch = SizeRefusal(path, size, *stripSize);
        if (!mismatch) return true;
        refusal = std::move(*mismatch);
        return false;
    }
};

std::optional<CheckedBitmap> CheckBitmapOrThrow(const std::string& path, FrameResult& refusal,
                                                const CheckContext& context) {
    CheckedBitmap bitmap;
    int error = 0;
    std::int64_t size = -1;
    bitmap.file = PosixFile::OpenForReading(path, error, size);
    if (size < 0) {
        refusal = Refuse(path, FrameStatus::CannotOpen, "cannot open: " + ErrorText(error));
        return std::nullopt;
    }
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(std::uint64_t(size), bmp::kHeaderWindow));
    const std::int64_t got = bitmap.file.ReadAt(0, start, error);
    if (got < 0) {
        refusal = Refuse(path, FrameStatus::CannotOpen, "cannot read: " + ErrorText(error));
        return std::nullopt;
    }
    start.resize(std::size_t(got));
    decoding::Problem problem;
    if (image::KindOf(start) == image::Kind::Png) {
        // The header tells the frame's size; a damaged one is named by the decoding.
        decoding::Problem headerProblem;
        const auto header = image::ReadPngHeader(start, headerProblem);
        if (header && !context.Fits(path, FrameSizeOf(header->width, header->height), refusal)) return std::nullopt;
        bitmap.decoded = TakeFrameMemory(
            context.memory, header ? bmp::FrameRowBytes(header->width) * std::uint64_t(header->height) : 0);
        auto picture =
            image::ReadPngFrom(bitmap.file, std::uint64_t(size), problem, std::move(bitmap.decoded.pixels));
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
    if (!context.Fits(path, bitmap.Size(), refusal)) return std::nullopt;
    bitmap.streamed = bitmap.layout.isPlain24();
    if (!bitmap.streamed) {
        bitmap.decoded = TakeFrameMemory(
            context.memory, bmp::FrameRowBytes(bitmap.layout.width) * std::uint64_t(bitmap.layout.rows()));
        // Other kinds are small next to what they decode to: read them whole.
        std::vector<std::uint8_t> block(bitmap.layout.blockSize);
        const std::int64_t read = bitmap.file.ReadAt(bitmap.layout.pixelOffset, block, error);
        if (read < 0 || std::uint64_t(read) != block.size()) {
            refusal = Refuse(path, read < 0 ? FrameStatus::CannotOpen : FrameStatus::CutShort,
                             read < 0 ? "cannot read: " + ErrorText(error)
                                      : "cut short: the file shrank while it was read");
            return std::nullopt;
        }
        auto frame = bmp::DecodeFrame(bitmap.layout, block, problem);
        if (!frame) {
            refusal = Refuse(path, StatusOf(problem.kind), problem.reason);
            return std::nullopt;
        }
        bitmap.decoded.pixels = std::move(*frame);
    }
    return bitmap;
}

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
std::optional<CheckedBitmap> CheckStripFrameOrThrow(const std::string& path, std::uint64_t index,
                                                    FrameResult& refusal, const CheckContext& context) {
    KinestripReader reader;
    if (!reader.Open(path)) {
        refusal = Refuse(path, FrameStatus::CannotOpen, FrameWords(index) + ": " + reader.Error());
        return std::nullopt;
    }
    // From the nearest record start known: the file may have changed since
    // (a start past its end now is of no use), and the walk from there
    // says what it holds now.
    std::uint64_t at = 0;
    if (context.recordStarts) {
        const auto found = context.recordStarts->find(path);
        if (found != context.recordStarts->end() && !found->second.empty()) {
            const std::uint64_t nearest = std::min<std::uint64_t>(index, found->second.size() - 1);
            if (found->second[nearest] < reader.FileSize()) {
                at = nearest;
                reader.ResumeAt(found->second[nearest]);
            }
        }
    }
    FrameHeader header;
    for (;; ++at) {
        const KinestripReader::Step step = reader.NextHeader(header);
        if (step == KinestripReader::Step::Record && at == index) break;
        if (step == KinestripReader::Step::Record) {
            reader.SkipBlock();
            continue;
        }
        if (step == KinestripReader::Step::Failed) {
            refusal = Refuse(path, FrameStatus::CannotOpen, FrameWords(index) + ": " + reader.Error());
        } else {
            refusal = Refuse(path, FrameStatus::CutShort,
                             FrameWords(index) + ": the strip holds " + std::to_string(at) + " whole frames");
        }
        return std::nullopt;
    }
    if (!IsLoadableFrame(header)) {
        refusal = Refuse(path, FrameStatus::Unsupported,
                         FrameWords(index) + ": not a 24-bit frame of " + std::to_string(header.width) + " x " +
                             std::to_string(header.height) + " pixels");
        return std::nullopt;
    }
    CheckedBitmap bitmap;
    bitmap.layout.width = header.width;
    bitmap.layout.height = header.height;
    if (!context.Fits(path, bitmap.Size(), refusal)) return std::nullopt;
    bitmap.decoded = TakeFrameMemory(context.memory, header.imageSize);
    std::vector<std::uint8_t>& block = bitmap.decoded.pixels;
    block.resize(header.imageSize);
    if (!reader.ReadBlock(block)) {
        refusal = Refuse(path, FrameStatus::CannotOpen, FrameWords(index) + ": " + reader.Error());
        return std::nullopt;
    }
    return bitmap;
}

// Checks a picture file or a strip's frame, as the source names it.
std::optional<CheckedBitmap> CheckSource(const FrameSource& source, FrameResult& refusal,
                                         const CheckContext& context) {
    if (!source.IsStripFrame()) return CheckBitmap(source.path, refusal, context);
    try {
        return CheckStripFrameOrThrow(source.path, *source.stripFrame, refusal, context);
    } catch (const std::bad_alloc&) {
        refusal = Refuse(source.path, FrameStatus::OutOfMemory,
                         FrameWords(*source.stripFrame) + ": cannot convert: not enough memory");
        return std::nullopt;
    }
}

// Hands over a bitmap that failed while its record was being made.
void PublishRefusal(ChunkQueue& chunks, FrameResult refusal) {
    Chunk* chunk = chunks.Acquire();
    if (!chunk) return;
    chunk->refusal = std::move(refusal);
    chunk->endsRecord = true;
    chunks.Publish();
}

bool ProduceRecordOrThrow(CheckedBitmap& bitmap, const std::string& path, ChunkQueue& chunks) {
    const bmp::Layout& layout = bitmap.layout;
    const auto headerBytes = EncodeFrameHeader(MakeFrameHeader(layout.width, layout.height));

    if (!bitmap.streamed) {
        std::span<const std::uint8_t> rest = bitmap.decoded.pixels;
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
            PublishRefusal(chunks, got < 0 ? Refuse(path, FrameStatus::CannotOpen, "cannot read: " + ErrorText(error))
                                           : Refuse(path, FrameStatus::CutShort, "cut short: the file shrank while it was read"));
            return false;
        }
        bmp::SwapRedBlue24(pixels, layout.width, rowBytes);
        chunk->endsRecord = row + chunkRows == rows;
        chunks.Publish();
    }
    return true;
}

// Makes one record, header and pixel block, in chunks of about kStreamBytes.
// Returns false when the record could not be made (a refusal was handed
// over instead) or the taker stopped.
bool ProduceRecord(CheckedBitmap& bitmap, const std::string& path, ChunkQueue& chunks) {
    try {
        return ProduceRecordOrThrow(bitmap, path, chunks);
    } catch (const std::bad_alloc&) {
        // No memory for a chunk: the record under way is not whole.
        PublishRefusal(chunks, Refuse(path, FrameStatus::OutOfMemory, "cannot convert: not enough memory"));
        return false;
    }
}

// Writes a chunk's bytes through write, which returns errno or 0. False, with
// the reason in failure, when the chunk is a refusal or cannot be written:
// then the record is not whole.
template <typename Write>
bool TakeChunk(Chunk& chunk, const std::string& path, FrameResult& failure, Write write) {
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

// Appends a chunk to the output.
bool AppendChunk(OutputStrip& out, Chunk& chunk, const std::string& path, FrameResult& failure) {
    return TakeChunk(chunk, path, failure, [&](std::span<const std::uint8_t> bytes) { return out.Write(bytes); });
}

// The same into the new strip that is to replace the output.
bool WriteChunk(int descriptor, Chunk& chunk, const std::string& path, FrameResult& failure) {
    return TakeChunk(chunk, path, failure, [&](std::span<const std::uint8_t> bytes) {
        const int error = WriteAll(descriptor, bytes);
        return error == 0 && StopOnSignal::Requested() != 0 ? OutputStrip::kStopped : error;
    });
}

}  // namespace

std::optional<FrameResult> SizeRefusal(const std::string& path, FrameSize size, FrameSize stripSize) {
    if (size == stripSize) return std::nullopt;
    if (size.width != stripSize.width || size.height != stripSize.height) {
        return Refuse(path, FrameStatus::SizeMismatch,
                      "size " + Describe(size) + " differs from the strip's frames, " + Describe(stripSize));
    }
    // A strip from another writer (a 0 block size, other bits per pixel):
    // a player would stop at the first frame of ours.
    return Refuse(path, FrameStatus::SizeMismatch,
                  "the strip's frames of " + Describe(size) + " hold " + std::to_string(stripSize.imageSize) +
                      " bytes each, a 24-bit frame holds " + std::to_string(size.imageSize));
}

std::vector<FrameResult> AppendBitmapFrameList(const std::string& outputPath,
                                               std::span<const std::string> bitmapPaths) {
    std::vector<FrameResult> results;
    if (bitmapPaths.empty()) return results;
    OutputStrip out(outputPath);
    FrameStatus outputStatus = FrameStatus::Written;
    std::string outputReason;
    const bool outputUsable = out.Inspect(outputStatus, outputReason);
    // Each record is written as it is made: the next bitmap is checked
    // against the size of the frames that made it into the file.
    std::optional<std::uint64_t> lengthBeforeCall;  // once the output is open for writing
    FrameResult record;
    DirectChunks chunks([&](Chunk& chunk) { return AppendChunk(out, chunk, record.path, record); });

    for (const std::string& path : bitmapPaths) {
        if (!outputUsable) {
            results.push_back(Refuse(path, outputStatus, AboutOutput(outputPath, outputReason)));
            continue;
        }
        FrameResult refusal;
        const std::optional<FrameSize> stripSize = out.FrameSizeOfStrip();
        auto bitmap = CheckSource(FrameSource{path, std::nullopt}, refusal, CheckContext{stripSize});
        if (!bitmap) {
            results.push_back(std::move(refusal));
            continue;
        }
        if (int error = out.CutBackError()) {
            results.push_back(Refuse(path, FrameStatus::CannotWrite,
                                     AboutOutput(outputPath, "it ends in part of a record that could not be cut off (" +
                                                                 ErrorText(error) + "); nothing more is appended")));
            continue;
        }
        if (int error = out.Open()) {
            results.push_back(
                Refuse(path, FrameStatus::CannotWrite, AboutOutput(outputPath, OutputErrorText(error))));
            continue;
        }
        const std::uint64_t recordStart = out.Length();
        if (!lengthBeforeCall) lengthBeforeCall = recordStart;
        record = FrameResult{path, FrameStatus::Written, {}};
        chunks.Restart();
        ProduceRecord(*bitmap, path, chunks);
        if (!record.Written()) {
            if (int error = out.CutBack(recordStart)) {
                record.status = FrameStatus::CannotWrite;
                record.reason += "; cutting it back to " + std::to_string(recordStart) +
                                 " bytes failed too, so it ends in part of a record: " + ErrorText(error);
            }
        }
        if (record.status == FrameStatus::CannotWrite) record.reason = AboutOutput(outputPath, record.reason);
        if (record.Written()) out.AdoptFrameSize(bitmap->Size());
        results.push_back(std::move(record));
    }
    if (lengthBeforeCall && StopOnSignal::Requested() != 0) {
        // The process ends as the signal says: the strip goes back to what it
        // held before this call, and no record of it counts as written.
        const int error = out.CutBack(*lengthBeforeCall);
        for (FrameResult& result : results) {
            if (!result.Written()) continue;
            result.status = FrameStatus::CannotWrite;
            result.reason = AboutOutput(outputPath, OutputErrorText(OutputStrip::kStopped) +
                                                        (error ? "; cutting it back failed: " + ErrorText(error) : ""));
        }
    }
    if (int error = out.Finish()) {
        // The system lost a write it had accepted: no record of this call can be trusted.
        for (FrameResult& result : results) {
            if (!result.Written()) continue;
            result.status = FrameStatus::CannotWrite;
            result.reason = AboutOutput(outputPath, ErrorText(error));
        }
    }
    return results;
}

namespace {

// How many threads decode ahead of a make's writing: the processors left
// beside the writer and the thread that hands it records, a few at most.
std::size_t DecodersAhead() {
    constexpr std::size_t kMostDecoders = 4;
    const std::size_t processors = UsableProcessors();
    return processors > 2 ? std::min(kMostDecoders, processors - 2) : 0;
}

// Checks and decodes a make's frames again, on helper threads ahead of the
// threads that make records of them: a few frames wait decoded, at most as
// many as fit FrameMemory::kDecodingBytes (one, if a frame is larger).
// Frames are claimed in list order, by any thread; without helpers each frame
// is checked when it is taken.
class FramesAhead {
public:
    // keptOpen holds, by list index, pictures still open from their first
    // check; they are handed out as they are, not checked again.
    FramesAhead(std::span<const FrameSource> sources, const CheckContext& context, std::size_t helpers,
                std::span<std::optional<CheckedBitmap>> keptOpen)
        : m_sources(sources), m_context(context), m_slots(SlotsFor(context.stripSize, helpers)),
          m_keptOpen(keptOpen) {
        for (std::size_t i = 0; i < m_slots.size(); ++i) m_slots[i].next = i;
        for (std::size_t h = 0; h < helpers; ++h) {
            try {
                m_helpers.emplace_back([this] { Decode(); });
            } catch (const std::system_error&) {
                break;  // fewer helpers, or none: Take checks the frames itself
            }
        }
    }

    ~FramesAhead() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        for (std::thread& helper : m_helpers) helper.join();
    }

    // The index of the next frame in list order, now the caller's to take;
    // nullopt once every frame was claimed or claims ended.
    std::optional<std::size_t> Claim() {
        std::lock_guard lock(m_claimMutex);
        if (m_claimsEnded || m_claimedForRecords == m_sources.size()) return std::nullopt;
        return m_claimedForRecords++;
    }

    // No frame is claimed after this: a record failed.
    void EndClaims() {
        std::lock_guard lock(m_claimMutex);
        m_claimsEnded = true;
    }

    // Whether taking a frame can wait for a helper.
    bool HasHelpers() const { return !m_helpers.empty(); }

    // Frame `index`, claimed by the caller, checked; or nullopt with the
    // refusal. A frame decoded for a caller that must never wait for another
    // thread (ownBuffer) is decoded into a buffer of its own, not into the
    // shared memory.
    std::optional<CheckedBitmap> Take(std::size_t index, FrameResult& refusal, bool ownBuffer = false) {
        if (m_helpers.empty()) {
            const CheckContext ownMemory{m_context.stripSize, nullptr, m_context.recordStarts};
            return Check(index, refusal, ownBuffer ? ownMemory : m_context);
        }
        std::unique_lock lock(m_mutex);
        Slot& slot = m_slots[index % m_slots.size()];
        m_changed.wait(lock, [&] { return slot.ready && slot.next == index; });
        std::optional<CheckedBitmap> bitmap = std::move(slot.bitmap);
        refusal = std::move(slot.refusal);
        slot.bitmap.reset();
        slot.ready = false;
        slot.next = index + m_slots.size();
        lock.unlock();
        m_changed.notify_all();
        return bitmap;
    }

private:
    struct Slot {
        std::optional<CheckedBitmap> bitmap;
        FrameResult refusal;
        std::size_t next = 0;  // the frame the slot holds or is free for
        bool ready = false;
    };

    static std::size_t SlotsFor(const std::optional<FrameSize>& stripSize, std::size_t helpers) {
        const std::uint64_t frameBytes = stripSize ? std::max<std::uint64_t>(stripSize->imageSize, 1) : 1;
        return std::size_t(std::clamp<std::uint64_t>(FrameMemory::kDecodingBytes / frameBytes, 1, 4 * helpers + 1));
    }

    // Frame `index`, kept open since its first check or checked now; only
    // the one thread that claimed the frame calls this.
    std::optional<CheckedBitmap> Check(std::size_t index, FrameResult& refusal, const CheckContext& context) {
        if (index < m_keptOpen.size() && m_keptOpen[index]) return std::exchange(m_keptOpen[index], std::nullopt);
        return CheckSource(m_sources[index], refusal, context);
    }

    // A helper: claims the next frame to decode, waits for its slot to be
    // free (taken by the thread that claimed the frame before), checks it.
    void Decode() {
        std::unique_lock lock(m_mutex);
        while (!m_stopped && m_decodeClaimed < m_sources.size()) {
            const std::size_t index = m_decodeClaimed++;
            Slot& slot = m_slots[index % m_slots.size()];
            m_changed.wait(lock, [&] { return m_stopped || (!slot.ready && slot.next == index); });
            if (m_stopped) return;
            lock.unlock();
            FrameResult refusal;
            std::optional<CheckedBitmap> bitmap = Check(index, refusal, m_context);
            lock.lock();
            slot.bitmap = std::move(bitmap);
            slot.refusal = std::move(refusal);
            slot.ready = true;
            m_changed.notify_all();
        }
    }

    std::span<const FrameSource> m_sources;
    CheckContext m_context;
    std::vector<Slot> m_slots;
    std::span<std::optional<CheckedBitmap>> m_keptOpen;
    std::mutex m_claimMutex;
    std::size_t m_claimedForRecords = 0;  // under m_claimMutex
    bool m_claimsEnded = false;           // under m_claimMutex
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_decodeClaimed = 0;  // frames a helper has taken on
    bool m_stopped = false;
    std::vector<std::thread> m_helpers;
};

// How many of a make's plain bitmaps stay open from their check to their
// writing: opening and checking each again costs about as much as converting
// a small frame. Half the descriptors the process may have are left to
// everything else.
std::size_t PicturesKeptOpen(std::size_t count) {
    constexpr rlim_t kMostKeptOpen = 4096;
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return std::size_t(std::min<rlim_t>({rlim_t(count), limit.rlim_cur / 2, kMostKeptOpen}));
}

// Grows the descriptor table at once to hold `more` descriptors beside those
// open now. The table grows by doubling, and where the process has threads
// (the checks run on several) each growth waits for the system to see that
// no thread still reads the old table, a few milliseconds: one growth now,
// while there may be no other thread, instead of several later.
void MakeRoomForDescriptors(std::size_t more) {
    const int probe = ::open("/", O_PATH | O_CLOEXEC);
    if (probe < 0) return;
    const int far = ::fcntl(probe, F_DUPFD_CLOEXEC, probe + int(more));
    if (far >= 0) ::close(far);
    ::close(probe);
}

// The mode a replacing strip gets: the old one's, or a new file's.
mode_t ModeForReplacement(const std::string& path) {
    struct stat old{};
    return ::stat(path.c_str(), &old) == 0 ? mode_t(old.st_mode & 07777) : mode_t(0666);
}

}  // namespace

StripReport MakeKinestrip(const std::string& outputPath, std::span<const std::string> bitmapPaths,
                          const ConvertProgress& progress) {
    std::vector<FrameSource> sources;
    sources.reserve(bitmapPaths.size());
    for (const std::string& path : bitmapPaths) sources.push_back(FrameSource{path, std::nullopt});
    return MakeKinestripFrom(outputPath, sources, ExistingStrip::Append, progress);
}

StripReport MakeKinestripFrom(const std::string& outputPath, std::span<const FrameSource> sources,
                              ExistingStrip existing, const ConvertProgress& progress) {
    StripReport report;
    if (sources.empty()) return report;
    OutputStrip out(outputPath);
    if (!out.Inspect(report.outputStatus, report.outputReason)) return report;
    const bool replacing = existing == ExistingStrip::Replace;

    // Every bitmap is checked first, so that a refusal writes nothing at all.
    // Checks run side by side (a check waits on the system, or decodes);
    // their verdicts are taken in list order. Plain bitmaps stay open for
    // their writing (see PicturesKeptOpen); nothing decoded is kept beside
    // the verdicts, so memory does not grow with the list.
    const std::size_t count = sources.size();
    std::vector<std::optional<FrameResult>> bitmapRefusals(count);
    std::vector<FrameSize> sizes(count);
    std::atomic<bool> anyDecoded{false};
    FrameMemory memory;
    const std::optional<FrameSize> unknownSize;
    std::mutex progressMutex;
    std::size_t checked = 0;  // under progressMutex
    std::atomic<bool> cancelled{false};
    std::vector<std::optional<CheckedBitmap>> keptOpen(PicturesKeptOpen(count));
    const StripRecordStarts recordStarts = StripRecordStartsOf(sources);
    if (!keptOpen.empty()) MakeRoomForDescriptors(keptOpen.size());
    ShareWork(count, [&](std::size_t i) {
        if (cancelled.load(std::memory_order_relaxed)) return;
        FrameResult refusal;
        if (auto bitmap = CheckSource(sources[i], refusal, CheckContext{unknownSize, &memory, &recordStarts})) {
            sizes[i] = bitmap->Size();
            if (!bitmap->streamed) {
                // A strip's frame is read as it stands, with nothing to decode.
                if (!sources[i].IsStripFrame()) anyDecoded.store(true, std::memory_order_relaxed);
            } else if (i < keptOpen.size()) {
                keptOpen[i] = std::move(bitmap);
            }
        } else {
            bitmapRefusals[i] = std::move(refusal);
        }
        if (!progress) return;
        std::lock_guard lock(progressMutex);
        if (!cancelled && !progress(MakeStage::Checking, ++checked, count, 0)) cancelled = true;
    });
    if (cancelled) {
        report.outputStatus = FrameStatus::Cancelled;
        report.outputReason = "cancelled";
        return report;
    }
    // A replacing strip holds these frames alone: the old ones set no size.
    std::optional<FrameSize> stripSize = replacing ? std::nullopt : out.FrameSizeOfStrip();
    for (std::size_t i = 0; i < count; ++i) {
        if (bitmapRefusals[i]) {
            report.refused.push_back(std::move(*bitmapRefusals[i]));
        } else if (!stripSize) {
            stripSize = sizes[i];
        } else if (auto mismatch = SizeRefusal(sources[i].path, sizes[i], *stripSize)) {
            report.refused.push_back(std::move(*mismatch));
        }
    }
    if (!report.refused.empty()) return report;

    if (!replacing && !StartMake(out, report)) return report;
    // The bitmaps are read and converted on a second thread while this one
    // writes the records before them, and on this one too while it would
    // wait. A bitmap kept open since its check is read as it was checked (one
    // that shrank since is refused); any other is checked again as it is
    // read, through the descriptor its pixels come from: it may have changed
    // since. Frames to decode are decoded again, ahead, on helpers.
    std::optional<FramesAhead> frames;
    auto makeRecord = [&](ChunkQueue& chunks, bool ownBuffer) -> std::optional<std::size_t> {
        const std::optional<std::size_t> index = frames->Claim();
        if (!index) return std::nullopt;
        FrameResult refusal;
        std::optional<CheckedBitmap> bitmap = frames->Take(*index, refusal, ownBuffer);
        const bool whole = bitmap ? ProduceRecord(*bitmap, sources[*index].path, chunks)
                                  : (PublishRefusal(chunks, std::move(refusal)), false);
        if (!whole) frames->EndClaims();
        return index;
    };
    const MakeNextRecord makeNext = [&](ChunkQueue& chunks) { return makeRecord(chunks, false); };
    const MakeNextRecord makeAhead = [&](ChunkQueue& chunks) { return makeRecord(chunks, true); };
    // The writer holds a record it made ahead: only one that fits what it
    // may hold, and only where making it never waits for a decoding helper.
    const bool mayMakeAhead =
        kFrameHeaderBytes + std::uint64_t(stripSize->imageSize) <= RecordsAhead::kMostBytesHeld;
    auto makeEveryRecord = [&](const auto& take) {
        frames.emplace(sources, CheckContext{stripSize, &memory, &recordStarts}, anyDecoded ? DecodersAhead() : 0,
                       keptOpen);
        ProduceAndTake(makeNext, mayMakeAhead && !frames->HasHelpers() ? makeAhead : MakeNextRecord{}, take);
        frames.reset();
    };
    std::optional<FrameResult> failure;
    int replacement = -1;  // the new strip's descriptor while a replacement is written
    std::uint64_t bytesWritten = 0;
    auto take = [&](Chunk& chunk) {
        const std::string& path = sources[report.framesWritten].path;
        FrameResult why;
        const bool written =
            replacement < 0 ? AppendChunk(out, chunk, path, why) : WriteChunk(replacement, chunk, path, why);
        if (!written) {
            failure = std::move(why);
            return false;
        }
        bytesWritten += chunk.Output().size();
        if (chunk.endsRecord) {
            ++report.framesWritten;
            if (progress && !progress(MakeStage::Writing, report.framesWritten, count, bytesWritten)) {
                failure = Refuse(path, FrameStatus::Cancelled, "cancelled");
                return false;
            }
        }
        return true;
    };
    auto reportFailure = [&] {
        if (failure->status == FrameStatus::CannotWrite || failure->status == FrameStatus::Cancelled) {
            report.outputStatus = failure->status;
            report.outputReason = failure->reason;
        } else {
            report.refused.push_back(std::move(*failure));
        }
    };

    if (replacing) {
        // Written whole beside the old strip, then renamed over it. The old
        // strip stays locked meanwhile, so no other make appends to it.
        const int error = WriteNewFile(outputPath, ModeForReplacement(outputPath), ExistingFile::Replace,
                                       [&](int descriptor) {
                                           replacement = descriptor;
                                           report.framesWritten = 0;
                                           bytesWritten = 0;
                                           failure.reset();
                                           makeEveryRecord(take);
                                           replacement = -1;
                                           if (!failure && StopOnSignal::Requested() != 0)
                                               failure = Refuse(sources.back().path, FrameStatus::CannotWrite,
                                                                OutputErrorText(OutputStrip::kStopped));
                                           return failure ? ECANCELED : 0;
                                       });
        if (error != 0 && !failure)
            failure = Refuse(sources.back().path, FrameStatus::CannotWrite, OutputErrorText(error));
        if (failure) {
            reportFailure();
            report.framesWritten = 0;
        }
        return report;
    }

    makeEveryRecord(take);
    if (!failure && StopOnSignal::Requested() != 0) {
        // Asked to stop after the last write: the process ends as the signal
        // says, so the strip goes back to what it held, as for any stop.
        failure = Refuse(sources.back().path, FrameStatus::CannotWrite, OutputErrorText(OutputStrip::kStopped));
    }
    if (failure) reportFailure();
    EndMake(out, report, failure.has_value());
    return report;
}

bool StartMake(OutputStrip& out, StripReport& report) {
    if (int error = out.Open()) {
        report.outputStatus = FrameStatus::CannotWrite;
        report.outputReason = OutputErrorText(error);
        return false;
    }
    report.lengthBefore = out.Length();
    return true;
}

void EndMake(OutputStrip& out, StripReport& report, bool failed) {
    if (failed) {
        if (int error = out.CutBack(report.lengthBefore)) {
            report.outputStatus = FrameStatus::CannotWrite;
            if (!report.outputReason.empty()) report.outputReason += "; ";
            report.outputReason += "cutting it back to " + std::to_string(report.lengthBefore) +
                                   " bytes failed, so it ends in part of a record: " + ErrorText(error);
        }
        report.framesWritten = 0;
        return;
    }
    if (int error = out.Finish()) {
        // The frames are in the file as far as this process can tell, but the
        // system lost a write it had accepted: say so, not "nothing written".
        report.outputStatus = FrameStatus::CannotWrite;
        report.outputReason = "closing it failed, so the frames just written may be lost: " + ErrorText(error);
    }
}
