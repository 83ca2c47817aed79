// libspng, zlib and libdeflate, opened when the first PNG is read or written
// (zlib: the first APNG): a make of bitmaps, and every command that touches
// no PNG, starts without loading and relocating them, nor the maths library
// libspng brings.
#pragma once

#include <libdeflate.h>
#include <spng.h>
#include <zlib.h>

namespace image {

// The sonames of the versions the headers describe.
inline constexpr const char* kSpngName = "libspng.so.0";
inline constexpr const char* kZlibName = "libz.so.1";
inline constexpr const char* kDeflateName = "libdeflate.so.0";

struct SpngLibrary {
    decltype(&spng_ctx_new) CtxNew;
    decltype(&spng_ctx_free) CtxFree;
    decltype(&spng_strerror) StrError;
    decltype(&spng_set_png_stream) SetPngStream;
    decltype(&spng_set_image_limits) SetImageLimits;
    decltype(&spng_set_chunk_limits) SetChunkLimits;
    decltype(&spng_set_option) SetOption;
    decltype(&spng_get_ihdr) GetIhdr;
    decltype(&spng_get_trns) GetTrns;
    decltype(&spng_get_row_info) GetRowInfo;
    decltype(&spng_decode_image) DecodeImage;
    decltype(&spng_decode_row) DecodeRow;
    decltype(&spng_decode_chunks) DecodeChunks;
    decltype(&spng_set_ihdr) SetIhdr;
    decltype(&spng_set_plte) SetPlte;
    decltype(&spng_set_trns) SetTrns;
    decltype(&spng_encode_image) EncodeImage;
    decltype(&spng_encode_row) EncodeRow;
};

struct ZlibLibrary {
    decltype(&deflateInit_) DeflateInit_;
    decltype(&deflateReset) DeflateReset;
    decltype(&deflateParams) DeflateParams;
    decltype(&deflate) Deflate;
    decltype(&deflateEnd) DeflateEnd;
    decltype(&crc32) Crc32;

    // deflateInit, which the header defines as a macro.
    int DeflateInit(z_stream* stream, int level) const {
        return DeflateInit_(stream, level, ZLIB_VERSION, int(sizeof(z_stream)));
    }
};

struct DeflateLibrary {
    decltype(&libdeflate_alloc_decompressor) AllocDecompressor;
    decltype(&libdeflate_free_decompressor) FreeDecompressor;
    decltype(&libdeflate_deflate_decompress_ex) DecompressEx;
    decltype(&libdeflate_crc32) Crc32;
};

// The library's functions, loaded on the first call; null when it cannot be.
const SpngLibrary* Spng();
const ZlibLibrary* Zlib();
const DeflateLibrary* Deflate();

}  // namespace image
