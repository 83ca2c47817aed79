#include "kinestrip/StripDamage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"

namespace kinestrip {

namespace {

using HeaderBytes = std::array<std::uint8_t, kFrameHeaderBytes>;

// The pixel block a 24-bit frame of this header needs, or 0 when the header
// is not one the converter writes.
std::uint64_t BlockOf24BitFrame(const FrameHeader& header) {
    if (header.bitCount != 24 || header.reserved1 != 1 || header.reserved2 != 1 || header.width <= 0 ||
        header.height == 0)
        return 0;
    return bmp::FrameRowBytes(header.width) * FrameRows(header);
}

}  // namespace

StripDamage ExamineStrip(const file::PosixFile& file, const std::function<bool(std::uint64_t recordsRead)>& goingOn) {
    StripDamage damage;
    int error = 0;
    const std::int64_t size = file.Size(error);
    if (size < 0) {
        damage.error = "cannot read: " + file::ErrorText(error);
        return damage;
    }
    damage.fileSize = std::uint64_t(size);

    HeaderBytes first{};
    HeaderBytes bytes{};
    std::uint64_t at = 0;
    while (at < damage.fileSize) {
        const std::size_t present = std::size_t(std::min<std::uint64_t>(kFrameHeaderBytes, damage.fileSize - at));
        bytes.fill(0);
        const std::int64_t got = file.ReadAt(at, std::span(bytes.data(), present), error);
        if (got < 0 || std::size_t(got) != present) {
            damage.error = got < 0 ? "cannot read: " + file::ErrorText(error) : "it shrank while it was read";
            return damage;
        }
        const FrameHeader header = DecodeFrameHeader(bytes);
        const std::uint64_t rest = damage.fileSize - at;
        const bool wholeHeader = present == kFrameHeaderBytes;
        if (wholeHeader && rest - kFrameHeaderBytes >= header.imageSize) {
            if (damage.wholeFrames == 0) first = bytes;
            ++damage.wholeFrames;
            at += kFrameHeaderBytes + header.imageSize;
            damage.wholeLength = at;
            if (goingOn && damage.wholeFrames % kRecordsBetweenCalls == 0 && !goingOn(damage.wholeFrames)) {
                damage.error = "stopped";
                damage.stopped = true;
                return damage;
            }
            continue;
        }
        // The file ends inside this record: is it the start of one like the others?
        const bool likeTheFirst =
            damage.wholeFrames > 0 && std::memcmp(bytes.data(), first.data(), present) == 0;
        const bool soundOnItsOwn =
            damage.wholeFrames == 0 && wholeHeader && BlockOf24BitFrame(header) == header.imageSize;
        damage.kind = likeTheFirst || soundOnItsOwn ? StripDamage::Kind::PartialRecord : StripDamage::Kind::NotAStrip;
        return damage;
    }
    damage.kind = StripDamage::Kind::Whole;
    return damage;
}

std::string RepairAdvice(const std::string& path, const StripDamage& damage) {
    return "it ends in part of a record (" + std::to_string(damage.PartialBytes()) + " bytes after its " +
           std::to_string(damage.wholeFrames) + (damage.wholeFrames == 1 ? " whole frame" : " whole frames") +
           "), as a make that was stopped leaves it, and was left untouched; \"kinestrip repair " + path +
           "\" cuts the part off and keeps the whole frames";
}

}  // namespace kinestrip
