#include "kinestrip/StripFacts.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "kinestrip/KinestripReader.h"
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

StripFacts StripFactsOf(const std::string& path, const ReadingOn& goingOn) {
    StripFacts facts;
    int error = 0;
    file::PosixFile file = file::PosixFile::OpenForReading(path, error);
    if (!file.IsOpen()) {
        facts.problem = error == ENOENT || error == ENOTDIR             ? "missing"
                        : error == file::kNotARegularFile || error == EISDIR ? "not a kinestrip file"
                                                                       : "unreadable: " + file::ErrorText(error);
        return facts;
    }
    const StripDamage damage = ExamineStrip(file, goingOn);
    if (damage.stopped) {
        facts.problem = "not read: stopped";
        return facts;
    }
    switch (damage.kind) {
        case StripDamage::Kind::Whole: break;
        case StripDamage::Kind::PartialRecord:
            facts.problem = "cut short: " + RepairAdvice(path, damage);
            facts.frames = damage.wholeFrames;  // a player still loads these
            return facts;
        case StripDamage::Kind::NotAStrip: facts.problem = "not a kinestrip file"; return facts;
        case StripDamage::Kind::Unreadable: facts.problem = "unreadable: " + damage.error; return facts;
    }
    KinestripReader reader;
    if (!reader.Open(std::move(file))) {
        facts.problem = "unreadable: " + reader.Error();
        return facts;
    }
    FrameHeader first;
    FrameHeader header;
    std::optional<std::uint64_t> otherSize;
    for (;;) {
        switch (reader.NextHeader(header)) {
            case KinestripReader::Step::Record:
                // A first record no player can load is not a frame but some
                // other file's bytes read as one.
                if (facts.frames == 0 && !IsLoadableFrame(header)) {
                    facts.problem = "not a kinestrip file";
                    return facts;
                }
                if (facts.frames == 0)
                    first = header;
                else if (!otherSize && (header.width != first.width || FrameRows(header) != FrameRows(first)))
                    otherSize = facts.frames;
                ++facts.frames;
                // The first pass counted them all: the figure shown stays.
                if (goingOn && facts.frames % kRecordsBetweenCalls == 0 && !goingOn(damage.wholeFrames)) {
                    facts.problem = "not read: stopped";
                    return facts;
                }
                continue;
            case KinestripReader::Step::End:
                facts.width = first.width;
                facts.height = std::int32_t(FrameRows(first));
                facts.firstOtherSize = otherSize.value_or(facts.frames);
                if (facts.frames == 0) facts.problem = "empty: it holds no frames";
                return facts;
            case KinestripReader::Step::CutShort:
                facts.problem = "unreadable: it changed while it was read";
                return facts;
            case KinestripReader::Step::Failed:
                facts.problem = "unreadable: " + reader.Error();
                return facts;
        }
    }
}

}  // namespace kinestrip
