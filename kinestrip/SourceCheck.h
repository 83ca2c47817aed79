// The checks a frame's source passes before any record is written: a picture
// file (BMP or PNG) opened, its headers read and, unless its rows can be
// streamed, decoded; or a frame read from a kinestrip file; or pixels known
// already, taken while their file is as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "bmp/BitmapFile.h"
#include "file/FileIdentity.h"
#include "file/PosixFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameMemory.h"
#include "kinestrip/OutputStrip.h"

namespace kinestrip {

inline FrameResult Refuse(std::string_view path, FrameStatus status, std::string reason) {
    return FrameResult{std::string(path), status, std::move(reason)};
}

// A picture whose headers were checked against the file, open for reading.
// A PNG file gives a layout of its size alone.
struct CheckedBitmap {
    file::PosixFile file;
    file::FileIdentity identity;  // of a picture file, as it was opened
    bmp::Layout layout;
    // Plain 24-bit bitmap rows are streamed from the file, not decoded.
    bool streamed = false;
    // Decoded pixels for every kind that is not streamed, held in memory the
    // make charges for them.
    FrameMemory::Lease decoded;

    FrameSize Size() const;
    // The decoded pixels as the frame of the layout's size they are.
    bmp::FrameView Decoded() const { return {layout.width, layout.height, decoded.pixels}; }
};

// What a check needs beside its source: the size the strip's frames have, if
// it is known (a picture of another size is refused before it is decoded),
// and the memory to decode into (none: each frame gets its own).
struct CheckContext {
    const std::optional<FrameSize>& stripSize;
    FrameMemory* memory = nullptr;
    // A PNG file's header alone is read and checked, its rows left to be
    // decoded when the frame is taken again (a PNG's check then gives its
    // size and no pixels); pixels known already are not copied either.
    bool pngHeaderOnly = false;

    // Whether a frame of this size fits the strip; else the refusal says why.
    bool Fits(const std::string& path, FrameSize size, FrameResult& refusal) const {
        if (!stripSize) return true;
        auto mismatch = SizeRefusal(path, size, *stripSize);
        if (!mismatch) return true;
        refusal = std::move(*mismatch);
        return false;
    }
};

// Checks a picture file or a strip's frame, as the source names it: the
// checked source, or nullopt with the reason in refusal.
std::optional<CheckedBitmap> CheckSource(const FrameSource& source, FrameResult& refusal, const CheckContext& context);

}  // namespace kinestrip
