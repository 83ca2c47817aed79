#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file/NewFile.h"
#include "file/StopOnSignal.h"
#include "kinestrip/ChunkQueue.h"
#include "kinestrip/Converter.h"
#include "kinestrip/Descriptors.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/FrameMemory.h"
#include "kinestrip/FramesAhead.h"
#include "kinestrip/KeptChecks.h"
#include "kinestrip/OutputStrip.h"
#include "kinestrip/RecordProducer.h"
#include "kinestrip/SourceCheck.h"
#include "kinestrip/SourceList.h"
#include "kinestrip/WorkSharing.h"

namespace kinestrip {

namespace {

// The mode a replacing strip gets: the old one's, or a new file's.
mode_t ModeForReplacement(const std::string& path) {
    struct stat old {};
    return ::stat(path.c_str(), &old) == 0 ? mode_t(old.st_mode & 07777) : mode_t(0666);
}

// One make, all or nothing: every source is checked first, so that a refusal
// writes nothing at all; then every record is written, appended to the
// output or into the new strip that replaces it.
class StripMake {
public:
    StripMake(const std::string& outputPath, const SourceList& sources, ExistingStrip existing,
              const ConvertProgress& progress)
        : m_outputPath(outputPath), m_sources(sources), m_replacing(existing == ExistingStrip::Replace),
          m_progress(progress), m_out(outputPath) {}

    StripReport Run() {
        if (m_sources.empty()) return std::move(m_report);
        if (!m_out.Inspect(m_report.outputStatus, m_report.outputReason)) return std::move(m_report);
        if (!CheckEverySource() || !RefuseAnyMisfit()) return std::move(m_report);
        if (m_replacing) {
            Replace();
        } else if (StartMake(m_out, m_report, *m_stripSize)) {
            Append();
        }
        return std::move(m_report);
    }

private:
    // Checks run side by side (a check waits on the system, or decodes);
    // their verdicts are taken in list order. Plain bitmaps stay open for
    // their writing as far as descriptors allow (see PicturesKeptOpen), and
    // past that what their checks learned is kept, so that each is opened
    // once more and its headers not read again (see KeptChecks). A PNG file
    // is decoded once, as it is written: its check reads its header, and a
    // file damaged in its rows refuses the make when the writing reaches it,
    // which then cuts the strip back as for any refusal. False when the
    // progress callback cancelled the make.
    bool CheckEverySource() {
        const std::size_t count = m_sources.size();
        const std::optional<FrameSize> unknownSize;
        const CheckContext context{unknownSize, &m_memory, true};
        std::mutex progressMutex;
        std::size_t checked = 0;  // under progressMutex
        std::atomic<bool> cancelled{false};
        const std::size_t keptOpen = PicturesKeptOpen(count);
        m_kept.emplace(count, keptOpen);
        if (keptOpen > 0) MakeRoomForDescriptors(keptOpen);
        ShareWork(count, [&](std::size_t i) {
            if (cancelled.load(std::memory_order_relaxed)) return;
            FrameResult refusal;
            std::optional<CheckedBitmap> bitmap = m_sources.WithSource(
                i, [&](const FrameSource& source) { return CheckSource(source, refusal, context); });
            if (bitmap) {
                // A strip's frame is read as it stands, with nothing to decode.
                if (!bitmap->streamed && !m_sources.IsStripFrame(i))
                    m_anyDecoded.store(true, std::memory_order_relaxed);
                m_kept->Keep(i, std::move(*bitmap));
            } else {
                std::lock_guard lock(m_refusalsMutex);
                m_refusals.emplace_back(i, std::move(refusal));
            }
            if (!m_progress) return;
            std::lock_guard lock(progressMutex);
            if (!cancelled && !m_progress(MakeStage::Checking, ++checked, count, 0)) cancelled = true;
        });
        m_kept->AllKept();
        if (!cancelled) return true;
        m_report.outputStatus = FrameStatus::Cancelled;
        m_report.outputReason = "cancelled";
        return false;
    }

    // Reports every source refused, by its check or by a size that differs
    // from the strip's frames; true when there is none.
    bool RefuseAnyMisfit() {
        // A replacing strip holds these frames alone: the old ones set no size.
        m_stripSize = m_replacing ? std::nullopt : m_out.FrameSizeOfStrip();
        std::sort(m_refusals.begin(), m_refusals.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto refusal = m_refusals.begin();
        for (std::size_t i = 0; i < m_sources.size(); ++i) {
            if (refusal != m_refusals.end() && refusal->first == i) {
                m_report.refused.push_back(std::move(refusal++->second));
            } else if (!m_stripSize) {
                m_stripSize = m_kept->SizeOf(i);
            } else if (auto mismatch = SizeRefusal(m_sources.Path(i), m_kept->SizeOf(i), *m_stripSize)) {
                m_report.refused.push_back(std::move(*mismatch));
            }
        }
        return m_report.refused.empty();
    }

    // Appends the records to the open output, which goes back to its length
    // before the make if any fails.
    void Append() {
        // On one processor each write of a small record costs about as much
        // as copying it; with a second thread the writes overlap the reading,
        // and gathering them would only add a copy on the writing thread.
        if (!Small() && UsableProcessors() < 2) m_out.GatherWrites();
        WriteEveryRecord();
        if (!m_failure)
            if (int error = m_out.Flush())
                m_failure = Refuse(LastPath(), FrameStatus::CannotWrite, OutputErrorText(error));
        if (!m_failure && !file::StopOnSignal::Commit()) {
            // Asked to stop after the last write: the process ends as the signal
            // says, so the strip goes back to what it held, as for any stop.
            // Else the frames are committed: a signal from now on stops nothing.
            m_failure = Refuse(LastPath(), FrameStatus::CannotWrite, OutputErrorText(OutputStrip::kStopped));
        }
        if (m_failure) ReportFailure();
        EndMake(m_out, m_report, m_failure.has_value());
    }

    // Writes the records whole beside the old strip, then renames them over
    // it. The old strip stays locked meanwhile, so no other make appends to it.
    void Replace() {
        const int error = file::WriteNewFile(
            m_outputPath, ModeForReplacement(m_outputPath), file::ExistingFile::Replace, [&](int descriptor) {
                m_replacement = descriptor;
                m_report.framesWritten = 0;
                m_bytesWritten = 0;
                m_failure.reset();
                WriteEveryRecord();
                m_replacement = -1;
                if (!m_failure && !file::StopOnSignal::Commit())
                    m_failure = Refuse(LastPath(), FrameStatus::CannotWrite, OutputErrorText(OutputStrip::kStopped));
                return m_failure ? ECANCELED : 0;
            });
        if (error != 0 && !m_failure) m_failure = Refuse(LastPath(), FrameStatus::CannotWrite, OutputErrorText(error));
        if (m_failure) {
            ReportFailure();
            m_report.framesWritten = 0;
        }
    }

    // The bitmaps are read and converted on a second thread while this one
    // writes the records before them, and on this one too while it would
    // wait. A plain bitmap is read as it was checked (one that shrank since is
    // refused), through the file kept open or opened once more while it is
    // the same file; any other is checked again as it is read, through the
    // descriptor its pixels come from: it may have changed since. Frames to
    // decode are decoded again, ahead, on helpers.
    void WriteEveryRecord() {
        const MakeNextRecord makeNext = [this](ChunkQueue& chunks) { return MakeRecord(chunks, false); };
        const MakeNextRecord makeAhead = [this](ChunkQueue& chunks) { return MakeRecord(chunks, true); };
        // The writer holds a record it made ahead: only one that fits what it
        // may hold, and only where making it never waits for a decoding helper.
        const bool mayMakeAhead =
            kFrameHeaderBytes + std::uint64_t(m_stripSize->imageSize) <= RecordsAhead::kMostBytesHeld;
        // A make of a few small bitmaps is over before a second thread pays
        // for its start (its stack, its memory arena, the processors it is
        // given): it is made on this one.
        const bool small = !m_anyDecoded && Small();
        m_frames.emplace(m_sources, CheckContext{m_stripSize, &m_memory}, m_anyDecoded ? DecodersAhead() : 0, *m_kept);
        const TakeChunk take = [this](Chunk& chunk) { return Take(chunk); };
        if (small)
            ProduceHere(makeNext, take);
        else
            ProduceAndTake(makeNext, mayMakeAhead && !m_frames->HasHelpers() ? makeAhead : MakeNextRecord{}, take);
        m_frames.reset();
    }

    // Whether the records come to less than 1 MiB: too little to pay for a
    // second thread, or for the pages that gathering the output's writes takes.
    bool Small() const {
        constexpr std::uint64_t kWorthTheirCost = std::uint64_t{1} << 20;
        return m_sources.size() * (kFrameHeaderBytes + std::uint64_t(m_stripSize->imageSize)) < kWorthTheirCost;
    }

    // Makes the record of the next frame claimed; nullopt when none is left.
    std::optional<std::size_t> MakeRecord(ChunkQueue& chunks, bool ownBuffer) {
        const std::optional<std::size_t> index = m_frames->Claim();
        if (!index) return std::nullopt;
        FrameResult refusal;
        std::optional<CheckedBitmap> bitmap = m_frames->Take(*index, refusal, ownBuffer);
        const bool whole = bitmap ? ProduceRecord(*bitmap, m_sources.Path(*index), chunks)
                                  : (PublishRefusal(chunks, std::move(refusal)), false);
        if (!whole) m_frames->EndClaims();
        return index;
    }

    // Writes a chunk of the record under way; false, with the failure noted,
    // when it is a refusal, cannot be written or the make was cancelled.
    bool Take(Chunk& chunk) {
        const std::string_view path = m_sources.Path(m_report.framesWritten);
        FrameResult why;
        const bool written =
            m_replacement < 0 ? AppendChunk(m_out, chunk, path, why) : WriteChunk(m_replacement, chunk, path, why);
        if (!written) {
            m_failure = std::move(why);
            return false;
        }
        m_bytesWritten += chunk.Output().size();
        if (chunk.endsRecord) {
            ++m_report.framesWritten;
            if (m_progress &&
                !m_progress(MakeStage::Writing, m_report.framesWritten, m_sources.size(), m_bytesWritten)) {
                m_failure = Refuse(path, FrameStatus::Cancelled, "cancelled");
                return false;
            }
        }
        return true;
    }

    // The last source's path, which a failure after the last record names.
    std::string_view LastPath() const { return m_sources.Path(m_sources.size() - 1); }

    // A failure of the output is the output's; any other refuses its bitmap.
    void ReportFailure() {
        if (m_failure->status == FrameStatus::CannotWrite || m_failure->status == FrameStatus::Cancelled) {
            m_report.outputStatus = m_failure->status;
            m_report.outputReason = m_failure->reason;
        } else {
            m_report.refused.push_back(std::move(*m_failure));
        }
    }

    const std::string& m_outputPath;
    const SourceList m_sources;
    const bool m_replacing;
    const ConvertProgress& m_progress;
    StripReport m_report;
    OutputStrip m_out;

    // What the checks found, by list index: the refusals alone, as they came.
    std::mutex m_refusalsMutex;
    std::vector<std::pair<std::size_t, FrameResult>> m_refusals;
    std::atomic<bool> m_anyDecoded{false};
    FrameMemory m_memory;
    std::optional<KeptChecks> m_kept;
    std::optional<FrameSize> m_stripSize;

    // The writing.
    std::optional<FramesAhead> m_frames;
    std::optional<FrameResult> m_failure;
    int m_replacement = -1;  // the new strip's descriptor while a replacement is written
    std::uint64_t m_bytesWritten = 0;
};

}  // namespace

StripReport MakeKinestrip(const std::string& outputPath, std::span<const std::string> bitmapPaths,
                          const ConvertProgress& progress) {
    return StripMake(outputPath, SourceList(bitmapPaths), ExistingStrip::Append, progress).Run();
}

StripReport MakeKinestripOfArguments(const std::string& outputPath, std::span<char* const> bitmapPaths,
                                     const ConvertProgress& progress) {
    return StripMake(outputPath, SourceList(bitmapPaths), ExistingStrip::Append, progress).Run();
}

StripReport MakeKinestripFrom(const std::string& outputPath, std::span<const FrameSource> sources,
                              ExistingStrip existing, const ConvertProgress& progress) {
    return StripMake(outputPath, SourceList(sources), existing, progress).Run();
}

}  // namespace kinestrip
