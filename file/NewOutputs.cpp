#include "file/NewOutputs.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "file/StopOnSignal.h"

namespace file {

namespace {

// Which file an output names: an existing file by device and inode, a new
// one by its folder's device and inode and its name there.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // empty for an existing file
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOfExisting(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino, {}};
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }  // npos + 1 is 0

std::string StoppedText() {
    const char* name = ::sigdescr_np(StopOnSignal::Requested());
    return std::string("stopped by a signal (") + (name ? name : "unknown") + ")";
}

// An output's hidden file, and what putting it in place did.
struct Pending {
    std::string hidden;      // its name beside the output, while it exists
    bool exchanged = false;  // the hidden name holds the old file, swapped out
    bool created = false;    // the output's name was free and is now taken
};

}  // namespace

OutputFailure NewOutputs::Check(std::span<const std::string> outputs, std::span<const std::string> inputs) {
    m_places.clear();
    std::vector<Identity> taken;
    for (const std::string& input : inputs)
        if (auto identity = IdentityOfExisting(input)) taken.push_back(*identity);
    const std::size_t inputCount = taken.size();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        auto refuse = [&](std::string reason) { return OutputFailure{i, std::move(reason)}; };
        std::string path = outputs[i];
        if (path.empty()) return refuse(ErrorText(ENOENT));
        if (path.back() == '/') return refuse(ErrorText(EISDIR));
        struct stat info {};
        bool exists = ::lstat(path.c_str(), &info) == 0;
        if (!exists && errno != ENOENT) return refuse(ErrorText(errno));
        if (exists && S_ISLNK(info.st_mode)) {
            // Written through to the file the link names, which keeps the link.
            const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
            if (!resolved) {
                if (errno != ENOENT) return refuse(ErrorText(errno));
                char target[PATH_MAX];
                const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
                return refuse("it is a symbolic link to \"" +
                              (length < 0 ? std::string("?") : std::string(target, std::size_t(length))) +
                              "\", which does not exist");
            }
            path = resolved.get();
            exists = ::stat(path.c_str(), &info) == 0;
            if (!exists) return refuse(ErrorText(errno));
        }
        if (exists && S_ISDIR(info.st_mode)) return refuse(ErrorText(EISDIR));
        if (exists && !S_ISREG(info.st_mode)) return refuse(ErrorText(kNotARegularFile));

        int error = 0;
        Place place{OpenFolderForNewFiles(FolderOf(path), error), BaseName(path), std::nullopt};
        if (!place.folder.IsOpen()) return refuse(ErrorText(error));
        Identity identity{info.st_dev, info.st_ino, {}};
        if (exists) {
            place.keptMode = info.st_mode & 07777;
        } else {
            struct stat folder {};
            if (::fstat(place.folder.Descriptor(), &folder) != 0) return refuse(ErrorText(errno));
            identity = Identity{folder.st_dev, folder.st_ino, place.name};
        }
        for (std::size_t j = 0; j < taken.size(); ++j) {
            if (taken[j] != identity) continue;
            return refuse(j < inputCount ? "it is the file being read"
                                         : "it is also the output " + outputs[j - inputCount]);
        }
        taken.push_back(identity);
        m_places.push_back(std::move(place));
    }
    return {};
}

OutputFailure NewOutputs::Write(std::span<const FillNewFile> fills) {
    if (fills.size() != m_places.size()) return {0, ErrorText(EINVAL)};  // not the outputs Check took
    const StopOnSignal stopOnSignal;
    std::vector<Pending> pending(m_places.size());
    auto removeHidden = [&] {
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (!pending[i].hidden.empty()) ::unlinkat(m_places[i].folder.Descriptor(), pending[i].hidden.c_str(), 0);
    };
    auto fail = [&](std::size_t i, std::string reason) {
        removeHidden();
        return OutputFailure{i, std::move(reason)};
    };

    for (std::size_t i = 0; i < m_places.size(); ++i) {
        const Place& place = m_places[i];
        PosixFile hidden(CreateHiddenScratch(place.folder.Descriptor(), place.name, 0666, pending[i].hidden));
        if (!hidden.IsOpen()) return fail(i, ErrorText(errno));
        int error = place.keptMode && ::fchmod(hidden.Descriptor(), *place.keptMode) != 0 ? errno : 0;
        if (error == 0) error = fills[i](hidden.Descriptor());
        if (error == 0) error = hidden.Close();
        if (StopOnSignal::Requested() != 0) return fail(i, StoppedText());
        if (error != 0) return fail(i, ErrorText(error));
    }
    if (!StopOnSignal::Commit()) return fail(0, StoppedText());

    // Each new file takes its place by one rename; an old file is swapped out
    // under the hidden name, so that a later failure can swap it back.
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        const int folder = m_places[i].folder.Descriptor();
        const char* name = m_places[i].name.c_str();
        Pending& each = pending[i];
        struct stat old {};
        int error = 0;
        if (::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) != 0) {
            error = ::renameat2(folder, each.hidden.c_str(), folder, name, RENAME_NOREPLACE) == 0 ? 0 : errno;
            if (error == EINVAL) error = ::renameat(folder, each.hidden.c_str(), folder, name) == 0 ? 0 : errno;
            each.created = error == 0;
        } else if (!S_ISREG(old.st_mode)) {
            error = S_ISDIR(old.st_mode) ? EISDIR : kNotARegularFile;  // put there since Check
        } else if (::renameat2(folder, each.hidden.c_str(), folder, name, RENAME_EXCHANGE) == 0) {
            each.exchanged = true;
        } else {
            // A file system that cannot swap: replaced by a plain rename,
            // which no later failure can take back.
            error = ::renameat(folder, each.hidden.c_str(), folder, name) == 0 ? 0 : errno;
        }
        if (error == 0) {
            if (!each.exchanged) each.hidden.clear();
            continue;
        }
        for (std::size_t j = i; j-- > 0;) {
            const int before = m_places[j].folder.Descriptor();
            const char* named = m_places[j].name.c_str();
            if (pending[j].exchanged)
                ::renameat2(before, pending[j].hidden.c_str(), before, named, RENAME_EXCHANGE);
            else if (pending[j].created)
                ::unlinkat(before, named, 0);
        }
        return fail(i, ErrorText(error));
    }
    removeHidden();
    return {};
}

}  // namespace file
