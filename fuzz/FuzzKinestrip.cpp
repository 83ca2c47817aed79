// Any bytes as a kinestrip file: summarised as `kinestrip info` does, then
// loaded by the frame player, which must hold exactly the leading
// records that share the first one's header and whose blocks are their
// pictures' rows, at most 256, byte for byte.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kinestrip/FramePlayer.h"
#include "kinestrip/StripIndex.h"

using kinestrip::CFramePlayer;
using kinestrip::FrameHeader;
using kinestrip::IndexStrip;
using kinestrip::IsLoadableFrame;
using kinestrip::kFrameHeaderBytes;
using kinestrip::kMaxFrames;
using kinestrip::StripIndex;

// Every check traps on failure, so a disagreement between the index, the player and the raw bytes
// ends the run at the check that found it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("strip", MFD_CLOEXEC);
    // A short write must stop here: the readers would see fewer bytes than `size`, and the checks
    // below would then compare against the wrong input. An empty input passes, as 0 bytes written
    // equals `size`.
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size)) __builtin_trap();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // The offset is that of the record's header, so its pixels start kFrameHeaderBytes later.
    struct Record {
        FrameHeader header;
        std::uint64_t offset;
    };
    std::vector<Record> records;
    const StripIndex summary =
        IndexStrip(path, {.startsKept = 0, .each = [&records](const FrameHeader& header, std::uint64_t offset) {
                              records.push_back({header, offset});
                          }});
    if (!summary.Readable() || summary.fileSize != size || summary.frames != records.size()) __builtin_trap();
    std::uint64_t covered = 0;
    for (const auto& record : records) {
        // Records must follow each other without gap or overlap: the first at 0, the second at
        // kFrameHeaderBytes plus the first one's imageSize, and so on.
        if (record.offset != covered) __builtin_trap();
        covered += kFrameHeaderBytes + record.header.imageSize;
    }
    if (covered > size) __builtin_trap();
    // Bytes left after the last whole record make `covered` smaller than `size`, and the summary
    // must then say the strip is not well formed. An empty file has 0 == 0 and must count as well
    // formed.
    if (summary.WellFormed() != (covered == size)) __builtin_trap();
    if (summary.wholeLength != covered) __builtin_trap();

    CFramePlayer player;
    player.Load(path.c_str());
    std::size_t expected = 0;
    // Counts a leading run, not all matches: headers A A B A give 2. The first pass compares
    // record 0 with itself, so only IsLoadableFrame can end the loop there.
    while (expected < records.size() && expected < kMaxFrames) {
        const FrameHeader& first = records[0].header;
        const FrameHeader& next = records[expected].header;
        if (next.width != first.width || next.height != first.height || next.imageSize != first.imageSize) break;
        if (!IsLoadableFrame(next)) break;
        ++expected;
    }
    if (player.FrameCount() != expected || player.CurrentFrame() != 0) __builtin_trap();
    for (std::uint32_t i = 0; i < player.FrameCount(); ++i) {
        const Record& record = records[i];
        // The comparison stays inside `data`, since the records were shown above to cover no more
        // than `size` bytes.
        const std::uint8_t* block = player.GetFrame(i);
        if (block == nullptr ||
            !std::equal(block, block + record.header.imageSize, data + record.offset + kFrameHeaderBytes))
            __builtin_trap();
    }
    // One past the last frame must give null; when nothing was loaded this asks for frame 0.
    if (player.GetFrame(player.FrameCount()) != nullptr) __builtin_trap();
    // Stepping once per frame comes back to the first.
    for (std::uint32_t i = 0; i < player.FrameCount(); ++i) player.NextFrame();
    if (player.CurrentFrame() != 0) __builtin_trap();

    player.FreeFrames();
    if (player.FrameCount() != 0 || player.GetFrame(0) != nullptr) __builtin_trap();
    ::close(fd);
    return 0;
}
