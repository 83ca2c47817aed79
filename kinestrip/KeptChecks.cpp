/*
 * Carries what the first check of a source found over to the time its frame is wanted again. Keep
 * fills the records from several threads, AllKept sorts the differing sizes once they are in, and
 * SizeOf then searches them. Recall rebuilds a plain bitmap's layout from its record, and falls
 * back to a full check when the file had to be reopened and its identity differs.
 */
#include "kinestrip/KeptChecks.h"

#include <algorithm>
#include <utility>

namespace kinestrip {

// m_keptOpen is cut to count before m_identities is sized from it, so the order of the members
// matters: 10 sources with 4 kept open leave 6 identities, and source 7 has identity 3.
KeptChecks::KeptChecks(std::size_t count, std::size_t keptOpen)
    : m_kept(count), m_keptOpen(std::min(keptOpen, count)), m_identities(count - m_keptOpen) {}

void KeptChecks::Keep(std::size_t index, CheckedBitmap&& checked) {
    const FrameSize size = checked.Size();
    {
        std::lock_guard lock(m_sizesMutex);
        // The first check to arrive sets the common size; it need not be source 0's.
        if (!m_firstSize) m_firstSize = size;
        if (size != *m_firstSize) m_others.emplace_back(index, size);
    }
    if (!checked.streamed) return;
    // No lock from here on: a source touches only its own elements.
    Kept& kept = m_kept[index];
    kept.pixelOffset = checked.layout.pixelOffset;
    if (index < m_keptOpen)
        kept.file = std::move(checked.file);
    else
        m_identities[index - m_keptOpen] = checked.identity;
}

void KeptChecks::AllKept() {
    std::sort(m_others.begin(), m_others.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

FrameSize KeptChecks::SizeOf(std::size_t index) const {
    // With other sizes at 2 and 5, asking for 3 lands on 5, so 3 has the first size.
    const auto other = std::lower_bound(m_others.begin(), m_others.end(), index,
                                        [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
    return other != m_others.end() && other->first == index ? other->second : *m_firstSize;
}

std::optional<CheckedBitmap> KeptChecks::Recall(std::size_t index, const SourceList& sources, FrameSize size,
                                                FrameResult& refusal, const CheckContext& context) {
    Kept& kept = m_kept[index];
    // Zeroed so that Streamed turns false: the kept file can be moved out only once.
    const std::uint32_t pixelOffset = std::exchange(kept.pixelOffset, 0);
    CheckedBitmap bitmap;
    if (kept.file.IsOpen()) {
        bitmap.file = std::move(kept.file);
    } else {
        const std::string path(sources.Path(index));
        int error = 0;
        bitmap.file = file::OpenForReadingWithIdentity(path, error, bitmap.identity);
        if (!bitmap.file.IsOpen()) {
            refusal = Refuse(path, FrameStatus::CannotOpen, "cannot open: " + file::ErrorText(error));
            return std::nullopt;
        }
        if (bitmap.identity != m_identities[index - m_keptOpen])
            return sources.WithSource(index,
                                      [&](const FrameSource& source) { return CheckSource(source, refusal, context); });
    }
    bitmap.layout.width = size.width;
    bitmap.layout.height = size.height;
    bitmap.layout.bitCount = 24;
    bitmap.layout.compression = bmp::kRgb;
    bitmap.layout.pixelOffset = pixelOffset;
    bitmap.layout.sourceRowBytes = bmp::FrameRowBytes(size.width);
    bitmap.layout.blockSize = bitmap.layout.sourceRowBytes * std::uint64_t(bitmap.layout.rows());
    bitmap.streamed = true;
    return bitmap;
}

}  // namespace kinestrip
