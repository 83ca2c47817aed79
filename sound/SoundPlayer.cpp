/*
 * Drives one MCI device through a single gate, Send, which answers an error without calling MCI
 * while the device id is 0. Open obtains that id, playing, seeking and the status queries depend
 * on it, and Close clears it. The notify window lives in the callback word of m_PlayParms; the
 * other parameter blocks copy it and the fade timer belongs to it, so SetNotifyWindow has to run
 * before the calls that are to use the window. A fade keeps no volume of its own: each tick reads
 * the wave-out volume and writes it back changed by one step.
 */
#include "sound/SoundPlayer.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr UINT kFadePeriodMs = 10;

// The subtraction is done in 64 bits so that it cannot wrap before the clamp: channel 5 with step
// 10 gives 0, and channel 0xFFF0 with step -0x20 gives 0x10010, clamped to 0xFFFF.
WORD Faded(DWORD channel, LONG step) {
    return static_cast<WORD>(std::clamp<std::int64_t>(std::int64_t{channel} - step, 0, 0xFFFF));
}

}  // namespace

CSoundPlayer::CSoundPlayer() : m_OpenParms{}, m_PlayParms{}, m_DeviceID(0), m_FadeStep(0), m_FadeTimer(0) {}

CSoundPlayer::~CSoundPlayer() { Close(); }

void CSoundPlayer::Close() {
    if (m_DeviceID != 0) Send(MCI_CLOSE, 0, &m_PlayParms);
    // Cleared whatever MCI_CLOSE answered, so a second Close, such as the destructor's, sends
    // nothing.
    m_DeviceID = 0;
}

MCIERROR CSoundPlayer::Send(UINT command, DWORD flags, const void* block) const {
    if (m_DeviceID == 0) return MCIERR_INVALID_DEVICE_ID;
    return mciSendCommandA(m_DeviceID, command, flags, reinterpret_cast<DWORD_PTR>(block));
}

bool CSoundPlayer::SetNotifyWindow(HWND window) {
    m_PlayParms.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    return true;
}

bool CSoundPlayer::Open(LPCSTR element, bool useMpegVideo) {
    Close();
    m_OpenParms.lpstrDeviceType = useMpegVideo ? "MPEGVideo" : "waveaudio";
    m_OpenParms.lpstrElementName = element;
    m_OpenParms.wDeviceID = 0;
    const bool opened =
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&m_OpenParms)) == 0;
    // The names are the caller's and a constant's: not kept past Open.
    m_OpenParms.lpstrDeviceType = nullptr;
    m_OpenParms.lpstrElementName = nullptr;
    m_DeviceID = opened ? m_OpenParms.wDeviceID : 0;
    SaveWaveVolume();
    if (!opened) return false;
    const MCI_LOAD_PARMSA load{m_PlayParms.dwCallback, element};
    const MCI_SET_PARMS timeFormat{m_PlayParms.dwCallback, MCI_FORMAT_MILLISECONDS, 0};
    // Both commands need m_DeviceID already set, since Send reads it. If either fails the device
    // is given up, so a player never keeps one whose positions may not be in milliseconds.
    if (Send(MCI_LOAD, MCI_NOTIFY | MCI_LOAD_FILE, &load) != 0 ||
        Send(MCI_SET, MCI_NOTIFY | MCI_SET_TIME_FORMAT, &timeFormat) != 0) {
        Close();
        return false;
    }
    return true;
}

bool CSoundPlayer::Play(bool rewind, bool notify) {
    if (rewind && Send(MCI_SEEK, MCI_SEEK_TO_START, nullptr) != 0) return false;
    return Send(MCI_PLAY, NotifyFlag(notify), &m_PlayParms) == 0;
}

bool CSoundPlayer::Stop(bool notify) {
    if (Send(MCI_SEEK, MCI_SEEK_TO_START, nullptr) != 0) return false;
    return Send(MCI_STOP, NotifyFlag(notify), &m_PlayParms) == 0;
}

bool CSoundPlayer::Pause(bool notify) { return Send(MCI_PAUSE, NotifyFlag(notify), &m_PlayParms) == 0; }

bool CSoundPlayer::SeekAndPlay(DWORD position, bool notify) {
    const MCI_SEEK_PARMS seek{m_PlayParms.dwCallback, position};
    if (Send(MCI_SEEK, MCI_TO | NotifyFlag(notify), &seek) != 0) return false;
    return Play(false, false);
}

bool CSoundPlayer::SeekFractionAndPlay(double fraction, bool notify) {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(fraction >= 0.0 && fraction <= 1.0)) return false;
    const double position = static_cast<double>(GetLength()) * fraction;
    return SeekAndPlay(static_cast<DWORD>(position), notify);
}

DWORD CSoundPlayer::Status(DWORD item) const {
    MCI_STATUS_PARMS status{};
    status.dwCallback = m_PlayParms.dwCallback;
    status.dwItem = item;
    // The result may be ignored because the block starts zeroed: when Send has no device, dwReturn
    // is still 0.
    Send(MCI_STATUS, MCI_STATUS_ITEM, &status);
    return static_cast<DWORD>(status.dwReturn);
}

DWORD CSoundPlayer::GetLength() { return Status(MCI_STATUS_LENGTH); }

DWORD CSoundPlayer::GetPosition() { return Status(MCI_STATUS_POSITION); }

bool CSoundPlayer::StartFade(UINT timer, LONG step) {
    m_FadeTimer = timer;
    m_FadeStep = step;
    // A timer of no window would tick where nobody hands the ticks to FadeStep.
    if (NotifyWindow() == nullptr) return false;
    KillTimer(NotifyWindow(), timer);
    return SetTimer(NotifyWindow(), m_FadeTimer, kFadePeriodMs, nullptr) != 0;
}

bool CSoundPlayer::FadeStep(UINT timer) {
    if (timer != m_FadeTimer) return true;
    const DWORD volume = GetWaveVolume();
    const DWORD left = LOWORD(volume);
    const DWORD right = HIWORD(volume);
    // Both channels move or neither does: with step 100, left 150 and right 80 stay as they are. A
    // negative step passes for any volume.
    if (std::int64_t{left} >= m_FadeStep && std::int64_t{right} >= m_FadeStep)
        SetWaveVolume(DWORD{Faded(left, m_FadeStep)} | DWORD{Faded(right, m_FadeStep)} << 16);
    return true;
}

bool CSoundPlayer::StopFade() { return KillTimer(NotifyWindow(), m_FadeTimer) != FALSE; }
