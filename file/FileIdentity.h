// Which file, as it stands now: a cache keyed by it reads a file again once
// it was replaced (another inode at the path) or changed (another size or
// time of change), and not otherwise.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "file/PosixFile.h"

namespace file {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    auto operator<=>(const FileIdentity&) const = default;
};

// The identity of an open file; nullopt when it cannot be asked.
std::optional<FileIdentity> IdentityOf(const PosixFile& file);
// The identity of what path names now, asked without opening it; nullopt
// when it names nothing.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Opens a regular file for reading, as PosixFile::OpenForReading does, with
// its identity as the open's own check saw it: no system call more.
PosixFile OpenForReadingWithIdentity(const std::string& path, int& error, FileIdentity& identity);

}  // namespace file
