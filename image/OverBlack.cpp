#include "image/OverBlack.h"

#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace image {

namespace {

#if defined(__SSE2__) && defined(__x86_64__)

// Two pixels' colour samples, 16 bits a lane, weighed by the alpha in each
// pixel's fourth lane, as WeighByAlpha does (no lane passes 65535 on the way).
__m128i WeighTwoPixels(__m128i pixels) {
    const __m128i alphas = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
    const __m128i weighed = _mm_add_epi16(_mm_mullo_epi16(pixels, alphas), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(weighed, _mm_srli_epi16(weighed, 8)), 8);
}

// The red, green, blue bytes of the two pixels in the low 32 bits of each half of a word, side by side.
std::uint64_t TwoRgb(std::uint64_t twoRgbx) { return (twoRgbx & 0xFFFFFF) | ((twoRgbx >> 8) & 0xFFFFFF000000); }

#endif

}  // namespace

void CompositeOverBlack(const std::uint8_t* rgba, std::uint8_t* rgb, std::int32_t width) {
    std::int32_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4, rgba += 16, rgb += 12) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba));
        const __m128i weighed = _mm_packus_epi16(WeighTwoPixels(_mm_unpacklo_epi8(pixels, zero)),
                                                 WeighTwoPixels(_mm_unpackhi_epi8(pixels, zero)));
        const std::uint64_t first = TwoRgb(std::uint64_t(_mm_cvtsi128_si64(weighed)));
        const std::uint64_t second = TwoRgb(std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(weighed, weighed))));
        std::memcpy(rgb, &first, 6);
        std::memcpy(rgb + 6, &second, 6);
    }
#endif
    for (; x < width; ++x, rgba += 4, rgb += 3) {
        rgb[0] = WeighByAlpha(rgba[0], rgba[3]);
        rgb[1] = WeighByAlpha(rgba[1], rgba[3]);
        rgb[2] = WeighByAlpha(rgba[2], rgba[3]);
    }
}

void CompositeOverBlack(const std::uint16_t* rgba, std::uint8_t* rgb, std::int32_t width) {
    constexpr std::uint64_t kFull = 65535;
    constexpr std::uint64_t kFullSquared = kFull * kFull;  // colour × alpha of an opaque white
    for (std::int32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const std::uint64_t alpha = rgba[3];
        for (int channel = 0; channel < 3; ++channel)
            rgb[channel] = std::uint8_t((rgba[channel] * alpha * 255 + kFullSquared / 2) / kFullSquared);
    }
}

}  // namespace image
