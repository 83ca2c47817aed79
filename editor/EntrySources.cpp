#include "editor/EntrySources.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "editor/PictureCheck.h"
#include "file/PosixFile.h"
#include "image/ImageFile.h"
#include "kinestrip/StripFacts.h"

using kinestrip::FrameSource;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;

namespace {

// Whether the file can be opened for reading. A folder cannot, as on the
// desktop, although the C library here opens one; a FIFO or a device is
// refused rather than waited on.
bool CanOpenForReading(const std::string& path) {
    int error = 0;
    const int fd = file::OpenRegularFile(path, O_RDONLY | O_CLOEXEC, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool IsKinestripName(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ks";
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::vector<FrameSource> EntriesFor(const std::string& path, std::string& problem) {
    if (IsKinestripName(path)) return StripFramesOf(path, problem);
    std::vector<FrameSource> entries;
    // A picture that cannot be read would show nothing and fail at Make: it stays out.
    auto addPicture = [&](const std::string& picture) {
        if (const std::string why = PictureFileProblem(picture); !why.empty()) {
            if (!problem.empty()) problem += "\n";
            problem += picture + " cannot be added: " + why;
            return;
        }
        entries.push_back(FrameSource{picture, std::nullopt});
    };
    if (IsFolder(path)) {
        const std::vector<std::string> pictures = image::PicturesInFolder(path);
        for (const std::string& picture : pictures) addPicture(picture);
        if (pictures.empty()) problem = path + " holds no bitmap or PNG file";
    } else if (CanOpenForReading(path)) {
        addPicture(path);
    } else {
        problem = "This is not .bmp file!";
    }
    return entries;
}

std::vector<FrameSource> StripFramesOf(const std::string& path, std::string& problem) {
    const StripFacts facts = StripFactsOf(path);
    if (facts.Usable()) return FramesOfStrip(path, facts.frames);
    problem = path + " is " + facts.problem;
    return {};
}

std::vector<FrameSource> FramesOfStrip(const std::string& path, std::uint64_t count) {
    std::vector<FrameSource> frames;
    for (std::uint64_t index = 0; index < count; ++index) frames.push_back(FrameSource{path, index});
    return frames;
}
