/*
 * Reads and sets the volume by walking the wave-out device ids from 0; one saved value links
 * SaveWaveVolume to a later RestoreWaveVolume.
 */
#include "sound/WaveVolume.h"

DWORD g_SavedVolume = 0;

namespace {

// The waveOut volume calls accept a device id in place of an open handle.
HWAVEOUT WaveOut(UINT device) { return reinterpret_cast<HWAVEOUT>(UINT_PTR{device}); }

}  // namespace

DWORD GetWaveVolume() {
    DWORD volume = 0xFFFFFFFF;
    for (UINT device = 0; device < waveOutGetNumDevs(); ++device) {
        DWORD read = 0;
        if (waveOutGetVolume(WaveOut(device), &read) == MMSYSERR_NOERROR) volume = read;
    }
    return volume;
}

bool SaveWaveVolume() {
    g_SavedVolume = GetWaveVolume();
    return true;
}

bool SetWaveVolume(DWORD volume) {
    for (UINT device = 0; device < waveOutGetNumDevs(); ++device) waveOutSetVolume(WaveOut(device), volume);
    return true;
}

bool RestoreWaveVolume() { return SetWaveVolume(g_SavedVolume); }
