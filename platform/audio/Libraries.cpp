#include "platform/audio/Libraries.h"

#include <optional>

#include <dlfcn.h>

namespace platform::audio {

namespace {

// The sonames of the versions the headers describe.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";
constexpr const char* kSndfileName = "libsndfile.so.1";
constexpr const char* kSoxrName = "libsoxr.so.0";

class Library {
public:
    explicit Library(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

    template <typename Function>
    bool Bind(Function& function, const char* name) {
        function = m_handle ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
        return function != nullptr;
    }

private:
    void* m_handle;  // never closed: what it holds may run until the process ends
};

template <typename Table, typename BindAll>
std::optional<Table> Open(const char* soname, BindAll bindAll) {
    Library library(soname);
    Table table{};
    if (bindAll(library, table)) return table;
    return std::nullopt;
}

template <typename Table>
const Table* Loaded(const std::optional<Table>& table) {
    return table ? &*table : nullptr;
}

}  // namespace

const SdlLibrary* Sdl() {
    static const auto sdl = Open<SdlLibrary>(kSdlName, [](Library& library, SdlLibrary& t) {
        return library.Bind(t.SetHint, "SDL_SetHint") && library.Bind(t.InitSubSystem, "SDL_InitSubSystem") &&
               library.Bind(t.QuitSubSystem, "SDL_QuitSubSystem") &&
               library.Bind(t.GetDefaultAudioInfo, "SDL_GetDefaultAudioInfo") && library.Bind(t.Free, "SDL_free") &&
               library.Bind(t.OpenAudioDevice, "SDL_OpenAudioDevice") &&
               library.Bind(t.PauseAudioDevice, "SDL_PauseAudioDevice");
    });
    return Loaded(sdl);
}

const SndfileLibrary* Sndfile() {
    static const auto sndfile = Open<SndfileLibrary>(kSndfileName, [](Library& library, SndfileLibrary& t) {
        return library.Bind(t.OpenFd, "sf_open_fd") && library.Bind(t.Close, "sf_close") &&
               library.Bind(t.ReadFloatFrames, "sf_readf_float") && library.Bind(t.Seek, "sf_seek");
    });
    return Loaded(sndfile);
}

const SoxrLibrary* Soxr() {
    static const auto soxr = Open<SoxrLibrary>(kSoxrName, [](Library& library, SoxrLibrary& t) {
        return library.Bind(t.Create, "soxr_create") && library.Bind(t.Process, "soxr_process") &&
               library.Bind(t.Clear, "soxr_clear") && library.Bind(t.Delete, "soxr_delete") &&
               library.Bind(t.IoSpec, "soxr_io_spec") && library.Bind(t.QualitySpec, "soxr_quality_spec") &&
               library.Bind(t.RuntimeSpec, "soxr_runtime_spec");
    });
    return Loaded(soxr);
}

}  // namespace platform::audio
