#include "kinestrip/Converter.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decoding/SizeText.h"
#include "file/PosixFile.h"
#include "file/StopOnSignal.h"
#include "kinestrip/ChunkQueue.h"
#include "kinestrip/OutputStrip.h"
#include "kinestrip/RecordProducer.h"
#include "kinestrip/SourceCheck.h"

namespace kinestrip {

namespace {

// A bitmap's result when the output is at fault names the output.
std::string AboutOutput(const std::string& outputPath, const std::string& reason) {
    return "cannot write " + outputPath + ": " + reason;
}

}  // namespace

std::optional<FrameResult> SizeRefusal(std::string_view path, FrameSize size, FrameSize stripSize) {
    if (size == stripSize) return std::nullopt;
    if (size.width != stripSize.width || size.height != stripSize.height) {
        return Refuse(path, FrameStatus::SizeMismatch,
                      "size " + decoding::SizeText(size.width, size.height) + " differs from the strip's frames, " +
                          decoding::SizeText(stripSize.width, stripSize.height));
    }
    // A strip from another writer (a 0 block size, other bits per pixel):
    // a player would stop at the first frame of ours.
    return Refuse(path, FrameStatus::SizeMismatch,
                  "the strip's frames of " + decoding::SizeText(size.width, size.height) + " hold " +
                      std::to_string(stripSize.imageSize) + " bytes each, a 24-bit frame holds " +
                      std::to_string(size.imageSize));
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
            results.push_back(
                Refuse(path, FrameStatus::CannotWrite,
                       AboutOutput(outputPath, "it ends in part of a record that could not be cut off (" +
                                                   file::ErrorText(error) + "); nothing more is appended")));
            continue;
        }
        if (int error = out.Open(bitmap->Size())) {
            results.push_back(
                Refuse(path, FrameStatus::CannotWrite, AboutOutput(outputPath, out.OpenErrorText(error))));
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
                                 " bytes failed too, so it ends in part of a record: " + file::ErrorText(error);
            }
        }
        if (record.status == FrameStatus::CannotWrite) record.reason = AboutOutput(outputPath, record.reason);
        if (record.Written()) out.AdoptFrameSize(bitmap->Size());
        results.push_back(std::move(record));
    }
    if (lengthBeforeCall && !file::StopOnSignal::Commit()) {
        // The process ends as the signal says: the strip goes back to what it
        // held before this call, and no record of it counts as written.
        const int error = out.CutBack(*lengthBeforeCall);
        for (FrameResult& result : results) {
            if (!result.Written()) continue;
            result.status = FrameStatus::CannotWrite;
            result.reason =
                AboutOutput(outputPath, OutputErrorText(OutputStrip::kStopped) +
                                            (error ? "; cutting it back failed: " + file::ErrorText(error) : ""));
        }
    }
    if (int error = out.Finish()) {
        // The system lost a write it had accepted: no record of this call can be trusted.
        for (FrameResult& result : results) {
            if (!result.Written()) continue;
            result.status = FrameStatus::CannotWrite;
            result.reason = AboutOutput(outputPath, file::ErrorText(error));
        }
    }
    return results;
}

}  // namespace kinestrip
