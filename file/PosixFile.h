// An open file descriptor that closes itself, with the few whole-buffer
// operations our readers and writers need. Errors come back as errno values so a
// caller can say why in words (std::strerror).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <sys/types.h>

struct stat;

namespace file {

class PosixFile {
public:
    PosixFile() = default;
    explicit PosixFile(int fd) : m_fd(fd) {}
    PosixFile(PosixFile&& other) noexcept : m_fd(other.Release()) {}
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;
    ~PosixFile() { Close(); }

    // Opens a regular file for reading; on failure the result is not open and
    // error holds errno, or kNotARegularFile for a FIFO, socket or device,
    // which is never waited on (opening a FIFO would block until a writer came).
    static PosixFile OpenForReading(const std::string& path, int& error);
    // The same, with the file's size as the open's own check saw it: one
    // system call fewer than asking Size() next.
    static PosixFile OpenForReading(const std::string& path, int& error, std::int64_t& size);

    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    // Closes now; returns errno of a failed close (a late write error), else 0.
    int Close();
    int Release();

    // Size of a regular file, or -1 with errno in error.
    std::int64_t Size(int& error) const;
    // Reads up to buffer.size() bytes at offset; returns how many arrived
    // (fewer only at the end of the file), or -1 with errno in error.
    std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer, int& error) const;
    // Reads at the current position; same result as ReadAt.
    std::int64_t Read(std::span<std::uint8_t> buffer, int& error) const;
    // Writes all of data; returns 0, or errno when a write failed part way.
    int WriteAll(std::span<const std::uint8_t> data) const;

private:
    int m_fd = -1;
};

// The error of a path that names something other than a regular file or a
// folder: no errno value says that.
inline constexpr int kNotARegularFile = 1 << 20;

// Opens path with flags, never blocking on a FIFO or a device: it is refused
// with kNotARegularFile (a folder with EISDIR) before anything is read from or
// written to it. Returns the descriptor, or -1 with the reason in error;
// size, where given, receives the file's size as the check found it.
int OpenRegularFile(const std::string& path, int flags, int& error, mode_t mode = 0, std::int64_t* size = nullptr);
// The same, with what the check said of the file in info.
int OpenRegularFile(const std::string& path, int flags, int& error, struct stat& info);

// Writes all of data to a descriptor; returns 0, or errno when a write
// failed part way (EIO for a file that takes nothing).
int WriteAll(int descriptor, std::span<const std::uint8_t> data);
// The same at `offset` bytes from the start, over what is there, leaving the
// descriptor's position where it was.
int WriteAllAt(int descriptor, std::uint64_t offset, std::span<const std::uint8_t> data);

// "No such file or directory" and the like, for messages.
std::string ErrorText(int error);

}  // namespace file
