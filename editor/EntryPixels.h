// The one reader of a list entry's pixels in the editor, for picture files
// (bitmaps and PNG files) and strip frames alike. What it read is kept for
// the entries last shown, up to a number of bytes, keyed by the file as it
// stands (file::FileIdentity): a file that changed on disk is read again,
// one that did not is read once, so a preview that steps through entries
// already shown opens no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bmp/BitmapFile.h"
#include "file/FileIdentity.h"
#include "kinestrip/Converter.h"

class EntryPixels {
public:
    static constexpr std::size_t kMostBytes = std::size_t{64} << 20;

    explicit EntryPixels(std::size_t mostBytes = kMostBytes) : m_mostBytes(mostBytes) {}

    // The entry's pixels as its file holds them now; nullptr when they
    // cannot be read (no such file or frame, not a picture).
    std::shared_ptr<const bmp::Frame> PixelsOf(const kinestrip::FrameSource& entry);

    // The entry's pixels if they are kept and its file is as it was when
    // they were read, for a make to take; nothing is read.
    std::optional<kinestrip::KnownPixels> KnownPixelsOf(const kinestrip::FrameSource& entry) const;

    // How many times a file was read, for the tests of what is kept.
    std::uint64_t FilesRead() const { return m_filesRead; }

private:
    struct Key {
        file::FileIdentity file;
        std::uint64_t frame;  // the strip frame's index, or kNoFrame for a picture file
        auto operator<=>(const Key&) const = default;
    };
    static constexpr std::uint64_t kNoFrame = ~std::uint64_t{0};
    struct Kept {
        std::shared_ptr<const bmp::Frame> picture;
        std::list<Key>::iterator recency;
    };

    std::shared_ptr<const bmp::Frame> Read(const kinestrip::FrameSource& entry);
    void Keep(const Key& key, const std::shared_ptr<const bmp::Frame>& picture);

    std::size_t m_mostBytes;
    std::size_t m_bytes = 0;
    std::map<Key, Kept> m_kept;
    std::list<Key> m_recency;  // most recently shown first
    std::uint64_t m_filesRead = 0;
};
