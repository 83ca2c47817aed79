#include "kinestrip/StripDamage.h"

#include <algorithm>
#include <iterator>

namespace kinestrip {

namespace {

// Whether a strip can begin with this header: one frame of a showable size
// in one of the bit depths of a bitmap, with the fields every record fixes.
// Anything else (zeros, text) is a foreign file, however its bytes happen to
// chain into "records".
bool CanStartAStrip(const FrameHeader& header) {
    constexpr std::uint32_t kBitDepths[] = {1, 4, 8, 16, 24, 32};
    return header.reserved1 == 1 && header.reserved2 == 1 && HasShowableSize(header) &&
           std::find(std::begin(kBitDepths), std::end(kBitDepths), header.bitCount) != std::end(kBitDepths);
}

}  // namespace

StripDamage DamageOf(const StripIndex& index) {
    StripDamage damage;
    damage.wholeFrames = std::size_t(index.frames);
    damage.wholeLength = index.wholeLength;
    damage.fileSize = index.fileSize;
    damage.error = index.error;
    if (!index.Readable()) return damage;
    if (index.first && !CanStartAStrip(index.first->header)) {
        // Its "records" are none of a strip's.
        damage.kind = StripDamage::Kind::NotAStrip;
        damage.wholeFrames = 0;
        damage.wholeLength = 0;
        return damage;
    }
    switch (index.ending) {
        case StripIndex::Ending::Whole: damage.kind = StripDamage::Kind::Whole; break;
        case StripIndex::Ending::PartialRecord: damage.kind = StripDamage::Kind::PartialRecord; break;
        case StripIndex::Ending::ForeignBytes: damage.kind = StripDamage::Kind::NotAStrip; break;
    }
    return damage;
}

std::string RepairAdvice(const std::string& path, const StripDamage& damage) {
    return "it ends in part of a record (" + std::to_string(damage.PartialBytes()) + " bytes after its " +
           std::to_string(damage.wholeFrames) + (damage.wholeFrames == 1 ? " whole frame" : " whole frames") +
           "), as a make that was stopped leaves it, and was left untouched; \"kinestrip repair " + path +
           "\" cuts the part off and keeps the whole frames";
}

}  // namespace kinestrip
