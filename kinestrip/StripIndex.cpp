#include "kinestrip/StripIndex.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bmp/BitmapFile.h"
#include "kinestrip/KinestripReader.h"

namespace kinestrip {

namespace {

// The pixel block a 24-bit frame of this header needs, or 0 when the header
// is not one the converter writes.
std::uint64_t BlockOf24BitFrame(const FrameHeader& header) {
    if (header.bitCount != 24 || header.reserved1 != 1 || header.reserved2 != 1 || header.width <= 0 ||
        header.height == 0)
        return 0;
    return bmp::FrameRowBytes(header.width) * FrameRows(header);
}

// What the bytes after the whole records are. They start a record only when
// they agree with the strip's first header (or, with no whole record before
// them, when they hold a whole header of a 24-bit frame): a file that merely
// ends in something else is not taken for a strip.
void ExamineEnding(const file::PosixFile& file, StripIndex& index) {
    std::array<std::uint8_t, kFrameHeaderBytes> bytes{};
    const std::size_t present =
        std::size_t(std::min<std::uint64_t>(kFrameHeaderBytes, index.fileSize - index.wholeLength));
    int error = 0;
    const std::int64_t got = file.ReadAt(index.wholeLength, std::span(bytes.data(), present), error);
    if (got < 0 || std::size_t(got) != present) {
        index.error = got < 0 ? "cannot read: " + file::ErrorText(error) : "it shrank while it was read";
        return;
    }
    bool startsARecord = false;
    if (index.first) {
        const auto first = EncodeFrameHeader(index.first->header);
        startsARecord = std::memcmp(bytes.data(), first.data(), present) == 0;
    } else {
        const FrameHeader header = DecodeFrameHeader(bytes);
        startsARecord = present == kFrameHeaderBytes && BlockOf24BitFrame(header) == header.imageSize;
    }
    index.ending = startsARecord ? StripIndex::Ending::PartialRecord : StripIndex::Ending::ForeignBytes;
}

}  // namespace

std::uint64_t StripIndex::PlayableFrames() const {
    std::uint64_t playable = frames;
    if (otherSize) playable = std::min(playable, otherSize->index);
    if (unloadable) playable = std::min(playable, unloadable->index);
    return playable;
}

StripIndex IndexStrip(const file::PosixFile& file, const IndexRequest& request, const WalkGoingOn& goingOn) {
    StripIndex index;
    KinestripReader reader;
    if (!reader.Borrow(file)) {
        index.error = reader.Error();
        return index;
    }
    index.fileSize = reader.FileSize();
    FrameHeader header;
    for (;;) {
        switch (reader.NextHeader(header)) {
            case KinestripReader::Step::Record: {
                const IndexedFrame frame{index.frames++, header};
                if (!index.first) index.first = frame;
                if (!index.otherSize && !SameFrameSize(header, index.first->header)) index.otherSize = frame;
                if (!index.unloadable && !IsLoadableFrame(header)) index.unloadable = frame;
                if (index.starts.size() < request.startsKept) index.starts.push_back(reader.RecordOffset());
                index.wholeLength = reader.RecordOffset() + kFrameHeaderBytes + header.imageSize;
                if (request.each) request.each(header, reader.RecordOffset());
                if (goingOn && index.frames % kRecordsBetweenCalls == 0 && !goingOn(index.frames)) {
                    index.error = "stopped";
                    index.stopped = true;
                    return index;
                }
                continue;
            }
            case KinestripReader::Step::End: return index;
            case KinestripReader::Step::CutShort: ExamineEnding(file, index); return index;
            case KinestripReader::Step::Failed: index.error = reader.Error(); return index;
        }
    }
}

StripIndex IndexStrip(const std::string& path, const IndexRequest& request) {
    int error = 0;
    const file::PosixFile file = file::PosixFile::OpenForReading(path, error);
    if (!file.IsOpen()) {
        StripIndex index;
        index.error = "cannot open: " + file::ErrorText(error);
        return index;
    }
    return IndexStrip(file, request);
}

}  // namespace kinestrip
