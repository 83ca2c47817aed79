#include "kinestrip/StripFacts.h"

#include <cerrno>
#include <cstdio>

#include "kinestrip/StripDamage.h"

namespace kinestrip {

std::string StripFacts::Summary() const {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", double(frames) / kFramesPerSecond);
    std::string text = std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
                       std::to_string(width) + " x " + std::to_string(height) + ", " + seconds +
                       " seconds at ten frames a second";
    if (firstOtherSize < frames)
        text += "; frame " + std::to_string(firstOtherSize) + " is of another size, and play stops there";
    return text;
}

StripFacts StripFactsOf(const std::string& path) {
    StripFacts facts;
    int error = 0;
    file::PosixFile file = file::PosixFile::OpenForReading(path, error);
    if (!file.IsOpen()) {
        facts.problem = error == ENOENT || error == ENOTDIR             ? "missing"
                        : error == file::kNotARegularFile || error == EISDIR ? "not a kinestrip file"
                                                                       : "unreadable: " + file::ErrorText(error);
        return facts;
    }
    const StripIndex index = IndexStrip(file);
    if (!index.Readable()) {
        facts.problem = "unreadable: " + index.error;
        return facts;
    }
    switch (index.ending) {
        case StripIndex::Ending::Whole: break;
        case StripIndex::Ending::PartialRecord:
            facts.problem = "cut short: " + RepairAdvice(path, DamageOf(index));
            facts.frames = index.frames;  // a player still loads these
            return facts;
        case StripIndex::Ending::ForeignBytes: facts.problem = "not a kinestrip file"; return facts;
    }
    if (!index.first) {
        facts.problem = "empty: it holds no frames";
        return facts;
    }
    // A first record no player can load is not a frame but some other
    // file's bytes read as one.
    if (index.unloadable && index.unloadable->index == 0) {
        facts.problem = "not a kinestrip file";
        return facts;
    }
    facts.frames = index.frames;
    facts.width = index.first->header.width;
    facts.height = std::int32_t(FrameRows(index.first->header));
    facts.firstOtherSize = index.otherSize ? index.otherSize->index : index.frames;
    return facts;
}

}  // namespace kinestrip
