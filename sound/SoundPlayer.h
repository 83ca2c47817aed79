// Plays one sound file at a time through MCI, and fades the wave-out
// volume on a window timer.
//
// A player holds at most one device: Open closes the one it held, and so
// does destruction. Without a device every command fails and none is sent.
// Operations return whether their MCI commands succeeded.
#pragma once

#include "platform/mmsystem/mmsystem.h"
#include "sound/WaveVolume.h"

class CSoundPlayer {
public:
    CSoundPlayer();
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // The window that receives MM_MCINOTIFY and owns the fade timer.
    // Returns true.
    bool SetNotifyWindow(HWND window);
    // Opens the file as an "MPEGVideo" device (every format libsndfile
    // reads), or as "waveaudio" (RIFF WAVE only), loads it and sets the time
    // format to milliseconds, after closing the device held before; records
    // the wave-out volume whatever the outcome. False when the file is
    // missing, unreadable or of a kind the device does not play, or the name
    // is empty: the player then holds no device.
    bool Open(LPCSTR element, bool useMpegVideo);
    // Plays from the current position (from the start when rewind is set)
    // to the end; returns at once. With notify, the notify window hears
    // when the sound ends.
    bool Play(bool rewind, bool notify);
    // Stops and goes back to the start.
    bool Stop(bool notify);
    bool Pause(bool notify);
    // Seeks to a position in milliseconds (notify applies to the seek
    // only), then plays.
    bool SeekAndPlay(DWORD position, bool notify);
    // As SeekAndPlay, at that fraction of the length; fails with no command
    // sent for a fraction outside 0 to 1.
    bool SeekFractionAndPlay(double fraction, bool notify);
    // The device MM_MCINOTIFY names in its lParam; 0 without one.
    MCIDEVICEID DeviceID() const { return m_DeviceID; }
    // In milliseconds; 0 without a device.
    DWORD GetLength();
    DWORD GetPosition();

    // Starts (or restarts) a timer of the notify window, every 10 ms, whose
    // ticks are for FadeStep. False if the timer did not start, or there is
    // no notify window to receive its ticks.
    bool StartFade(UINT timer, LONG step);
    // One tick of the fade started with that timer; any other timer's tick
    // changes nothing. A positive step lowers both channels by the step
    // while both are at least the step; a negative one raises them up to
    // 0xFFFF, no further. Returns true.
    bool FadeStep(UINT timer);
    // False if no fade timer was running.
    bool StopFade();

private:
    void Close();
    MCIERROR Send(UINT command, DWORD flags, const void* block) const;
    DWORD Status(DWORD item) const;
    DWORD NotifyFlag(bool notify) const { return notify ? MCI_NOTIFY : 0; }
    HWND NotifyWindow() const { return reinterpret_cast<HWND>(m_PlayParms.dwCallback); }

    MCI_OPEN_PARMSA m_OpenParms;
    MCI_PLAY_PARMS m_PlayParms;  // its callback word is the notify window
    MCIDEVICEID m_DeviceID;
    LONG m_FadeStep;
    UINT m_FadeTimer;
};

// The program's player. It is defined right after the application object,
// in the same translation unit, so that it is made after that object and
// destroyed before it.
extern CSoundPlayer g_SoundPlayer;
