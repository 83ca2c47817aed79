/*
 * Each of the two functions opens its library once, on the first call, and fills a table of
 * function pointers by symbol name. The function-local static keeps the outcome for the life of
 * the process, so later calls return the same pointer, or the same null without another attempt.
 */
#include "image/EncoderLibraries.h"

#include <optional>

#include "file/SharedLibrary.h"

namespace image {

const CgifLibrary* Cgif() {
    static const auto cgif =
        file::OpenLibrary<CgifLibrary>(kCgifName, [](file::SharedLibrary& library, CgifLibrary& t) {
            // The && chain stops at the first symbol that does not bind, and the false result
            // reports the whole table as unusable.
            return library.Bind(t.NewGif, "cgif_newgif") && library.Bind(t.AddFrame, "cgif_addframe") &&
                   library.Bind(t.Close, "cgif_close");
        });
    return cgif ? &*cgif : nullptr;
}

const WebpLibrary* Webp() {
    static const auto webp =
        file::OpenLibrary<WebpLibrary>(kWebpName, [](file::SharedLibrary& library, WebpLibrary& t) {
            return library.Bind(t.ConfigInitInternal, "WebPConfigInitInternal") &&
                   library.Bind(t.ValidateConfig, "WebPValidateConfig") &&
                   library.Bind(t.PictureInitInternal, "WebPPictureInitInternal") &&
                   library.Bind(t.PictureImportRGBA, "WebPPictureImportRGBA") &&
                   library.Bind(t.PictureImportRGBX, "WebPPictureImportRGBX") &&
                   library.Bind(t.PictureFree, "WebPPictureFree") && library.Bind(t.Encode, "WebPEncode") &&
                   library.Bind(t.MemoryWriterInit, "WebPMemoryWriterInit") &&
                   library.Bind(t.MemoryWrite, "WebPMemoryWrite") &&
                   library.Bind(t.MemoryWriterClear, "WebPMemoryWriterClear");
        });
    return webp ? &*webp : nullptr;
}

}  // namespace image
