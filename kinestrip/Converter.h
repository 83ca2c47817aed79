// The converter's calls: pictures (bitmaps and PNG files) and frames of other
// strips turned into kinestrip frame records, appended to a file or replacing
// it. The sources' checks, the records' making and the read-ahead of a make
// live in files of their own beside this one.
//
// A record is written whole or not at all, and only sound records are
// written: a bitmap that is damaged, foreign or of another size than the
// strip's frames is refused with a reason and adds no byte to the output.
// Only regular files are read or written: a FIFO or a device, as a bitmap or
// as the output, is refused at once, never waited on. The output that was
// checked is the file that is written (one descriptor from check to close),
// and it is locked meanwhile: a second make of the same output is refused
// with "another program is writing to it" instead of interleaving records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bmp/BitmapFile.h"
#include "file/FileIdentity.h"

namespace kinestrip {

enum class FrameStatus {
    Written,
    CannotOpen,     // the bitmap could not be opened or read
    NotABitmap,     // not a bitmap file at all
    CutShort,       // the bitmap ends before its headers or pixels do
    Unsupported,    // a bitmap of a kind that cannot be converted
    Damaged,        // headers or pixel data that contradict themselves
    OutOfMemory,    // a sound bitmap, but not the memory to convert it
    SizeMismatch,   // the picture's size differs from the strip's frames
    NotAKinestrip,  // the output exists and is not a kinestrip file
    CannotWrite,    // the output could not be opened, written or cut back
    Cancelled,      // the progress callback asked to stop: the output is as it was
};

struct FrameResult {
    std::string path;  // the bitmap
    FrameStatus status = FrameStatus::Written;
    std::string reason;  // empty when written, else words for a person

    bool Written() const { return status == FrameStatus::Written; }
};

// Appends one record per bitmap, strictly in list order, each completely
// before the next. A refused bitmap adds nothing; a failed write cuts the
// output back to its length before that record (should even that fail, the
// result says so and no later bitmap is appended). An empty list opens no file.
std::vector<FrameResult> AppendBitmapFrameList(const std::string& outputPath, std::span<const std::string> bitmapPaths);

// The same in the classic call shape: the output path, the bitmap paths and
// a null end marker, checked at compile time, so nothing can be read past it:
//     AppendBitmapFrames(out, "a.bmp", "b.bmp", nullptr);
// As in the classic shape, the first null path ends the list: a null
// `const char*` among the paths ends it there, and the paths after it are
// not converted.
template <typename... PathsThenEnd>
std::vector<FrameResult> AppendBitmapFrames(std::string_view outputPath, PathsThenEnd&&... pathsThenEnd) {
    static_assert(sizeof...(pathsThenEnd) >= 1, "the list ends with nullptr");
    using Last = std::tuple_element_t<sizeof...(pathsThenEnd) - 1, std::tuple<PathsThenEnd...>>;
    static_assert(std::is_null_pointer_v<std::remove_cvref_t<Last>>, "the list of bitmap paths ends with nullptr");
    std::vector<std::string> paths;
    paths.reserve(sizeof...(pathsThenEnd) - 1);
    bool ended = false;
    auto add = [&paths, &ended](auto&& path) {
        using Path = std::remove_cvref_t<decltype(path)>;
        if constexpr (std::is_null_pointer_v<Path>) {
            ended = true;
        } else if constexpr (std::is_pointer_v<std::decay_t<Path>>) {
            if (path == nullptr) {
                ended = true;
            } else if (!ended) {
                paths.emplace_back(std::string_view(path));
            }
        } else {
            if (!ended) paths.emplace_back(std::string_view(path));
        }
    };
    (add(pathsThenEnd), ...);
    return AppendBitmapFrameList(std::string(outputPath), paths);
}

// What a make is doing when it reports: checking every frame before any is
// written, then writing them.
enum class MakeStage { Checking, Writing };

// Called after each frame checked, then after each frame written: frames done
// at that stage, frames in all, and the bytes this make has written so far
// (0 while checking). Calls come one at a time, checks' from the threads that
// check. Returning false stops the make: the output is left as it was before
// it (Cancelled), as after a refusal; no check is begun after that.
using ConvertProgress =
    std::function<bool(MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytesWritten)>;

struct StripReport {
    std::vector<FrameResult> refused;                 // bitmaps that cannot be converted, in list order
    FrameStatus outputStatus = FrameStatus::Written;  // NotAKinestrip, CannotWrite or Cancelled on failure
    std::string outputReason;                         // words for a person, without the output's path
    std::size_t framesWritten = 0;                    // 0 whenever the output was cut back to lengthBefore
    std::uint64_t lengthBefore = 0;                   // of the output, before this call
    std::uint64_t framesBefore = 0;                   // whole records the output held, when appended to

    // The frames the output holds now, as this call left it.
    std::uint64_t FramesInOutput() const { return framesBefore + framesWritten; }

    bool Succeeded() const { return refused.empty() && outputStatus == FrameStatus::Written; }
};

// All or nothing: checks every bitmap first (it converts, and it has the
// size of the other bitmaps and of the frames already in the output); writes
// only when every one passes. If a write fails part way, the output is cut
// back to the length it had before this call.
StripReport MakeKinestrip(const std::string& outputPath, std::span<const std::string> bitmapPaths,
                          const ConvertProgress& progress = {});
// The same for paths as a program is given them (its argv): a make of
// thousands of them keeps no copy of any.
StripReport MakeKinestripOfArguments(const std::string& outputPath, std::span<char* const> bitmapPaths,
                                     const ConvertProgress& progress = {});

// A source's pixels read before (the editor's, as it showed them), and the
// file they came from as it stood then (for a strip frame, the strip).
struct KnownPixels {
    file::FileIdentity file;
    std::shared_ptr<const bmp::Frame> frame;
};

// A frame to write: a picture file, or one frame of a kinestrip file.
struct FrameSource {
    std::string path;
    std::optional<std::uint64_t> stripFrame;  // the frame's index in the strip at path
    // While the file is still the one they came from, a make takes these
    // pixels and does not open it.
    std::optional<KnownPixels> known = std::nullopt;

    bool IsStripFrame() const { return stripFrame.has_value(); }
};

enum class ExistingStrip {
    Append,   // the frames follow those the output holds, as MakeKinestrip does
    Replace,  // a new strip of these frames alone takes the output's place
};

// MakeKinestrip of frames from pictures and strips alike. A strip frame is
// written as it stands in its strip (a loadable 24-bit frame, else refused).
// With Replace the new strip is written beside the output and put in its
// place by one rename: until then the output is untouched, and a failure
// leaves it exactly as it was. Its frames are all read before the output is
// replaced, so they may come from the output itself. An output that is not a
// kinestrip file is refused either way.
StripReport MakeKinestripFrom(const std::string& outputPath, std::span<const FrameSource> sources,
                              ExistingStrip existing, const ConvertProgress& progress = {});

}  // namespace kinestrip
