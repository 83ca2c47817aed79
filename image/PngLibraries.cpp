/*
 * Fills three tables of function pointers, one each for libspng, zlib and libdeflate, by looking
 * the functions up by name at run time. Each accessor keeps its table in a function-local static,
 * so the first call does the loading, threads that arrive meanwhile wait for it, and later calls
 * only return the pointer. A failed load is kept as well: the accessor then gives null for the
 * rest of the run, without another try.
 */
#include "image/PngLibraries.h"

#include <optional>

#include "file/SharedLibrary.h"

namespace image {

const SpngLibrary* Spng() {
    static const auto spng =
        file::OpenLibrary<SpngLibrary>(kSpngName, [](file::SharedLibrary& library, SpngLibrary& t) {
            // The chain stops at the first name that does not bind and yields false. The compiler
            // cannot check a name against its field, whose type comes from the header, so each
            // pair must be kept matched by hand.
            return library.Bind(t.CtxNew, "spng_ctx_new") && library.Bind(t.CtxFree, "spng_ctx_free") &&
                   library.Bind(t.StrError, "spng_strerror") && library.Bind(t.SetPngStream, "spng_set_png_stream") &&
                   library.Bind(t.SetImageLimits, "spng_set_image_limits") &&
                   library.Bind(t.SetChunkLimits, "spng_set_chunk_limits") &&
                   library.Bind(t.SetOption, "spng_set_option") && library.Bind(t.GetIhdr, "spng_get_ihdr") &&
                   library.Bind(t.GetTrns, "spng_get_trns") && library.Bind(t.GetRowInfo, "spng_get_row_info") &&
                   library.Bind(t.DecodeImage, "spng_decode_image") && library.Bind(t.DecodeRow, "spng_decode_row") &&
                   library.Bind(t.DecodeChunks, "spng_decode_chunks") && library.Bind(t.SetIhdr, "spng_set_ihdr") &&
                   library.Bind(t.SetPlte, "spng_set_plte") && library.Bind(t.SetTrns, "spng_set_trns") &&
                   library.Bind(t.EncodeImage, "spng_encode_image") && library.Bind(t.EncodeRow, "spng_encode_row");
        });
    return spng ? &*spng : nullptr;
}

const ZlibLibrary* Zlib() {
    static const auto zlib =
        file::OpenLibrary<ZlibLibrary>(kZlibName, [](file::SharedLibrary& library, ZlibLibrary& t) {
            // deflateInit_ is bound because deflateInit is a macro and no symbol of that name can
            // be looked up.
            return library.Bind(t.DeflateInit_, "deflateInit_") && library.Bind(t.DeflateReset, "deflateReset") &&
                   library.Bind(t.DeflateParams, "deflateParams") && library.Bind(t.Deflate, "deflate") &&
                   library.Bind(t.DeflateEnd, "deflateEnd") && library.Bind(t.Crc32, "crc32");
        });
    return zlib ? &*zlib : nullptr;
}

const DeflateLibrary* Deflate() {
    static const auto deflate =
        file::OpenLibrary<DeflateLibrary>(kDeflateName, [](file::SharedLibrary& library, DeflateLibrary& t) {
            return library.Bind(t.AllocDecompressor, "libdeflate_alloc_decompressor") &&
                   library.Bind(t.FreeDecompressor, "libdeflate_free_decompressor") &&
                   library.Bind(t.DecompressEx, "libdeflate_deflate_decompress_ex") &&
                   library.Bind(t.Crc32, "libdeflate_crc32");
        });
    // Null here is no error for reading: ReadsImageData then answers false and libspng decodes the
    // file.
    return deflate ? &*deflate : nullptr;
}

}  // namespace image
