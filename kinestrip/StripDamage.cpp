#include "kinestrip/StripDamage.h"

namespace kinestrip {

StripDamage DamageOf(const StripIndex& index) {
    StripDamage damage;
    damage.wholeFrames = std::size_t(index.frames);
    damage.wholeLength = index.wholeLength;
    damage.fileSize = index.fileSize;
    damage.error = index.error;
    if (!index.Readable()) return damage;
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
