/*
 * Opens SDL, libsndfile and libsoxr at run time and gathers the functions used from each into a
 * table of pointers. Each accessor hands file::OpenLibrary a soname and a lambda that fills the
 * table, and keeps the outcome in a function-local static. Loaded then turns that outcome into the
 * pointer that callers test before they use it.
 */
#include "platform/audio/Libraries.h"

#include <optional>

#include "file/SharedLibrary.h"

namespace platform::audio {

namespace {

// The sonames of the versions the headers describe.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";
constexpr const char* kSndfileName = "libsndfile.so.1";
constexpr const char* kSoxrName = "libsoxr.so.0";

template <typename Table>
const Table* Loaded(const std::optional<Table>& table) {
    // The pointer leads into the caller's static optional, so it stays good after the return; a
    // temporary passed here would leave it dangling.
    return table ? &*table : nullptr;
}

}  // namespace

const SdlLibrary* Sdl() {
    // C++ runs this initializer once even if several threads arrive together, and a failed opening
    // is kept like a successful one, so later calls do not try again.
    static const auto sdl = file::OpenLibrary<SdlLibrary>(kSdlName, [](file::SharedLibrary& library, SdlLibrary& t) {
        return library.Bind(t.SetHint, "SDL_SetHint") && library.Bind(t.InitSubSystem, "SDL_InitSubSystem") &&
               library.Bind(t.QuitSubSystem, "SDL_QuitSubSystem") &&
               library.Bind(t.GetDefaultAudioInfo, "SDL_GetDefaultAudioInfo") && library.Bind(t.Free, "SDL_free") &&
               library.Bind(t.OpenAudioDevice, "SDL_OpenAudioDevice") &&
               library.Bind(t.PauseAudioDevice, "SDL_PauseAudioDevice");
    });
    return Loaded(sdl);
}

const SndfileLibrary* Sndfile() {
    static const auto sndfile =
        file::OpenLibrary<SndfileLibrary>(kSndfileName, [](file::SharedLibrary& library, SndfileLibrary& t) {
            return library.Bind(t.OpenFd, "sf_open_fd") && library.Bind(t.Close, "sf_close") &&
                   library.Bind(t.ReadFloatFrames, "sf_readf_float") && library.Bind(t.Seek, "sf_seek");
        });
    return Loaded(sndfile);
}

const SoxrLibrary* Soxr() {
    static const auto soxr =
        file::OpenLibrary<SoxrLibrary>(kSoxrName, [](file::SharedLibrary& library, SoxrLibrary& t) {
            return library.Bind(t.Create, "soxr_create") && library.Bind(t.Process, "soxr_process") &&
                   library.Bind(t.Clear, "soxr_clear") && library.Bind(t.Delete, "soxr_delete") &&
                   library.Bind(t.IoSpec, "soxr_io_spec") && library.Bind(t.QualitySpec, "soxr_quality_spec") &&
                   library.Bind(t.RuntimeSpec, "soxr_runtime_spec");
        });
    return Loaded(soxr);
}

}  // namespace platform::audio
