// MCI devices: a sound file loaded into the audio engine, and the state MCI
// reports. The device table belongs to the user-interface thread; the audio
// thread only runs the completions armed here, which carry what they need
// by value.
#include <algorithm>
#include <cstdint>
#include <map>

#include <strings.h>

#include "platform/audio/Engine.h"
#include "platform/mmsystem/CommandRecord.h"
#include "platform/mmsystem/mmsystem.h"

namespace platform::mmsystem {
namespace {

using audio::Completion;
using audio::Decoder;
using audio::DecoderError;
using audio::Engine;

// The type matters only when a file is loaded: WaveAudio turns away whatever is not RIFF WAVE.
enum class DeviceType { MpegVideo, WaveAudio };

struct Device {
    DeviceType type;
    audio::StreamId stream = 0;  // 0 until a file is loaded
    std::int64_t frames = 0;
    // Not 0, because MsAt divides by it even for a device with no file, whose length then comes
    // out as 0.
    int sampleRate = 1;
    // Tells a paused device from a stopped one, which the engine alone reports alike as not
    // playing.
    bool paused = false;
    DWORD_PTR pendingCallback = 0;  // the window of the play notification armed in the engine
};

// Ids count upward and are not handed out again on close, so a late notification does not name a
// newer device. A map keeps references to a device valid while others come and go.
struct DeviceTable {
    MCIDEVICEID lastId = 0;
    std::map<MCIDEVICEID, Device> devices;
};

// Never destroyed, like the engine: a static object may close its device
// during static destruction.
DeviceTable& Table() {
    static DeviceTable* const table = new DeviceTable;
    return *table;
}

// Posts to the user-interface thread's queue; safe from the audio thread.
void PostNotify(DWORD_PTR callback, WPARAM code, MCIDEVICEID id) {
    PostMessage(reinterpret_cast<HWND>(callback), MM_MCINOTIFY, code, static_cast<LPARAM>(id));
}

// Views the parameter as the command's block. It checks nothing, so callers rule out a null
// parameter first.
template <typename Parms>
const Parms* Block(DWORD_PTR param) {
    return reinterpret_cast<const Parms*>(param);
}

DWORD_PTR CallbackOf(DWORD_PTR param) { return param ? Block<MCI_GENERIC_PARMS>(param)->dwCallback : 0; }

// A completion handed back by the engine never ran: its notification says
// why it never will.
void Unarm(const Device& device, MCIDEVICEID id, const Completion& handedBack, WPARAM why) {
    // An empty completion means there is nothing to report, and pendingCallback may then be left
    // over from an earlier play.
    if (handedBack) PostNotify(device.pendingCallback, why, id);
}

// Arming nullptr takes back the pending completion, so the window hears that its play was aborted.
// A paused device becomes a stopped one.
void Halt(Device& device, MCIDEVICEID id) {
    Engine::Instance().Halt(device.stream);
    Unarm(device, id, Engine::Instance().Arm(device.stream, nullptr), MCI_NOTIFY_ABORTED);
    device.paused = false;
}

// The first frame at or after the millisecond, so that MsAt gives it back.
std::int64_t FrameAt(const Device& device, DWORD ms) {
    // Adding 999 rounds up. At 44100 Hz, 1 ms is 44.1 frames and gives 45, which MsAt turns back
    // into 1; frame 44 would give 0. The 64-bit product holds even the largest DWORD times the
    // largest rate.
    return std::min(device.frames, (std::int64_t{ms} * device.sampleRate + 999) / 1000);
}

// Stops the device at the frame. A seek that fails leaves the sound as it
// was, playing on if it played, its notification still armed.
MCIERROR MoveTo(Device& device, MCIDEVICEID id, std::int64_t frame) {
    Engine& engine = Engine::Instance();
    // Asked before halting, since afterwards the answer is lost and a failed seek could not
    // restore playback.
    const bool played = engine.IsPlaying(device.stream);
    engine.Halt(device.stream);
    if (!engine.Seek(device.stream, frame)) {
        if (played) engine.Play(device.stream);
        return MCIERR_HARDWARE;
    }
    // The sound is already halted; this call takes back the notification and clears the pause,
    // which had to wait until the seek succeeded.
    Halt(device, id);
    return 0;
}

// A header may claim any number of frames: whole seconds first, so nothing
// overflows, and no more than 32 bits of milliseconds.
DWORD MsAt(const Device& device, std::int64_t frame) {
    constexpr std::int64_t kLongest = 0xFFFFFFFF;
    // For 66150 frames at 44100 Hz this is 1 second, and the remaining 22050 frames add 500 ms,
    // giving 1500.
    const std::int64_t seconds = frame / device.sampleRate;
    if (seconds > kLongest / 1000) return static_cast<DWORD>(kLongest);
    const std::int64_t ms = seconds * 1000 + frame % device.sampleRate * 1000 / device.sampleRate;
    // The check on seconds lets 4294967 through, and the odd milliseconds can still carry that
    // past 4294967295.
    return static_cast<DWORD>(std::min(ms, kLongest));
}

MCIERROR DecoderFailure(DecoderError error) {
    switch (error) {
        case DecoderError::NotFound: return MCIERR_FILE_NOT_FOUND;
        case DecoderError::Unreadable: return MCIERR_FILE_READ;
        case DecoderError::None:
        case DecoderError::Unsupported: break;
    }
    return MCIERR_INVALID_FILE;
}

// Opens the file as the device's sound, in place of the one it had. On
// failure the device keeps what it had.
MCIERROR LoadFile(Device& device, MCIDEVICEID id, LPCSTR path) {
    // Every step that can fail comes before the first change to the device, which is how a failure
    // leaves the old sound in place.
    if (!path) return MCIERR_MISSING_PARAMETER;
    DecoderError error;
    Decoder decoder = Decoder::Open(path, error);
    if (error != DecoderError::None) return DecoderFailure(error);
    if (device.type == DeviceType::WaveAudio && !decoder.IsRiffWave()) return MCIERR_INVALID_FILE;
    // Read now, because the decoder is moved into the engine below.
    const std::int64_t frames = decoder.Frames();
    const int sampleRate = decoder.SampleRate();
    const audio::StreamId stream = Engine::Instance().Add(std::move(decoder));
    if (stream == 0) return MCIERR_INVALID_FILE;
    // The old stream goes only once the new one has been accepted. A play still waiting to notify
    // is reported as aborted.
    if (device.stream != 0) Unarm(device, id, Engine::Instance().Remove(device.stream), MCI_NOTIFY_ABORTED);
    device.stream = stream;
    device.frames = frames;
    device.sampleRate = sampleRate;
    device.paused = false;
    return 0;
}

MCIERROR Open(DWORD_PTR flags, DWORD_PTR param) {
    if (flags & ~(MCI_NOTIFY | MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT)) return MCIERR_UNSUPPORTED_FUNCTION;
    if (!param) return MCIERR_NULL_PARAMETER_BLOCK;
    auto* parms = reinterpret_cast<MCI_OPEN_PARMSA*>(param);
    if (!(flags & MCI_OPEN_TYPE) || !parms->lpstrDeviceType) return MCIERR_MISSING_PARAMETER;
    // Built as a local and copied into the table only on success, so a failed open leaves no entry
    // behind.
    Device device{};
    if (strcasecmp(parms->lpstrDeviceType, "MPEGVideo") == 0)
        device.type = DeviceType::MpegVideo;
    else if (strcasecmp(parms->lpstrDeviceType, "waveaudio") == 0)
        device.type = DeviceType::WaveAudio;
    else
        return MCIERR_INVALID_DEVICE_NAME;
    DeviceTable& table = Table();
    // Taken provisionally: if lastId is 3 and the load fails, it stays 3 and the next successful
    // open gets 4.
    const MCIDEVICEID id = table.lastId + 1;
    // Without an element the device opens empty, and play and seek answer MCIERR_DEVICE_NOT_READY
    // until MCI_LOAD gives it a file.
    if (flags & MCI_OPEN_ELEMENT)
        if (const MCIERROR error = LoadFile(device, id, parms->lpstrElementName)) return error;
    table.lastId = id;
    table.devices.emplace(id, device);
    parms->wDeviceID = id;
    return 0;
}

MCIERROR Seek(Device& device, MCIDEVICEID id, DWORD_PTR flags, DWORD_PTR param) {
    // Exactly one target must remain after the mask; two together are refused as incompatible.
    const DWORD_PTR targets = flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END | MCI_TO);
    if (targets == 0) return MCIERR_MISSING_PARAMETER;
    if (targets != MCI_SEEK_TO_START && targets != MCI_SEEK_TO_END && targets != MCI_TO)
        return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (targets == MCI_TO && !param) return MCIERR_NULL_PARAMETER_BLOCK;
    if (device.stream == 0) return MCIERR_DEVICE_NOT_READY;
    std::int64_t frame = 0;
    if (targets == MCI_SEEK_TO_END) frame = device.frames;
    if (targets == MCI_TO) {
        const DWORD to = Block<MCI_SEEK_PARMS>(param)->dwTo;
        // The length itself is a valid target: a sound of 1500 ms accepts 1500, which is the end,
        // and refuses 1501.
        if (to > MsAt(device, device.frames)) return MCIERR_OUTOFRANGE;
        frame = FrameAt(device, to);
    }
    return MoveTo(device, id, frame);
}

MCIERROR Play(Device& device, MCIDEVICEID id, DWORD_PTR flags, DWORD_PTR param) {
    if (flags & (MCI_WAIT | MCI_TO)) return MCIERR_UNSUPPORTED_FUNCTION;
    if ((flags & MCI_FROM) && !param) return MCIERR_NULL_PARAMETER_BLOCK;
    if (device.stream == 0) return MCIERR_DEVICE_NOT_READY;
    Engine& engine = Engine::Instance();
    // Checked before MCI_FROM moves anything, so without an output the position and any pending
    // notification stay as they were.
    if (!engine.HasOutput()) return MCIERR_HARDWARE;
    if (flags & MCI_FROM) {
        const DWORD from = Block<MCI_PLAY_PARMS>(param)->dwFrom;
        if (from > MsAt(device, device.frames)) return MCIERR_OUTOFRANGE;
        // A successful move also aborts an earlier play's notification, so with MCI_FROM that
        // window is told aborted, not superseded.
        if (const MCIERROR error = MoveTo(device, id, FrameAt(device, from))) return error;
    }
    // Without MCI_NOTIFY an earlier play's notification still holds: the
    // sound still plays to its end.
    if (flags & MCI_NOTIFY) {
        const DWORD_PTR callback = CallbackOf(param);
        // The closure copies the window and id because it runs on the audio thread, which must not
        // touch the device table.
        Unarm(device, id,
              engine.Arm(device.stream, [callback, id] { PostNotify(callback, MCI_NOTIFY_SUCCESSFUL, id); }),
              MCI_NOTIFY_SUPERSEDED);
        // Set only after Unarm, which needs the old window to post the superseded notice to.
        device.pendingCallback = callback;
    }
    device.paused = false;
    return engine.Play(device.stream) ? 0 : MCIERR_HARDWARE;
}

MCIERROR Status(const Device& device, DWORD_PTR flags, DWORD_PTR param) {
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    if (!param) return MCIERR_NULL_PARAMETER_BLOCK;
    auto* parms = reinterpret_cast<MCI_STATUS_PARMS*>(param);
    const Engine& engine = Engine::Instance();
    switch (parms->dwItem) {
        case MCI_STATUS_LENGTH: parms->dwReturn = MsAt(device, device.frames); return 0;
        case MCI_STATUS_POSITION:
            // An empty device reports position 0 without asking the engine.
            parms->dwReturn = device.stream ? MsAt(device, engine.Position(device.stream)) : 0;
            return 0;
        case MCI_STATUS_MODE:
            parms->dwReturn = engine.IsPlaying(device.stream) ? MCI_MODE_PLAY
                              : device.paused                 ? MCI_MODE_PAUSE
                                                              : MCI_MODE_STOP;
            return 0;
        case MCI_STATUS_TIME_FORMAT: parms->dwReturn = MCI_FORMAT_MILLISECONDS; return 0;
        default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// Nothing is stored: all times are in milliseconds, so the one accepted format is already in
// force.
MCIERROR Set(DWORD_PTR flags, DWORD_PTR param) {
    if (flags & ~(MCI_NOTIFY | MCI_WAIT | MCI_SET_TIME_FORMAT)) return MCIERR_UNSUPPORTED_FUNCTION;
    if (!(flags & MCI_SET_TIME_FORMAT)) return MCIERR_MISSING_PARAMETER;
    if (!param) return MCIERR_NULL_PARAMETER_BLOCK;
    return Block<MCI_SET_PARMS>(param)->dwTimeFormat == MCI_FORMAT_MILLISECONDS ? 0 : MCIERR_BAD_TIME_FORMAT;
}

MCIERROR Command(Device& device, MCIDEVICEID id, UINT command, DWORD_PTR flags, DWORD_PTR param) {
    Engine& engine = Engine::Instance();
    switch (command) {
        case MCI_PLAY: return Play(device, id, flags, param);
        case MCI_SEEK: return Seek(device, id, flags, param);
        case MCI_STOP: Halt(device, id); return 0;
        case MCI_PAUSE:
            // Only a playing device can become paused. The completion stays armed, so the
            // notification still comes when the resumed sound ends.
            if (engine.IsPlaying(device.stream)) {
                engine.Halt(device.stream);
                device.paused = true;
            }
            return 0;
        case MCI_RESUME:
            // Resuming a device that is not paused succeeds and does nothing; in particular it
            // does not start a stopped one.
            if (device.paused) {
                device.paused = false;
                return engine.Play(device.stream) ? 0 : MCIERR_HARDWARE;
            }
            return 0;
        case MCI_STATUS: return Status(device, flags, param);
        case MCI_SET: return Set(flags, param);
        case MCI_LOAD:
            if (!(flags & MCI_LOAD_FILE)) return MCIERR_MISSING_PARAMETER;
            if (!param) return MCIERR_NULL_PARAMETER_BLOCK;
            return LoadFile(device, id, Block<MCI_LOAD_PARMSA>(param)->lpfilename);
        default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

// The id must be in the table, which Dispatch has checked. The stream is removed before the erase,
// because Unarm still reads the device.
MCIERROR Close(MCIDEVICEID id) {
    auto found = Table().devices.find(id);
    Device& device = found->second;
    if (device.stream != 0) Unarm(device, id, Engine::Instance().Remove(device.stream), MCI_NOTIFY_ABORTED);
    Table().devices.erase(found);
    return 0;
}

struct Record {
    bool on = false;
    std::vector<SentCommand> commands;
};

Record& TheRecord() {
    static Record* const record = new Record;
    return *record;
}

// Copies the file name, as the caller's block and strings need not outlive the call. A successful
// open is recorded under its new id, a failed one under 0.
void Note(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param, MCIERROR result) {
    Record& record = TheRecord();
    if (!record.on) return;
    std::string element;
    if (command == MCI_OPEN && param && (flags & MCI_OPEN_ELEMENT)) {
        const auto* open = reinterpret_cast<const MCI_OPEN_PARMSA*>(param);
        if (result == 0) device = open->wDeviceID;
        if (open->lpstrElementName) element = open->lpstrElementName;
    }
    if (command == MCI_LOAD && param && (flags & MCI_LOAD_FILE) && Block<MCI_LOAD_PARMSA>(param)->lpfilename)
        element = Block<MCI_LOAD_PARMSA>(param)->lpfilename;
    record.commands.push_back({device, command, flags, result, std::move(element)});
}

}  // namespace

// Stopping clears the list too, so a test must read it before turning recording off.
void RecordCommands(bool on) {
    TheRecord().on = on;
    TheRecord().commands.clear();
}

// Refers to the live list, which grows with later commands and is emptied by RecordCommands.
const std::vector<SentCommand>& RecordedCommands() { return TheRecord().commands; }

}  // namespace platform::mmsystem

using namespace platform::mmsystem;

namespace {

MCIERROR Dispatch(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param) {
    // Refused before the command runs, since a notification without a block has no window to go
    // to.
    if ((flags & MCI_NOTIFY) && !param) return MCIERR_NULL_PARAMETER_BLOCK;
    MCIERROR result;
    // Held apart from the device entry, because MCI_CLOSE has erased that by the time the
    // notification is posted.
    MCIDEVICEID notified = device;
    if (command == MCI_OPEN) {
        result = Open(flags, param);
        if (result == 0) notified = reinterpret_cast<MCI_OPEN_PARMSA*>(param)->wDeviceID;
    } else {
        auto found = Table().devices.find(device);
        if (found == Table().devices.end()) return MCIERR_INVALID_DEVICE_ID;
        result = command == MCI_CLOSE ? Close(device) : Command(found->second, device, command, flags, param);
    }
    // A play notifies when its sound ends; every other command is done now.
    if (result == 0 && (flags & MCI_NOTIFY) && command != MCI_PLAY)
        PostNotify(CallbackOf(param), MCI_NOTIFY_SUCCESSFUL, notified);
    return result;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param) {
    const MCIERROR result = Dispatch(device, command, flags, param);
    // Noted after the dispatch, when the result and a new device's id are known. Refused commands
    // are recorded as well.
    Note(command == MCI_OPEN ? 0 : device, command, flags, param, result);
    return result;
}
