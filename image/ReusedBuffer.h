// Scratch memory a thread takes again for picture after picture.
//
// A buffer of a few hundred KiB freed after each picture goes back to the
// system and comes again as fresh pages, each a page fault: reading many
// small PNG files that way spent a sixth of its time in the kernel. Kept
// per thread, a buffer is used again at once; one larger than kKeptBytes
// (a 512² RGBA picture's rows) is freed after use, so what a thread keeps
// between pictures is bounded. Larger pictures were measured no slower so:
// the system maps their buffers whole, and there is more work per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace image {

class ReusedBuffer {
public:
    static constexpr std::size_t kKeptBytes = std::size_t{1} << 20;

    // size bytes, not initialised, until the lease ends. Throws
    // std::bad_alloc when there is not the memory.
    class Lease {
    public:
        explicit Lease(ReusedBuffer& buffer, std::size_t size) : buffer_(buffer), bytes_(buffer.Take(size), size) {}
        ~Lease() { buffer_.Give(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::span<std::uint8_t> Bytes() const { return bytes_; }

    private:
        ReusedBuffer& buffer_;
        std::span<std::uint8_t> bytes_;
    };

private:
    std::uint8_t* Take(std::size_t size) {
        if (size > capacity_) {
            bytes_.reset();
            capacity_ = 0;
            bytes_.reset(new std::uint8_t[size]);
            capacity_ = size;
        }
        return bytes_.get();
    }
    void Give() {
        if (capacity_ <= kKeptBytes) return;
        bytes_.reset();
        capacity_ = 0;
    }

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t capacity_ = 0;
};

}  // namespace image
