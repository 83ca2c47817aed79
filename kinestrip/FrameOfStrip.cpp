/*
 * Reads one frame of a strip by its index without walking the strip for every request. A cache
 * shared by the whole process maps a file's identity to the offsets of its records and drops the
 * least recently used strips when it would hold too many offsets. ReadFrame uses one descriptor
 * for both the lookup and the read, and judges the header before it makes room for pixels.
 */
#include "kinestrip/FrameOfStrip.h"

#include <limits>

#include "kinestrip/KinestripReader.h"
#include "kinestrip/StripIndex.h"

namespace kinestrip {

RecordStarts RecordStartsCache::StartsOf(const file::PosixFile& strip) {
    const std::optional<file::FileIdentity> identity = file::IdentityOf(strip);
    if (!identity) return std::make_shared<const std::vector<std::uint64_t>>();
    // Walked under the lock, so that the checks of a make, which ask about
    // one strip from many threads at once, walk it once. Should the file
    // change during the walk, its identity changes with it and the next
    // question walks again.
    const std::lock_guard hold(m_lock);
    if (auto found = m_strips.find(*identity); found != m_strips.end()) {
        // Splicing moves the list node itself, so the iterator kept in the entry stays valid.
        m_recency.splice(m_recency.begin(), m_recency, found->second.recency);
        return found->second.starts;
    }
    ++m_walks;
    StripIndex index = IndexStrip(strip, {.startsKept = std::numeric_limits<std::uint64_t>::max()});
    auto starts = std::make_shared<const std::vector<std::uint64_t>>(std::move(index.starts));
    // A failed walk is not remembered, so the next question tries again. A list larger than the
    // whole cache is returned but not kept, which also ensures that the loop below ends: at the
    // latest, an empty cache has room.
    if (!index.Readable() || starts->size() > kMostStarts) return starts;
    while (m_startsKept + starts->size() > kMostStarts) {
        // The map entry goes before its key leaves the recency list, since the key is what finds
        // it. Callers still holding the evicted starts share ownership of them and are not
        // affected.
        auto oldest = m_strips.find(m_recency.back());
        m_startsKept -= oldest->second.starts->size();
        m_strips.erase(oldest);
        m_recency.pop_back();
    }
    // The key is listed first because the entry stores an iterator to it.
    m_recency.push_front(*identity);
    m_strips.emplace(*identity, Entry{starts, m_recency.begin()});
    m_startsKept += starts->size();
    return starts;
}

std::uint64_t RecordStartsCache::Walks() const {
    const std::lock_guard hold(m_lock);
    return m_walks;
}

RecordStartsCache& SharedRecordStarts() {
    static RecordStartsCache cache;
    return cache;
}

FrameRead ReadFrame(const std::string& path, std::uint64_t index, std::vector<std::uint8_t>& pixels,
                    const std::function<bool(const FrameHeader&)>& accept) {
    FrameRead read;
    int error = 0;
    const file::PosixFile file = file::PosixFile::OpenForReading(path, error);
    if (!file.IsOpen()) {
        read.error = "cannot open: " + file::ErrorText(error);
        return read;
    }
    const RecordStarts starts = SharedRecordStarts().StartsOf(file);
    KinestripReader reader;
    if (!reader.Borrow(file)) {
        read.error = reader.Error();
        return read;
    }
    read.wholeFrames = starts->size();
    if (index >= starts->size()) {
        read.outcome = FrameRead::Outcome::NoSuchFrame;
        return read;
    }
    // In a strip of 3 by 2 frames each record is 24 bytes of header and 24 of pixels, so index 2
    // resumes at byte 96.
    reader.ResumeAt((*starts)[index]);
    switch (reader.NextHeader(read.header)) {
        case KinestripReader::Step::Record: break;
        case KinestripReader::Step::Failed: read.error = reader.Error(); return read;
        case KinestripReader::Step::End:
        case KinestripReader::Step::CutShort:
            // It shrank since its starts were found.
            read.wholeFrames = index;
            read.outcome = FrameRead::Outcome::NoSuchFrame;
            return read;
    }
    if (!IsLoadableFrame(read.header)) {
        read.outcome = FrameRead::Outcome::NotLoadable;
        return read;
    }
    // The caller can decline on the header alone, before pixels is touched; an empty accept takes
    // every loadable frame.
    if (accept && !accept(read.header)) {
        read.outcome = FrameRead::Outcome::Declined;
        return read;
    }
    // imageSize has just been matched against the picture's size, so a false claim in the file
    // cannot set this allocation. If the read then fails, pixels is already resized and its
    // content is not a frame.
    pixels.resize(read.header.imageSize);
    if (!reader.ReadBlock(pixels)) {
        read.error = reader.Error();
        return read;
    }
    read.outcome = FrameRead::Outcome::Read;
    return read;
}

}  // namespace kinestrip
