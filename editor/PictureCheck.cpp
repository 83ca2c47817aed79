#include "editor/PictureCheck.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bmp/BitmapFile.h"
#include "decoding/Problem.h"
#include "file/PosixFile.h"
#include "image/ImageFile.h"

std::string PictureFileProblem(const std::string& path) {
    int error = 0;
    std::int64_t size = -1;
    const file::PosixFile file = file::PosixFile::OpenForReading(path, error, size);
    if (!file.IsOpen() || size < 0) return "cannot be opened: " + file::ErrorText(error);
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(std::uint64_t(size), bmp::kHeaderWindow));
    const std::int64_t got = file.ReadAt(0, start, error);
    if (got < 0) return "cannot be read: " + file::ErrorText(error);
    start.resize(std::size_t(got));
    const image::Kind kind = image::KindOf(start);
    if (kind == image::Kind::Png) return image::ReadPngSize(path) ? "" : "is not a PNG file that can be read";
    if (kind == image::Kind::Neither) return image::kNeitherKind;
    decoding::Problem problem;
    if (!bmp::ParseHeaders(start, std::uint64_t(size), problem)) return problem.reason;
    return "";
}
