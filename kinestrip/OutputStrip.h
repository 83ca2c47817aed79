// The kinestrip file a make appends to: opened once, checked, locked, grown
// record by record and cut back to what it held when a record fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file/PosixFile.h"
#include "file/StopOnSignal.h"
#include "kinestrip/Converter.h"
#include "kinestrip/StripDamage.h"

namespace kinestrip {

// What every frame of one strip shares: readers size and draw them all by
// the first record's header.
struct FrameSize {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t imageSize;  // bytes of one pixel block
    bool operator==(const FrameSize&) const = default;
};

// Why a frame of this size, from path, cannot join a strip of frames of
// stripSize, if it cannot.
std::optional<FrameResult> SizeRefusal(std::string_view path, FrameSize size, FrameSize stripSize);

// Why the output cannot be written, in words: errno values and the few
// reasons of our own that no errno value says.
std::string OutputErrorText(int error);

// An existing output is opened once, checked and written through the same
// descriptor, so the file that was checked is the file that grows; a
// missing one is created only when there is a record to write, and removed
// again if this make created it and wrote nothing. While open it is locked
// (flock), so two makes never interleave their records, and the lock is
// known to be on the file the path names. While it is open for writing, a
// signal that ends the process first has the strip cut back.
class OutputStrip {
public:
    explicit OutputStrip(std::string path) : m_path(std::move(path)) {}
    OutputStrip(const OutputStrip&) = delete;
    OutputStrip& operator=(const OutputStrip&) = delete;
    ~OutputStrip() { Finish(); }

    // Checks an existing output: it must be a kinestrip file whose records
    // fill it exactly. Learns the size of its frames.
    bool Inspect(FrameStatus& status, std::string& reason);

    const std::optional<FrameSize>& FrameSizeOfStrip() const { return m_frameSize; }
    void AdoptFrameSize(FrameSize size) {
        if (!m_frameSize) m_frameSize = size;
    }

    // Makes the output ready for appending, creating it when Inspect found
    // none; returns errno (or a reason of OpenErrorText's own), or 0. When
    // another make created it meanwhile, waits for that one to finish and
    // appends after its frames, if they are of the size framesToWrite.
    int Open(const std::optional<FrameSize>& framesToWrite = std::nullopt);
    // Open's failure in words.
    std::string OpenErrorText(int error) const;

    std::uint64_t Length() const { return m_length; }
    // The whole records it held when checked.
    std::uint64_t Frames() const { return m_frames; }
    const std::string& Path() const { return m_path; }

    // Appends bytes; returns errno, or kStopped when a signal asked every
    // writer to stop, or 0.
    int Write(std::span<const std::uint8_t> bytes);

    // From now on pieces smaller than kGatheredBytes are gathered and written
    // together: a make of many small records makes one write for several,
    // where each write costs about as much as copying its record. What is
    // gathered is written by Flush, which returns as Write does, or by
    // Finish; the length counts it already. Cutting back drops all of it: a
    // make that gathers cuts back only to its start.
    void GatherWrites() {
        m_gathered.reserve(kGatheredBytes);
        m_gathering = true;
    }
    int Flush();
    static constexpr std::size_t kGatheredBytes = std::size_t{64} << 10;

    // Cuts the file back to length; returns errno, or 0. After a failure the
    // file holds the start of a record, so nothing more may be appended.
    int CutBack(std::uint64_t length);
    // errno of a failed CutBack, or 0.
    int CutBackError() const { return m_cutBackError; }

    // Closes; returns errno of a failed close (a write the system lost), or 0.
    int Finish();

    // Write's answer when a signal asked writers to stop.
    static const int kStopped;

private:
    enum class Inspection { Usable, Refused, PathMoved };
    Inspection InspectOnce(FrameStatus& status, std::string& reason);
    // Creates the missing output and locks it; returns errno (EEXIST when it
    // is there after all), a reason of OutputErrorText's own, or 0.
    int Create();

    // Declared first, so that it goes last: a signal that asked to stop ends
    // the process only once the strip was cut back and closed.
    std::optional<file::StopOnSignal> m_stopOnSignal;
    std::string m_path;
    file::PosixFile m_file;
    std::optional<FrameSize> m_frameSize;
    std::uint64_t m_length = 0;  // with what is gathered
    std::uint64_t m_frames = 0;
    std::vector<std::uint8_t> m_gathered;
    bool m_gathering = false;
    int m_openError = 0;     // why an existing output cannot be opened for writing
    int m_cutBackError = 0;  // why a failed record could not be cut off again
    bool m_created = false;
    bool m_waitForLock = false;  // once another make was seen creating the output
    std::string m_refusal;       // why the output cannot be appended to, found by Open
};

// Opens the checked strip for a make's records of framesToWrite and notes its
// length and frames in the report; false, with the reason in the report, when it cannot be opened.
bool StartMake(OutputStrip& out, StripReport& report, const FrameSize& framesToWrite);
// Ends a make: after a failure the strip is cut back to report.lengthBefore
// and no frame of it counts; else the strip is closed. Should either fail,
// the report says so.
void EndMake(OutputStrip& out, StripReport& report, bool failed);

// What RepairStrip found and did.
struct StripRepair {
    StripDamage damage;     // as found, before any cut
    bool repaired = false;  // the partial record was cut off
    std::string error;      // why the strip could not be examined or cut; empty otherwise
};

// Cuts a trailing partial record off the strip at path, under the same lock
// a make takes, so a strip that a make is still writing is never cut. A
// whole strip and anything that is not whole records followed by one
// partial record are left untouched.
StripRepair RepairStrip(const std::string& path);

}  // namespace kinestrip
