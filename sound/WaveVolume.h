// The wave-out volume of every device: recorded by the sound player's Open,
// set, restored and faded. A volume holds the left channel in the low and
// the right in the high 16 bits, each 0 (silent) to 0xFFFF (full).
#pragma once

#include "platform/mmsystem/mmsystem.h"

// What the last CSoundPlayer::Open found; 0 until then.
extern DWORD g_SavedVolume;

// The volume of the last wave-out device that answered; full volume
// (0xFFFFFFFF) when there is none or none answers.
DWORD GetWaveVolume();
// Records GetWaveVolume() in g_SavedVolume. Returns true.
bool SaveWaveVolume();
// Gives every wave-out device the volume (none, where there is none).
// Returns true.
bool SetWaveVolume(DWORD volume);
// SetWaveVolume(g_SavedVolume). Returns true.
bool RestoreWaveVolume();
