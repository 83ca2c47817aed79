// cgif and libwebp, opened when the first GIF or WebP is written: every
// other command and window starts without loading and relocating them.
#pragma once

#include <cgif.h>
#include <webp/encode.h>

namespace image {

// The sonames of the versions the headers describe.
inline constexpr const char* kCgifName = "libcgif.so.0";
inline constexpr const char* kWebpName = "libwebp.so.7";

struct CgifLibrary {
    decltype(&cgif_newgif) NewGif;
    decltype(&cgif_addframe) AddFrame;
    decltype(&cgif_close) Close;
};

struct WebpLibrary {
    decltype(&WebPConfigInitInternal) ConfigInitInternal;
    decltype(&WebPValidateConfig) ValidateConfig;
    decltype(&WebPPictureInitInternal) PictureInitInternal;
    decltype(&WebPPictureImportRGBA) PictureImportRGBA;
    decltype(&WebPPictureImportRGBX) PictureImportRGBX;
    decltype(&WebPPictureFree) PictureFree;
    decltype(&WebPEncode) Encode;
    decltype(&WebPMemoryWriterInit) MemoryWriterInit;
    decltype(&WebPMemoryWrite) MemoryWrite;
    decltype(&WebPMemoryWriterClear) MemoryWriterClear;

    // WebPConfigInit and WebPPictureInit, which the header defines inline.
    int ConfigInit(WebPConfig* config) const {
        return ConfigInitInternal(config, WEBP_PRESET_DEFAULT, 75.f, WEBP_ENCODER_ABI_VERSION);
    }
    int PictureInit(WebPPicture* picture) const { return PictureInitInternal(picture, WEBP_ENCODER_ABI_VERSION); }
};

// The library's functions, loaded on the first call; null when it cannot be.
const CgifLibrary* Cgif();
const WebpLibrary* Webp();

}  // namespace image
