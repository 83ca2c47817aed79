/*
 * Looks up pictures by file identity and frame, reads on a miss, and keeps the result within a
 * byte limit. A map finds the pictures and a list orders them by last showing; each map entry
 * holds its iterator into that list, so both must change together.
 */
#include "editor/EntryPixels.h"

#include "image/ImageFile.h"
#include "kinestrip/FrameOfStrip.h"

std::shared_ptr<const bmp::Frame> EntryPixels::PixelsOf(const kinestrip::FrameSource& entry) {
    const std::optional<file::FileIdentity> identity = file::IdentityOf(entry.path);
    if (!identity) return nullptr;
    const Key key{*identity, entry.stripFrame.value_or(kNoFrame)};
    if (auto found = m_kept.find(key); found != m_kept.end()) {
        // Splicing moves the node to the front without invalidating the stored iterator.
        m_recency.splice(m_recency.begin(), m_recency, found->second.recency);
        return found->second.picture;
    }
    // Should the file change while it is read, it has another identity by
    // the next showing, and is read again then.
    std::shared_ptr<const bmp::Frame> picture = Read(entry);
    // A failed read is not kept, so the next showing tries again.
    if (picture) Keep(key, picture);
    return picture;
}

// Leaves the recency order alone, so asking here does not protect a picture from being dropped.
std::optional<kinestrip::KnownPixels> EntryPixels::KnownPixelsOf(const kinestrip::FrameSource& entry) const {
    const std::optional<file::FileIdentity> identity = file::IdentityOf(entry.path);
    if (!identity) return std::nullopt;
    const auto found = m_kept.find(Key{*identity, entry.stripFrame.value_or(kNoFrame)});
    if (found == m_kept.end()) return std::nullopt;
    return kinestrip::KnownPixels{*identity, found->second.picture};
}

std::shared_ptr<const bmp::Frame> EntryPixels::Read(const kinestrip::FrameSource& entry) {
    ++m_filesRead;
    auto picture = std::make_shared<bmp::Frame>();
    if (entry.IsStripFrame()) {
        const kinestrip::FrameRead read = kinestrip::ReadFrame(entry.path, *entry.stripFrame, picture->frame);
        if (read.outcome != kinestrip::FrameRead::Outcome::Read) return nullptr;
        picture->width = read.header.width;
        picture->height = read.header.height;
        return picture;
    }
    decoding::Problem problem;
    std::optional<image::Picture> decoded = image::ReadImageFile(entry.path, problem);
    if (!decoded) return nullptr;
    return std::make_shared<const bmp::Frame>(std::move(*decoded));
}

// The key must not be kept yet, which PixelsOf ensures by calling only after a miss.
void EntryPixels::Keep(const Key& key, const std::shared_ptr<const bmp::Frame>& picture) {
    const std::size_t bytes = picture->frame.size();
    // Without this check, a picture above the limit would empty the list and the loop would then
    // read its missing last element.
    if (bytes > m_mostBytes) return;
    while (m_bytes + bytes > m_mostBytes) {
        const auto oldest = m_kept.find(m_recency.back());
        m_bytes -= oldest->second.picture->frame.size();
        m_kept.erase(oldest);
        m_recency.pop_back();
    }
    m_recency.push_front(key);
    m_kept.emplace(key, Kept{picture, m_recency.begin()});
    m_bytes += bytes;
}
