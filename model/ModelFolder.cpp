#include "model/ModelFolder.h"

#include "platform/kernel/kernel32.h"

std::string FolderPrefix(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::vector<ModelFileFailure> MakeModelFolder(const std::string& folder, const ModelSources& sources) {
    const std::string prefix = FolderPrefix(folder);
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
        if (!CopyFile(from[i]->c_str(), destination.c_str(), TRUE))
            failures.push_back({destination, DescribeError(GetLastError())});
    }
    return failures;
}
