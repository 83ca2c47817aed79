#include "image/PngUnfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace image {

namespace {

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Of the left, upper and upper-left bytes, the one nearest to left + upper - upper-left; ties go in that order.
std::uint8_t PaethPredictor(int left, int upper, int upperLeft) {
    const int towardsLeft = std::abs(upper - upperLeft);
    const int towardsUpper = std::abs(left - upperLeft);
    const int towardsUpperLeft = std::abs(left + upper - 2 * upperLeft);
    if (towardsLeft <= towardsUpper && towardsLeft <= towardsUpperLeft) return std::uint8_t(left);
    if (towardsUpper <= towardsUpperLeft) return std::uint8_t(upper);
    return std::uint8_t(upperLeft);
}

// A byte at a time: every pixel size, every machine.
template <int kBytes>
void UnfilterBytes(std::uint8_t filter, const std::uint8_t* filtered, std::uint8_t* out, const std::uint8_t* previous,
                   std::size_t length) {
    const std::size_t first = std::min<std::size_t>(kBytes, length);  // the first pixel has nothing left of it
    switch (filter) {
        case kSub:
            for (std::size_t i = 0; i < first; ++i) out[i] = filtered[i];
            for (std::size_t i = first; i < length; ++i) out[i] = std::uint8_t(filtered[i] + out[i - kBytes]);
            break;
        case kAverage:
            for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(filtered[i] + previous[i] / 2);
            for (std::size_t i = first; i < length; ++i)
                out[i] = std::uint8_t(filtered[i] + (out[i - kBytes] + previous[i]) / 2);
            break;
        default:
            for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(filtered[i] + previous[i]);
            for (std::size_t i = first; i < length; ++i)
                out[i] = std::uint8_t(filtered[i] + PaethPredictor(out[i - kBytes], previous[i], previous[i - kBytes]));
            break;
    }
}

#if defined(__SSE2__)

// A pixel of kBytes bytes in the low lanes of a register, and back: only
// its own bytes are read and written, so the last pixel of a row stays in it.
template <int kBytes>
__m128i LoadPixel(const std::uint8_t* at) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, at, kBytes);
    return _mm_cvtsi32_si128(int(pixel));
}

template <int kBytes>
void StorePixel(std::uint8_t* at, __m128i pixel) {
    const auto bytes = std::uint32_t(_mm_cvtsi128_si32(pixel));
    std::memcpy(at, &bytes, kBytes);
}

// |value| of each 16-bit lane.
__m128i Absolute16(__m128i value) { return _mm_max_epi16(value, _mm_sub_epi16(_mm_setzero_si128(), value)); }

// Each pixel depends on the one left of it: the channels of a pixel are
// worked out side by side, the pixels one after another.
template <int kBytes>
void UnfilterPixels(std::uint8_t filter, const std::uint8_t* filtered, std::uint8_t* out, const std::uint8_t* previous,
                    std::size_t length) {
    const __m128i zero = _mm_setzero_si128();
    if (filter == kSub) {
        __m128i left = zero;
        for (std::size_t i = 0; i + kBytes <= length; i += kBytes) {
            left = _mm_add_epi8(LoadPixel<kBytes>(filtered + i), left);
            StorePixel<kBytes>(out + i, left);
        }
    } else if (filter == kAverage) {
        const __m128i lowBits = _mm_set1_epi8(1);
        __m128i left = zero;
        for (std::size_t i = 0; i + kBytes <= length; i += kBytes) {
            const __m128i upper = LoadPixel<kBytes>(previous + i);
            // _mm_avg_epu8 rounds up: taking the odd bit away again gives the floor the format wants.
            const __m128i mean =
                _mm_sub_epi8(_mm_avg_epu8(left, upper), _mm_and_si128(_mm_xor_si128(left, upper), lowBits));
            left = _mm_add_epi8(LoadPixel<kBytes>(filtered + i), mean);
            StorePixel<kBytes>(out + i, left);
        }
    } else {
        // In 16-bit lanes, so left + upper - 2 × upper-left cannot overflow.
        const __m128i lowByte = _mm_set1_epi16(0xFF);
        __m128i left = zero;
        __m128i upperLeft = zero;
        for (std::size_t i = 0; i + kBytes <= length; i += kBytes) {
            const __m128i upper = _mm_unpacklo_epi8(LoadPixel<kBytes>(previous + i), zero);
            const __m128i fromUpper = _mm_sub_epi16(upper, upperLeft);
            const __m128i fromLeft = _mm_sub_epi16(left, upperLeft);
            const __m128i towardsLeft = Absolute16(fromUpper);
            const __m128i towardsUpper = Absolute16(fromLeft);
            const __m128i towardsUpperLeft = Absolute16(_mm_add_epi16(fromUpper, fromLeft));
            const __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(towardsLeft, towardsUpper),
                                                 _mm_cmpgt_epi16(towardsLeft, towardsUpperLeft));
            const __m128i notUpper = _mm_cmpgt_epi16(towardsUpper, towardsUpperLeft);
            const __m128i upperOrCorner =
                _mm_or_si128(_mm_andnot_si128(notUpper, upper), _mm_and_si128(notUpper, upperLeft));
            const __m128i predicted =
                _mm_or_si128(_mm_andnot_si128(notLeft, left), _mm_and_si128(notLeft, upperOrCorner));
            const __m128i sample = _mm_unpacklo_epi8(LoadPixel<kBytes>(filtered + i), zero);
            left = _mm_and_si128(_mm_add_epi16(sample, predicted), lowByte);
            upperLeft = upper;
            StorePixel<kBytes>(out + i, _mm_packus_epi16(left, left));
        }
    }
}

#endif

template <int kBytes>
void Unfilter(std::uint8_t filter, const std::uint8_t* filtered, std::uint8_t* out, const std::uint8_t* previous,
              std::size_t length) {
#if defined(__SSE2__)
    if constexpr (kBytes >= 3) return UnfilterPixels<kBytes>(filter, filtered, out, previous, length);
#endif
    UnfilterBytes<kBytes>(filter, filtered, out, previous, length);
}

}  // namespace

bool UnfilterRow(std::uint8_t filter, const std::uint8_t* filtered, std::uint8_t* out, const std::uint8_t* previous,
                 std::size_t length, int bytesPerPixel) {
    if (filter > kLastPngFilter) return false;
    if (filter == kNone) {
        if (out != filtered) std::memcpy(out, filtered, length);
        return true;
    }
    if (filter == kUp) {
        for (std::size_t i = 0; i < length; ++i) out[i] = std::uint8_t(filtered[i] + previous[i]);
        return true;
    }
    switch (bytesPerPixel) {
        case 1: Unfilter<1>(filter, filtered, out, previous, length); break;
        case 2: Unfilter<2>(filter, filtered, out, previous, length); break;
        case 3: Unfilter<3>(filter, filtered, out, previous, length); break;
        default: Unfilter<4>(filter, filtered, out, previous, length); break;
    }
    return true;
}

}  // namespace image
