/*
 * Recognises picture files by their opening bytes and passes them, still open, to the matching
 * decoder. ReadImageFile wraps the whole read so that running out of memory becomes a refusal;
 * inside it, a probe at offset 0 picks the PNG or bitmap reader. The folder listing applies the
 * same test without decoding, and the size query stops at the PNG header.
 */
#include "image/ImageFile.h"

#include <cerrno>
#include <filesystem>
#include <new>

#include "decoding/Problem.h"
#include "file/NaturalOrder.h"
#include "image/PngFile.h"

using file::ErrorText;
using file::kNotARegularFile;
using file::PosixFile;

namespace image {

using decoding::Problem;
using decoding::Refusal;
using decoding::Refuse;

namespace {

std::optional<Picture> ReadImageFileOrThrow(const std::string& path, Problem& problem) {
    int error = 0;
    std::int64_t size = -1;
    const PosixFile file = PosixFile::OpenForReading(path, error, size);
    // A directory is reported in the same words as other paths that are not regular files.
    if (error == EISDIR) error = kNotARegularFile;
    if (!file.IsOpen())
        return Refuse(problem, Refusal::CannotOpen, "cannot open \"" + path + "\": " + ErrorText(error));
    std::uint8_t start[sizeof kPngSignature] = {};
    // A negative size counts as a failed read: cast to unsigned for ReadPngFrom, it would become
    // enormous.
    const std::int64_t got = size < 0 ? -1 : file.ReadAt(0, start, error);
    if (got < 0) return Refuse(problem, Refusal::CannotOpen, "cannot read \"" + path + "\": " + ErrorText(error));
    // Said as what it is: no kind of picture can be empty, whatever its name.
    if (got == 0) return Refuse(problem, Refusal::NotABitmap, "an empty file, not a picture");
    // Only the bytes read are passed on, so the zeros left in start by a short file are not
    // judged.
    const Kind kind = KindOf(std::span(start, std::size_t(got)));
    if (kind == Kind::Png) return ReadPngFrom(file, std::uint64_t(size), problem);
    if (kind == Kind::Neither) return Refuse(problem, Refusal::NotABitmap, kNeitherKind);
    std::optional<bmp::Bitmap> bitmap = bmp::ReadBitmapFrom(file, path, problem);
    if (!bitmap) return std::nullopt;
    return Picture(std::move(*bitmap));
}

}  // namespace

Kind KindOf(std::span<const std::uint8_t> fileStart) {
    if (IsPng(fileStart)) return Kind::Png;
    // A lone "B" is Neither, while the two bytes "BM" already make a Bitmap.
    const bool bitmap = fileStart.empty() || (fileStart.size() >= 2 && fileStart[0] == 'B' && fileStart[1] == 'M');
    return bitmap ? Kind::Bitmap : Kind::Neither;
}

bool IsPictureFile(const std::string& path) {
    int error = 0;
    const PosixFile file = PosixFile::OpenForReading(path, error);
    std::uint8_t start[sizeof kPngSignature] = {};
    const std::int64_t got = file.IsOpen() ? file.ReadAt(0, start, error) : -1;
    // The test for got > 0 is needed because KindOf calls an empty file a Bitmap.
    return got > 0 && KindOf(std::span(start, std::size_t(got))) != Kind::Neither;
}

std::vector<std::string> PicturesInFolder(const std::string& folder) {
    std::vector<std::string> pictures;
    std::error_code error;
    // With error passed, a folder that cannot be opened gives an empty range instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        if (IsPictureFile(path)) pictures.push_back(path);
    }
    file::SortNaturally(pictures);
    return pictures;
}

std::optional<Picture> ReadPngFrom(const PosixFile& file, std::uint64_t size, Problem& problem,
                                   std::vector<std::uint8_t> storage) {
    // The storage is given away here, so a refused file does not return it to the caller.
    std::optional<PngPicture> png = DecodePngFile(file, size, problem, std::move(storage));
    if (!png) return std::nullopt;
    return Picture{png->header.width, png->header.height, std::move(png->frame)};
}

std::optional<Picture> ReadImageFile(const std::string& path, Problem& problem) {
    try {
        return ReadImageFileOrThrow(path, problem);
    } catch (const std::bad_alloc&) {
        return Refuse(problem, Refusal::OutOfMemory, "cannot read \"" + path + "\": not enough memory");
    }
}

std::optional<PictureSize> ReadPngSize(const std::string& path) {
    int error = 0;
    const PosixFile file = PosixFile::OpenForReading(path, error);
    std::uint8_t start[kPngHeaderBytes] = {};
    const std::int64_t got = file.IsOpen() ? file.ReadAt(0, start, error) : -1;
    if (got < 0) return std::nullopt;
    Problem problem;
    try {
        // A file shorter than the header is refused here, as is one whose dimensions or frame
        // exceed the reader's limits; the reason in problem is dropped.
        const std::optional<PngHeader> header = ReadPngHeader(std::span(start, std::size_t(got)), problem);
        if (!header) return std::nullopt;
        return PictureSize{header->width, header->height};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace image
