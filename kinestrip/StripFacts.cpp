/*
 * Opens a strip, indexes it and boils the index down to plain facts or to one problem in words.
 * The first check that fails ends the work, so later ones can rely on those before them. The file
 * and the index are handed back beside the facts, whatever the outcome.
 */
#include "kinestrip/StripFacts.h"

#include <cerrno>
#include <cstdio>

#include "decoding/SizeText.h"
#include "kinestrip/StripDamage.h"

namespace kinestrip {

// At ten frames a second, 25 frames give 2.5 seconds. firstOtherSize counts from 0 and equals
// frames when no frame differs, so the addition is left out then.
std::string StripFacts::Summary() const {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", double(frames) / kFramesPerSecond);
    std::string text = std::to_string(frames) + (frames == 1 ? " frame of " : " frames of ") +
                       decoding::SizeText(width, height) + ", " + seconds + " seconds at ten frames a second";
    if (firstOtherSize < frames)
        text += "; frame " + std::to_string(firstOtherSize) + " is of another size, and play stops there";
    return text;
}

OpenedStrip OpenStrip(const std::string& path, std::uint64_t startsKept, const ReadingOn& goingOn) {
    OpenedStrip opened;
    StripFacts& facts = opened.facts;
    int error = 0;
    opened.file = file::PosixFile::OpenForReading(path, error);
    if (!opened.file.IsOpen()) {
        facts.problem = error == ENOENT || error == ENOTDIR                  ? "missing"
                        : error == file::kNotARegularFile || error == EISDIR ? "not a kinestrip file"
                                                                             : "unreadable: " + file::ErrorText(error);
        return opened;
    }
    opened.index = IndexStrip(opened.file, {.startsKept = startsKept, .each = {}}, goingOn);
    const StripIndex& index = opened.index;
    // Asked before the ending is looked at, since a walk that was stopped did not reach the end.
    if (index.stopped) {
        facts.problem = "not read: stopped";
        return opened;
    }
    if (!index.Readable()) {
        facts.problem = "unreadable: " + index.error;
        return opened;
    }
    switch (index.ending) {
        case StripIndex::Ending::Whole: break;
        case StripIndex::Ending::PartialRecord:
            facts.problem = "cut short: " + RepairAdvice(path, DamageOf(index));
            facts.frames = index.frames;  // a player still loads these
            return opened;
        case StripIndex::Ending::ForeignBytes: facts.problem = "not a kinestrip file"; return opened;
    }
    // The records fill the file exactly, yet there is no first one: the file has no content.
    if (!index.first) {
        facts.problem = "empty: it holds no frames";
        return opened;
    }
    // A first record no player can load is not a frame but some other
    // file's bytes read as one.
    if (index.unloadable && index.unloadable->index == 0) {
        facts.problem = "not a kinestrip file";
        return opened;
    }
    facts.frames = index.frames;
    facts.width = index.first->header.width;
    facts.height = std::int32_t(FrameRows(index.first->header));
    // In a strip of 5 frames whose frame 3 is the first to differ this is 3; with none differing
    // it is 5.
    facts.firstOtherSize = index.otherSize ? index.otherSize->index : index.frames;
    return opened;
}

// Asks for no record starts to be kept, and drops the opened file and index with the temporary.
StripFacts StripFactsOf(const std::string& path, const ReadingOn& goingOn) { return OpenStrip(path, 0, goingOn).facts; }

}  // namespace kinestrip
