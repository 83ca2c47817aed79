#include "bmp/BitmapFile.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BMP_HAVE_SSSE3_PATH 1
// glibc 2.36's <sys/platform/x86.h> spells bool as C's _Bool, which clang
// takes in C++ for no type: clang builds (the fuzzers) ask the compiler.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
// The C library has read the processor's features at start. Asking
// __builtin_cpu_supports has libgcc read them all again as the program
// starts: a dozen cpuid instructions, each of which leaves a virtual machine
// (about 40 µs of every run there).
#define BMP_CPU_HAS(glibcName, gccName) CPU_FEATURE_ACTIVE(glibcName)
#else
#define BMP_CPU_HAS(glibcName, gccName) __builtin_cpu_supports(gccName)
#endif
#endif

namespace bmp {
namespace {

void SwapPixelsPortable(std::uint8_t* pixels, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i, pixels += 3) std::swap(pixels[0], pixels[2]);
}

#ifdef BMP_HAVE_SSSE3_PATH
// 16 pixels are 48 bytes, three registers; a pixel may straddle two of them,
// so each output register gathers bytes from its neighbours too (0x80 gives 0).
__attribute__((target("ssse3"))) void SwapPixelsSsse3(std::uint8_t* pixels, std::uint64_t count) {
    const __m128i first = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -128);
    const __m128i firstFromSecond =
        _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 1);
    const __m128i secondFromFirst =
        _mm_setr_epi8(-128, 15, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
    const __m128i second = _mm_setr_epi8(0, -128, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -128, 15);
    const __m128i secondFromThird =
        _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 0, -128);
    const __m128i thirdFromSecond =
        _mm_setr_epi8(14, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
    const __m128i third = _mm_setr_epi8(-128, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    for (; count >= 16; count -= 16, pixels += 48) {
        auto* block = reinterpret_cast<__m128i*>(pixels);
        const __m128i a = _mm_loadu_si128(block);
        const __m128i b = _mm_loadu_si128(block + 1);
        const __m128i c = _mm_loadu_si128(block + 2);
        _mm_storeu_si128(block, _mm_or_si128(_mm_shuffle_epi8(a, first), _mm_shuffle_epi8(b, firstFromSecond)));
        _mm_storeu_si128(block + 1,
                         _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, secondFromFirst), _mm_shuffle_epi8(b, second)),
                                      _mm_shuffle_epi8(c, secondFromThird)));
        _mm_storeu_si128(block + 2, _mm_or_si128(_mm_shuffle_epi8(b, thirdFromSecond), _mm_shuffle_epi8(c, third)));
    }
    SwapPixelsPortable(pixels, count);
}

bool HaveSsse3() {
    static const bool have = BMP_CPU_HAS(SSSE3, "ssse3");
    return have;
}

// Which bytes of 32 output bytes at `out` are a pixel's first byte (taken
// from two bytes on) when `phase` is 0, or its third (from two bytes back)
// when it is 2: 0x80 selects in a byte blend.
constexpr std::array<std::uint8_t, 32> TakenFromNeighbour(int out, int phase) {
    std::array<std::uint8_t, 32> mask{};
    for (int i = 0; i < 32; ++i) mask[std::size_t(i)] = (out + i) % 3 == phase ? 0x80 : 0;
    return mask;
}

// 32 pixels are 96 bytes, three registers of 32. Every output byte is its
// own byte, or the one two places on or back: three loads a register apart
// by two bytes, blended. The loads that would reach outside the block are
// made by shifting its first and last register instead. The block is read
// whole before any of it is written.
__attribute__((target("avx2"))) inline __m256i Load32(const void* at) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline void Store32(void* at, __m256i value) {
    _mm256_storeu_si256(static_cast<__m256i*>(at), value);
}

__attribute__((target("avx2"))) void SwapPixelsAvx2(std::uint8_t* pixels, std::uint64_t count) {
    static constexpr std::array<std::array<std::uint8_t, 32>, 3> kFromOn = {
        TakenFromNeighbour(0, 0), TakenFromNeighbour(32, 0), TakenFromNeighbour(64, 0)};
    static constexpr std::array<std::array<std::uint8_t, 32>, 3> kFromBack = {
        TakenFromNeighbour(0, 2), TakenFromNeighbour(32, 2), TakenFromNeighbour(64, 2)};
    const __m256i fromOn0 = Load32(kFromOn[0].data()), fromBack0 = Load32(kFromBack[0].data());
    const __m256i fromOn1 = Load32(kFromOn[1].data()), fromBack1 = Load32(kFromBack[1].data());
    const __m256i fromOn2 = Load32(kFromOn[2].data()), fromBack2 = Load32(kFromBack[2].data());
    for (; count >= 32; count -= 32, pixels += 96) {
        const __m256i own0 = Load32(pixels), own1 = Load32(pixels + 32), own2 = Load32(pixels + 64);
        const __m256i on0 = Load32(pixels + 2), back1 = Load32(pixels + 30), on1 = Load32(pixels + 34);
        const __m256i back2 = Load32(pixels + 62);
        // own0 two bytes later (its first two bytes are never taken), own2
        // two bytes earlier (its last two never either).
        const __m256i back0 = _mm256_alignr_epi8(own0, _mm256_permute2x128_si256(own0, own0, 0x08), 14);
        const __m256i on2 = _mm256_alignr_epi8(_mm256_permute2x128_si256(own2, own2, 0x81), own2, 2);
        Store32(pixels, _mm256_blendv_epi8(_mm256_blendv_epi8(own0, on0, fromOn0), back0, fromBack0));
        Store32(pixels + 32, _mm256_blendv_epi8(_mm256_blendv_epi8(own1, on1, fromOn1), back1, fromBack1));
        Store32(pixels + 64, _mm256_blendv_epi8(_mm256_blendv_epi8(own2, on2, fromOn2), back2, fromBack2));
    }
    SwapPixelsSsse3(pixels, count);
}

bool HaveAvx2() {
    static const bool have = BMP_CPU_HAS(AVX2, "avx2");
    return have;
}

// Where byte i of 64 output bytes at `out` comes from, counted from `from`:
// a pixel's first and third bytes change places.
constexpr std::array<std::uint8_t, 64> SwappedIndices(int out, int from) {
    std::array<std::uint8_t, 64> indices{};
    for (int i = 0; i < 64; ++i) {
        const int at = out + i;
        indices[std::size_t(i)] = std::uint8_t(at - at % 3 + 2 - at % 3 - from);
    }
    return indices;
}

// 64 pixels are 192 bytes, three registers of 64; each output register is
// one two-register byte permutation of the block, which is read whole before
// any of it is written. The middle one takes its bytes from 32 to 159.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void SwapPixelsVbmi(std::uint8_t* pixels, std::uint64_t count) {
    static constexpr auto kFirst = SwappedIndices(0, 0);
    static constexpr auto kSecond = SwappedIndices(64, 32);
    static constexpr auto kThird = SwappedIndices(128, 64);
    const __m512i first = _mm512_loadu_si512(kFirst.data());
    const __m512i second = _mm512_loadu_si512(kSecond.data());
    const __m512i third = _mm512_loadu_si512(kThird.data());
    for (; count >= 64; count -= 64, pixels += 192) {
        const __m512i a = _mm512_loadu_si512(pixels);
        const __m512i b = _mm512_loadu_si512(pixels + 64);
        const __m512i c = _mm512_loadu_si512(pixels + 128);
        const __m512i middleLow = _mm512_loadu_si512(pixels + 32);
        const __m512i middleHigh = _mm512_loadu_si512(pixels + 96);
        _mm512_storeu_si512(pixels, _mm512_permutex2var_epi8(a, first, b));
        _mm512_storeu_si512(pixels + 64, _mm512_permutex2var_epi8(middleLow, second, middleHigh));
        _mm512_storeu_si512(pixels + 128, _mm512_permutex2var_epi8(b, third, c));
    }
    SwapPixelsSsse3(pixels, count);
}

bool HaveVbmi() {
    static const bool have = BMP_CPU_HAS(AVX512_VBMI, "avx512vbmi") && BMP_CPU_HAS(AVX512BW, "avx512bw");
    return have;
}
#endif

using SwapPixels = void (*)(std::uint8_t* pixels, std::uint64_t count);

void SwapRows(SwapPixels swapPixels, std::span<std::uint8_t> rows, std::int32_t width, std::uint64_t rowBytes) {
    if (width <= 0 || rowBytes == 0) return;
    // Rows shorter than their pixels would overlap: swap only what a row holds.
    const std::uint64_t pixelsPerRow = std::min<std::uint64_t>(std::uint64_t(width), rowBytes / 3);
    for (std::uint64_t start = 0; start < rows.size(); start += rowBytes) {
        const std::uint64_t wholePixels = std::min(pixelsPerRow, (rows.size() - start) / 3);
        swapPixels(rows.data() + start, wholePixels);
    }
}

SwapPixels KernelCode(SwapKernel kernel) {
    switch (kernel) {
#ifdef BMP_HAVE_SSSE3_PATH
        case SwapKernel::Ssse3: return SwapPixelsSsse3;
        case SwapKernel::Avx2: return SwapPixelsAvx2;
        case SwapKernel::Avx512Vbmi: return SwapPixelsVbmi;
#else
        case SwapKernel::Ssse3:
        case SwapKernel::Avx2:
        case SwapKernel::Avx512Vbmi: break;
#endif
        case SwapKernel::Portable: break;
    }
    return SwapPixelsPortable;
}

}  // namespace

std::vector<SwapKernel> SwapKernelsHere() {
    std::vector<SwapKernel> kernels{SwapKernel::Portable};
#ifdef BMP_HAVE_SSSE3_PATH
    if (HaveSsse3()) kernels.push_back(SwapKernel::Ssse3);
    if (HaveSsse3() && HaveAvx2()) kernels.push_back(SwapKernel::Avx2);
    if (HaveSsse3() && HaveVbmi()) kernels.push_back(SwapKernel::Avx512Vbmi);
#endif
    return kernels;
}

void SwapRedBlue24With(SwapKernel kernel, std::span<std::uint8_t> rows, std::int32_t width, std::uint64_t rowBytes) {
    SwapRows(KernelCode(kernel), rows, width, rowBytes);
}

void SwapRedBlue24(std::span<std::uint8_t> rows, std::int32_t width, std::uint64_t rowBytes) {
    static const SwapPixels widest = KernelCode(SwapKernelsHere().back());
    SwapRows(widest, rows, width, rowBytes);
}

}  // namespace bmp
