// The decoder seam: one call reads a picture file of any kind the program
// takes, bitmap or PNG, chosen by what the file holds, not by its name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bmp/BitmapFile.h"
#include "decoding/Problem.h"
#include "file/PosixFile.h"

namespace image {

enum class Kind { Bitmap, Png, Neither };

// The decoder for a file that starts with these bytes: PNG by its signature,
// the bitmap reader by "BM" (and for an empty file, which it names as such);
// a file with neither (a text named .png) is no picture, which kNeitherKind
// says.
Kind KindOf(std::span<const std::uint8_t> fileStart);
inline constexpr const char* kNeitherKind = "not a picture: it starts as neither a bitmap (\"BM\") nor a PNG file";

// A decoded picture as a 24-bit frame (bmp::Frame): rows in the order the
// height says, as in a kinestrip record: positive is bottom row first.
using Picture = bmp::Frame;

// Opens, checks and decodes a picture file; the file is closed on every path.
// Returns nullopt with the reason in problem, also when memory for the frame
// cannot be had ("not enough memory"); nothing is thrown.
std::optional<Picture> ReadImageFile(const std::string& path, decoding::Problem& problem);

// Whether a path names a regular file that starts as a bitmap ("BM") or a
// PNG file does; nothing else is read, and a FIFO is never waited on.
bool IsPictureFile(const std::string& path);

// Every bitmap and PNG file directly in folder (IsPictureFile), in natural
// order (walk2 before walk10); none for a folder that cannot be read.
std::vector<std::string> PicturesInFolder(const std::string& folder);

// Decodes a PNG file of size bytes from an open descriptor, read in pieces,
// into storage's memory where it is large enough (see DecodePngFile).
// Throws std::bad_alloc when memory runs out.
std::optional<Picture> ReadPngFrom(const file::PosixFile& file, std::uint64_t size, decoding::Problem& problem,
                                   std::vector<std::uint8_t> storage = {});

// The width and height a PNG file's header gives, checked; nullopt for a file
// that is not a readable PNG.
struct PictureSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
std::optional<PictureSize> ReadPngSize(const std::string& path);

}  // namespace image
