#include "bmp/BitmapFile.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BMP_HAVE_SSSE3_PATH 1
#endif

namespace bmp {
namespace {

void SwapPixelsPortable(std::uint8_t* pixels, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i, pixels += 3)
        std::swap(pixels[0], pixels[2]);
}

#ifdef BMP_HAVE_SSSE3_PATH
// 16 pixels are 48 bytes, three registers; a pixel may straddle two of them,
// so each output register gathers bytes from its neighbours too (0x80 gives 0).
__attribute__((target("ssse3"))) void SwapPixelsSsse3(std::uint8_t* pixels, std::uint64_t count)
{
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

bool HaveSsse3()
{
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

// Where byte i of 64 output bytes at `out` comes from, counted from `from`:
// a pixel's first and third bytes change places.
constexpr std::array<std::uint8_t, 64> SwappedIndices(int out, int from)
{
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
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void SwapPixelsVbmi(std::uint8_t* pixels, std::uint64_t count)
{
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

bool HaveVbmi()
{
    static const bool have = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return have;
}
#endif

}  // namespace

void SwapRedBlue24(std::span<std::uint8_t> rows, std::int32_t width, std::uint64_t rowBytes)
{
    if (width <= 0 || rowBytes == 0) return;
    // Rows shorter than their pixels would overlap: swap only what a row holds.
    const std::uint64_t pixelsPerRow = std::min<std::uint64_t>(std::uint64_t(width), rowBytes / 3);
    auto swapPixels = SwapPixelsPortable;
#ifdef BMP_HAVE_SSSE3_PATH
    if (HaveSsse3()) swapPixels = SwapPixelsSsse3;
    if (HaveVbmi()) swapPixels = SwapPixelsVbmi;
#endif
    for (std::uint64_t start = 0; start < rows.size(); start += rowBytes) {
        const std::uint64_t wholePixels = std::min(pixelsPerRow, (rows.size() - start) / 3);
        swapPixels(rows.data() + start, wholePixels);
    }
}

}  // namespace bmp
