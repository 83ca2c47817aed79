/*
 * Creates a folder path step by step from the outside in, recording what it made so that a
 * failure, or the caller later, can undo just that.
 */
#include "file/Folders.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace file {

int MakeFolders(const std::string& path, std::vector<std::string>& made) {
    made.clear();
    // Each prefix of the path that ends before a slash, then the path.
    std::vector<std::string> steps;
    // "/a//b/c" gives "/a", "/a//b" and then the whole path; the doubled slash adds no step.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (path[slash - 1] != '/') steps.push_back(path.substr(0, slash));
    steps.push_back(path);
    for (const std::string& step : steps) {
        if (::mkdir(step.c_str(), 0777) == 0) {
            made.push_back(step);
            continue;
        }
        // Saved at once, since the stat below and the rmdir calls can overwrite errno.
        const int error = errno;
        struct stat status {};
        if (error == EEXIST && ::stat(step.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        RemoveMadeFolders(made);
        made.clear();
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

void RemoveMadeFolders(const std::vector<std::string>& made) {
    // Children go before parents, as rmdir refuses a folder that is not empty.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) ::rmdir(folder->c_str());
}

}  // namespace file
