// The sound libraries, opened when the first sound is rather than with the
// program: a start that shows its window and plays nothing maps none of
// them (SDL alone brings 28 more: the sound servers' clients, D-Bus,
// Wayland; libsndfile its codecs). Their headers give the types and the
// functions' signatures.
#pragma once

#include <SDL.h>
#include <sndfile.h>
#include <soxr.h>

namespace platform::audio {

struct SdlLibrary {
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetDefaultAudioInfo) GetDefaultAudioInfo;
    decltype(&SDL_free) Free;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
};

struct SndfileLibrary {
    decltype(&sf_open_fd) OpenFd;
    decltype(&sf_close) Close;
    decltype(&sf_readf_float) ReadFloatFrames;
    decltype(&sf_seek) Seek;
};

struct SoxrLibrary {
    decltype(&soxr_create) Create;
    decltype(&soxr_process) Process;
    decltype(&soxr_clear) Clear;
    decltype(&soxr_delete) Delete;
    decltype(&soxr_io_spec) IoSpec;
    decltype(&soxr_quality_spec) QualitySpec;
    decltype(&soxr_runtime_spec) RuntimeSpec;
};

// Each is opened on its first call, once for the process, and stays open;
// nullptr where the library or one of its functions is missing.
const SdlLibrary* Sdl();
const SndfileLibrary* Sndfile();
const SoxrLibrary* Soxr();

}  // namespace platform::audio
