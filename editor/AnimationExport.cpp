/*
 * Writes the editor's list as one animation file, in two passes over the entries. ExportAnimation
 * asks for the name, takes the format from it and runs WriteListAnimation under the progress box.
 * That first reads each entry to check that it can be read and that the sizes agree, then hands
 * the writer a callback that loads the entries again, one at a time, as their rows are asked for.
 * A cancel and a problem travel separately, as a flag and a text, so that a cancel can end without
 * a message.
 */
#include "editor/AnimationExport.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "editor/EntryPixels.h"
#include "editor/MakeProgress.h"
#include "file/NewFile.h"
#include "ui/FileSelection.h"

using kinestrip::ConvertProgress;
using kinestrip::FrameSource;
using kinestrip::MakeStage;

namespace {

std::string SizeText(const bmp::Frame& frame) {
    return std::to_string(frame.width) + " \u00d7 " + std::to_string(frame.rows());
}

// Index and strip frame count from 0 and are shown from 1: index 2 with stripFrame 0 reads "entry
// 3 (path, frame 1)".
std::string EntryText(const std::vector<FrameSource>& entries, std::size_t index) {
    const FrameSource& entry = entries[index];
    std::string text = "entry " + std::to_string(index + 1) + " (" + entry.path;
    if (entry.stripFrame) text += ", frame " + std::to_string(*entry.stripFrame + 1);
    return text + ")";
}

// Each entry read once to check that it can be and that all are of the
// first one's size; the reason why not, empty when they are. Cancelled
// when progress says so.
std::string SizeProblem(const std::vector<FrameSource>& entries, EntryPixels& pixels, bmp::Frame& first,
                        const ConvertProgress& progress, bool& cancelled) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Asked before the entry is read, so a cancel costs no further read. The text returned is
        // then empty, as it is on success: the caller must look at cancelled too.
        if (!progress(MakeStage::Checking, i, entries.size(), 0)) {
            cancelled = true;
            return {};
        }
        const std::shared_ptr<const bmp::Frame> picture = pixels.PixelsOf(entries[i]);
        if (!picture) return "Cannot read " + EntryText(entries, i) + ".";
        // The first entry sets the size that the others must match; only its width and height are
        // copied, not its pixels. Heights are compared through rows(), as the messages show them.
        if (i == 0) {
            first.width = picture->width;
            first.height = picture->height;
        } else if (picture->width != first.width || picture->rows() != first.rows()) {
            return "The entries differ in size: " + EntryText(entries, i) + " is " + SizeText(*picture) + ", " +
                   EntryText(entries, 0) + " is " + SizeText(first) + ".";
        }
    }
    return {};
}

}  // namespace

image::AnimationOptions AnimationOptionsOf(const PreviewChoices& choices, int width, int height, const RECT& area) {
    image::AnimationOptions options;
    options.framesPerSecond = std::uint32_t(choices.framesPerSecond);
    switch (choices.zoom) {
        case PreviewZoom::One: options.scale = 1; break;
        case PreviewZoom::Two: options.scale = 2; break;
        case PreviewZoom::Four: options.scale = 4; break;
        case PreviewZoom::Eight: options.scale = 8; break;
        case PreviewZoom::Fit: {
            // Whole-number division gives the times the picture fits each way, and the smaller one
            // counts: 64 × 48 in an area of 500 × 300 gives 7 and 6, so 6, if kMostScale allows
            // it. A picture larger than the area gives 0, which the clamp raises to 1. The max
            // with 1 keeps a width or height of 0 from dividing by zero.
            const int across = (area.right - area.left) / std::max(width, 1);
            const int down = (area.bottom - area.top) / std::max(height, 1);
            options.scale = std::uint32_t(std::clamp(std::min(across, down), 1, int(image::kMostScale)));
            break;
        }
    }
    // Ping-pong gets 0 plays like every mode but Once; its turning back is told by the separate
    // flag below.
    options.plays = choices.loop == PreviewLoop::Once ? 1 : 0;
    options.pingPong = choices.loop == PreviewLoop::PingPong;
    options.blackTransparent = choices.background == PreviewBackground::BlackAsTransparent;
    return options;
}

ListAnimation WriteListAnimation(const std::string& output, image::AnimationFormat format,
                                 const std::vector<FrameSource>& entries, const PreviewChoices& choices,
                                 const RECT& area, const ConvertProgress& progress) {
    // Its own reader, holding one frame: the preview goes on reading its
    // entries on the user-interface thread meanwhile.
    EntryPixels pixels(1);
    bool cancelled = false;
    bmp::Frame first;
    std::string problem = SizeProblem(entries, pixels, first, progress, cancelled);
    if (cancelled || !problem.empty()) return {cancelled, problem};
    const image::AnimationOptions options = AnimationOptionsOf(choices, first.width, first.rows(), area);
    // A GIF of many colours reads every frame once for its palette first.
    const std::size_t reads = std::size_t(image::PlayedFrames(std::uint32_t(entries.size()), options.pingPong)) +
                              (format == image::AnimationFormat::Gif ? entries.size() : 0);
    // Both are changed by the callbacks below: shown counts the frames asked for, bytes what the
    // sink was given. Progress reports them together.
    std::uint64_t shown = 0, bytes = 0;
    std::shared_ptr<const bmp::Frame> frame;
    // The callback relies on row 0 being the first row asked of each frame: only then is progress
    // told and the picture loaded. The other rows come from the picture held in frame, which also
    // keeps the returned spans valid until the next row 0. An empty span stands for a cancel or an
    // entry that no longer fits, with cancelled or problem already set.
    const image::AnimationSource source{
        std::uint32_t(first.width), std::uint32_t(first.rows()), std::uint32_t(entries.size()),
        [&](std::uint32_t index, std::uint32_t row) {
            if (row == 0) {
                // The min keeps the count from passing the total, should the writer ask for more
                // frames than were reckoned.
                if (!progress(MakeStage::Writing, std::min(std::size_t(shown++), reads), reads, bytes)) {
                    cancelled = true;
                    return std::span<const std::uint8_t>();
                }
                frame = pixels.PixelsOf(entries[index]);
                // The file may have been replaced since the check. The row span below is measured
                // by first.width, so a narrower picture would be read past its row's end.
                if (!frame || frame->width != first.width || frame->rows() != first.rows()) {
                    problem = EntryText(entries, index) + " changed while it was written.";
                    return std::span<const std::uint8_t>();
                }
            }
            return std::span<const std::uint8_t>(frame->rowFromTop(row), std::size_t(first.width) * 3);
        }};
    // The callback's result tells WriteNewFile how the writing went: 0 for success, otherwise an
    // error number. ECANCELED serves for failures that have no number of their own, such as a
    // cancel or a changed entry.
    const int error = file::WriteNewFile(output, 0666, file::ExistingFile::Replace, [&](int descriptor) {
        int writeError = 0;
        const auto sink = [&](std::span<const std::uint8_t> written) {
            writeError = file::WriteAll(descriptor, written);
            bytes += written.size();
            return writeError == 0;
        };
        // Bytes written again at an earlier offset are not added to bytes, since the sink has
        // counted them once.
        const auto overwrite = [&](std::uint64_t offset, std::span<const std::uint8_t> again) {
            writeError = file::WriteAllAt(descriptor, offset, again);
            return writeError == 0;
        };
        std::string reason;
        if (image::WriteAnimation(format, source, options, sink, reason, overwrite)) return 0;
        // The most exact reason wins: a changed entry named by the source stays, then comes a
        // failed write, and last the writer's own words.
        if (problem.empty() && !cancelled) problem = writeError != 0 ? file::ErrorText(writeError) : reason;
        return writeError != 0 ? writeError : ECANCELED;
    });
    // Catches errors that arise outside the callback, when no reason has been recorded yet.
    // Without the test for an empty problem, the general text for ECANCELED would replace the
    // exact one.
    if (error != 0 && problem.empty() && !cancelled) problem = file::ErrorText(error);
    return {cancelled, problem};
}

void ExportAnimation(CWnd& owner, const std::vector<FrameSource>& entries, const PreviewChoices& choices,
                     const RECT& area) {
    if (entries.empty()) {
        owner.MessageBox("The file list is empty", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    const std::optional<std::string> chosen =
        SelectFile(FileDialogKind::Save,
                   {"GIF Files *.gif", "*.gif", "WebP Files *.webp", "*.webp", "APNG Files *.png", "*.png;*.apng"},
                   "editor.folder.animation");
    if (!chosen) return;
    const std::string& output = *chosen;
    // The name is used just as chosen, with no ending added, so one without a known ending is
    // refused before any entry is read.
    const std::optional<image::AnimationFormat> format = image::AnimationFormatOf(output);
    if (!format) {
        owner.MessageBox(("The name " + output + " must end in .gif, .webp, .png or .apng").c_str(), "Error",
                         MB_OK | MB_ICONERROR);
        return;
    }

    // Filled by the work function through a reference and read after the box closes, so
    // RunWithProgress must not return before the work has ended.
    ListAnimation written;
    RunWithProgress(
        owner,
        [&](const ConvertProgress& progress) {
            written = WriteListAnimation(output, *format, entries, choices, area, progress);
        },
        [&output](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytes, bool cancelling) {
            return ProgressText(output, stage, done, total, bytes, cancelling);
        });
    if (written.cancelled) return;
    if (!written.problem.empty())
        owner.MessageBox(("Cannot export " + output + ":\n" + written.problem).c_str(), "Error", MB_OK | MB_ICONERROR);
    else
        owner.MessageBox(("The animation is written to " + output + ".").c_str(), "Message",
                         MB_OK | MB_ICONINFORMATION);
}
