// Counts the opens of one file by anyone, through inotify: what a test of a
// cache needs to tell that a file was not read again. Consecutive opens with
// no close between them may count as one, so a count says "opened" or "not
// opened", not how often.
#pragma once

#include <cstdint>
#include <string>

class FileOpens {
public:
    explicit FileOpens(const std::string& path);
    ~FileOpens();
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // The opens since the watch began or since the last call.
    std::uint64_t Take();

private:
    int m_inotify = -1;
};
