// A file in memory that paths can name, so a fuzzer can hand its bytes to
// code that opens files by path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MemoryFile {
public:
    explicit MemoryFile(const char* name) : m_fd(::memfd_create(name, MFD_CLOEXEC)) {
        if (m_fd < 0) __builtin_trap();
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }
    void Write(const std::uint8_t* data, std::size_t size) const {
        if (size > 0 && ::pwrite(m_fd, data, size, 0) != ssize_t(size)) __builtin_trap();
    }
    std::vector<std::uint8_t> Read() const {
        const off_t size = ::lseek(m_fd, 0, SEEK_END);
        std::vector<std::uint8_t> bytes(std::size_t(size < 0 ? 0 : size));
        if (!bytes.empty() && ::pread(m_fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) __builtin_trap();
        return bytes;
    }

private:
    int m_fd;
};
