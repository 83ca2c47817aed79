// What a make keeps of each source's check from its check to its writing.
// A make keeps it for every source at once, so it is packed: for a plain
// 24-bit bitmap where its pixels start and its file, open since the check;
// which file it was only for the bitmaps past those kept open; the size of
// each source only where it differs from the first one checked. Nothing
// decoded is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "file/FileIdentity.h"
#include "file/PosixFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/OutputStrip.h"
#include "kinestrip/SourceCheck.h"
#include "kinestrip/SourceList.h"

namespace kinestrip {

class KeptChecks {
public:
    // Room for `count` sources; the plain bitmaps among the first keptOpen
    // keep their files open.
    KeptChecks(std::size_t count, std::size_t keptOpen);

    // Keeps what the check of source `index` learned: from any thread, each
    // index once.
    void Keep(std::size_t index, CheckedBitmap&& checked);

    // Once every check was kept: the sizes are looked up from now on.
    void AllKept();
    // The size source `index` was found to have, after AllKept.
    FrameSize SizeOf(std::size_t index) const;

    // Whether source `index` is a plain bitmap whose check is kept, not yet recalled.
    bool Streamed(std::size_t index) const { return m_kept[index].pixelOffset != 0; }

    // Plain bitmap `index` as its check found it, of the strip's frame size:
    // through the file kept open, or the file opened once more while it is
    // still the one checked (same identity); one that changed since is
    // checked again. Its kept check is used up.
    std::optional<CheckedBitmap> Recall(std::size_t index, const SourceList& sources, FrameSize size,
                                        FrameResult& refusal, const CheckContext& context);

private:
    struct Kept {
        std::uint32_t pixelOffset = 0;  // 0 unless streamed
        file::PosixFile file;           // open since the check, or not open
    };

    std::vector<Kept> m_kept;
    std::mutex m_sizesMutex;
    std::optional<FrameSize> m_firstSize;                     // of the first source checked
    std::vector<std::pair<std::size_t, FrameSize>> m_others;  // sources of another size, by index after AllKept
    std::size_t m_keptOpen;
    std::vector<file::FileIdentity> m_identities;  // of the sources from m_keptOpen on
};

}  // namespace kinestrip
