// Animated WebP through libwebp's animation encoder, which stores each frame
// as what changed and may merge frames that show the same picture.
#include <webp/encode.h>
#include <webp/mux.h>

#include <new>

#include "image/AnimationEncoder.h"

namespace image {

namespace {

class WebpEncoder final : public AnimationEncoder {
public:
    explicit WebpEncoder(const EncoderSetup& setup) : m_setup(setup) {}

    ~WebpEncoder() override {
        if (m_encoder) WebPAnimEncoderDelete(m_encoder);
    }

    bool Start(std::string& error) {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&m_config))
            return Failed("libwebp's version differs from its header", error);
        options.anim_params.loop_count = int(m_setup.options.plays);
        m_config.lossless = m_setup.options.quality ? 0 : 1;
        if (m_setup.options.quality) m_config.quality = float(*m_setup.options.quality);
        // Pixels under full transparency are not kept: their colour is never seen.
        m_config.exact = 0;
        m_encoder = WebPAnimEncoderNew(int(Width()), int(Height()), &options);
        if (!m_encoder) return Failed("not enough memory", error);
        return true;
    }

    bool AddFrame(const RgbaFrame& frame, std::uint64_t played, std::string& error) override {
        std::span<const std::uint8_t> pixels = frame.pixels;
        if (m_setup.options.scale > 1) {
            Enlarge<4>(pixels, frame.width, frame.height, m_setup.options.scale, m_scaled);
            pixels = m_scaled;
        }
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return Failed("libwebp's version differs from its header", error);
        picture.use_argb = 1;
        picture.width = int(Width());
        picture.height = int(Height());
        const int rowBytes = picture.width * 4;
        const bool imported = m_setup.options.blackTransparent
                                  ? WebPPictureImportRGBA(&picture, pixels.data(), rowBytes)
                                  : WebPPictureImportRGBX(&picture, pixels.data(), rowBytes);
        const bool added = imported && WebPAnimEncoderAdd(m_encoder, &picture, StartOf(played), &m_config);
        WebPPictureFree(&picture);
        if (!imported) return Failed("not enough memory", error);
        if (!added) return Failed(std::string("cannot encode WebP: ") + WebPAnimEncoderGetError(m_encoder), error);
        return true;
    }

    bool Finish(std::string& error) override {
        if (!WebPAnimEncoderAdd(m_encoder, nullptr, StartOf(m_setup.playedFrames), nullptr))
            return Failed(std::string("cannot encode WebP: ") + WebPAnimEncoderGetError(m_encoder), error);
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAssemble(m_encoder, &data))
            return Failed(std::string("cannot encode WebP: ") + WebPAnimEncoderGetError(m_encoder), error);
        bool written = false;
        try {
            written = m_setup.sink({data.bytes, data.size});
        } catch (const std::bad_alloc&) {
            error = "not enough memory";
        }
        WebPDataClear(&data);
        return written;
    }

private:
    std::uint32_t Width() const { return m_setup.width * m_setup.options.scale; }
    std::uint32_t Height() const { return m_setup.height * m_setup.options.scale; }

    // Whole milliseconds from the start, the rounding carried.
    int StartOf(std::uint64_t played) const { return int(UnitsBefore(played, m_setup.options.framesPerSecond, 1000)); }

    static bool Failed(const std::string& reason, std::string& error) {
        error = reason;
        return false;
    }

    EncoderSetup m_setup;
    WebPConfig m_config{};
    WebPAnimEncoder* m_encoder = nullptr;
    std::vector<std::uint8_t> m_scaled;
};

}  // namespace

std::unique_ptr<AnimationEncoder> MakeWebpEncoder(const EncoderSetup& setup, std::string& error) {
    auto encoder = std::make_unique<WebpEncoder>(setup);
    if (!encoder->Start(error)) return nullptr;
    return encoder;
}

}  // namespace image
