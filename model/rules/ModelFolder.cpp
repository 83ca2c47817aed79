/*
 * Works out which files a model folder gets and copies them there. An empty field stands for the
 * folder's own file, a rule ModelFileOf applies for looking and playing, and MakeModelFolder by
 * copying nothing. ModelFilesInTheWay foretells which copies would meet an existing file, so that
 * the caller can choose between Keep and Replace before MakeModelFolder runs. Both leave out a
 * source that already is its own destination.
 */
#include "model/rules/ModelFolder.h"

#include <filesystem>
#include <system_error>

#include "file/PosixFile.h"
#include "platform/kernel/kernel32.h"

using file::ErrorText;

namespace {

// Whether the source is the very file it would be copied to.
bool IsTheFileItself(const std::string& source, const std::string& destination) {
    std::error_code error;
    // Compares the files themselves, not the spelling of their paths, so a link or a roundabout
    // path to the same file is recognised. If the comparison fails, as when the destination does
    // not exist, the answer is false.
    return std::filesystem::equivalent(source, destination, error);
}

bool Exists(const std::string& path) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link counts as existing. A
    // failed look gives a type other than not_found and therefore counts as existing too.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

std::string FolderPrefix(const std::string& folder) {
    // An empty text stays empty; adding the separator would turn it into the root folder.
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::string ModelFileOf(const std::string& field, const std::string& folder, const char* fixedName) {
    if (!field.empty()) return field;
    return folder.empty() ? std::string() : FolderPrefix(folder) + fixedName;
}

ModelSources ModelFilesOf(const ModelSources& fields, const std::string& folder) {
    ModelSources files;
    for (const ModelField& field : kModelFields)
        files.*field.path = ModelFileOf(fields.*field.path, folder, field.fixedName);
    return files;
}

bool FolderPathTaken(const std::string& folder) {
    // A path that cannot be looked at (no permission) is not taken for free.
    return Exists(folder);
}

std::string CreateModelFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The result of create_directories is not used, because it is false for a folder that was
    // already there. What counts is that a folder stands at the path afterwards; the second call
    // sets error anew.
    if (!error && std::filesystem::is_directory(folder, error)) return {};
    return error ? ErrorText(error.value()) : "it is not a folder";
}

std::vector<std::string> ModelFilesInTheWay(const std::string& folder, const ModelSources& fields) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    for (const ModelField& field : kModelFields) {
        const std::string& source = fields.*field.path;
        const std::string destination = FolderPrefix(folder) + field.fixedName;
        if (!source.empty() && Exists(destination) && !IsTheFileItself(source, destination))
            names.emplace_back(field.fixedName);
    }
    return names;
}

std::string FolderName(const std::string& folder) {
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // For "/models/hero/" the trimmed path yields "hero"; untrimmed, the part after the last slash
    // would be empty. The root "/" has no name of its own and is returned as it stands.
    const std::string own = std::filesystem::path(trimmed).filename().string();
    return own.empty() ? folder : own;
}

std::string HeldFilesText(const std::string& folder, const std::vector<std::string>& names) {
    std::string text = FolderName(folder) + " already holds ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names read "move.ks, jump.ks and move.wav": the last one is joined by "and", those
        // between by a comma.
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

std::vector<ModelFileFailure> MakeModelFolder(const std::string& folder, const ModelSources& fields,
                                              ExistingModelFile existing) {
    const std::string prefix = FolderPrefix(folder);
    std::vector<ModelFileFailure> failures;
    // Walking the table backwards gives the order of kModelFileNames: jump.wav, move.wav, jump.ks,
    // move.ks.
    for (auto field = kModelFields.rbegin(); field != kModelFields.rend(); ++field) {
        const std::string destination = prefix + field->fixedName;
        // No folder is not the current folder: the files would land wherever
        // the program happened to start.
        if (folder.empty()) {
            failures.push_back({destination, DescribeError(ERROR_PATH_NOT_FOUND)});
            continue;
        }
        const std::string& source = fields.*field->path;
        // Nothing is to be copied here, so the folder's own file only has to exist. Copying a file
        // onto itself is skipped for both values of existing.
        if (source.empty() || IsTheFileItself(source, destination)) {
            if (!Exists(destination)) failures.push_back({destination, DescribeError(ERROR_FILE_NOT_FOUND)});
            continue;
        }
        // Replacing copies under a hidden name and renames it over the old
        // file, so a copy that fails leaves the old one as it was.
        const BOOL failIfExists = existing == ExistingModelFile::Keep ? TRUE : FALSE;
        // With Keep a destination that exists makes the copy fail, and it is listed like other
        // failures. The error has to be read right after the copy, before another call can change
        // it.
        if (!CopyFile(source.c_str(), destination.c_str(), failIfExists))
            failures.push_back({destination, DescribeError(GetLastError())});
    }
    return failures;
}
