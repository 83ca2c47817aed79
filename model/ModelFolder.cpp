/*
 * Prepares a model's folder and fills it with copies of the chosen files. FolderPathTaken and
 * CreateModelFolder deal with the folder itself; MakeModelFolder creates none, so the folder has
 * to stand before it is called, and it reports failures file by file.
 */
#include "model/ModelFolder.h"

#include <filesystem>
#include <system_error>

#include "file/PosixFile.h"
#include "platform/kernel/kernel32.h"

using file::ErrorText;

std::string FolderPrefix(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

bool FolderPathTaken(const std::string& folder) {
    std::error_code error;
    // A path that cannot be looked at (no permission) is not taken for free.
    const auto status = std::filesystem::symlink_status(folder, error);
    // symlink_status does not follow a link, so a link whose target is gone still counts as taken.
    return status.type() != std::filesystem::file_type::not_found;
}

std::string CreateModelFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return {};
    return error ? ErrorText(error.value()) : "it is not a folder";
}

std::vector<ModelFileFailure> MakeModelFolder(const std::string& folder, const ModelSources& sources) {
    const std::string prefix = FolderPrefix(folder);
    // Must keep the order of kModelFileNames: index 0 pairs jumpSound with jump.wav, and a swap
    // would store a file under another's name.
    const std::array<const std::string*, 4> from = {&sources.jumpSound, &sources.moveSound, &sources.jumpFrames,
                                                    &sources.moveFrames};
    std::vector<ModelFileFailure> failures;
    for (std::size_t i = 0; i < kModelFileNames.size(); ++i) {
        const std::string destination = prefix + kModelFileNames[i];
        // No folder is not the current folder: the files would land wherever
        // the program happened to start.
        if (folder.empty()) {
            failures.push_back({destination, DescribeError(ERROR_PATH_NOT_FOUND)});
            continue;
        }
        // TRUE makes CopyFile fail when the destination exists.
        if (!CopyFile(from[i]->c_str(), destination.c_str(), TRUE))
            failures.push_back({destination, DescribeError(GetLastError())});
    }
    return failures;
}
