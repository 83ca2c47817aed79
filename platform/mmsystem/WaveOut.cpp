// The one wave-out device is the engine's output, when there is one.
#include "platform/audio/Engine.h"
#include "platform/mmsystem/mmsystem.h"

using platform::audio::Engine;

namespace {

// The handle is really a device number: with an output only 0 passes, and without one nothing
// does.
bool IsDevice(HWAVEOUT device) { return reinterpret_cast<UINT_PTR>(device) < waveOutGetNumDevs(); }

}  // namespace

// Asks the engine on each call, so the count follows its present state.
UINT waveOutGetNumDevs() { return Engine::Instance().HasOutput() ? 1 : 0; }

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
    if (!IsDevice(device)) return MMSYSERR_BADDEVICEID;
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = Engine::Instance().Volume();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
    if (!IsDevice(device)) return MMSYSERR_BADDEVICEID;
    // Passed on whole, with both channels still packed in one value.
    Engine::Instance().SetVolume(volume);
    return MMSYSERR_NOERROR;
}
