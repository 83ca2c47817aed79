// MCI command tables, played through SDL's disk driver.
#include "platform/mmsystem/mmsystem.h"

#include <cmath>
#include <cstdlib>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "platform/audio/SoundFixtures.h"

namespace {

// libsndfile takes the container and the sample encoding joined in one value.
constexpr auto kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Passes the parameter block as the integer mciSendCommandA expects; no block becomes 0. The cast
// also drops const, so commands that write an answer, such as MCI_STATUS, need a block that is not
// itself a const object.
MCIERROR Send(MCIDEVICEID device, UINT command, DWORD_PTR flags, const void* block = nullptr) {
    return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(block));
}

// Here device is both input and output: its value goes into wDeviceID beforehand and is read back
// even after an error. A caller that starts with 0 can thus see whether a failed open wrote an id.
MCIERROR Open(const char* type, const std::string& element, MCIDEVICEID& device) {
    MCI_OPEN_PARMSA parms{};
    parms.lpstrDeviceType = type;
    parms.lpstrElementName = element.c_str();
    parms.wDeviceID = device;
    const MCIERROR error = Send(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &parms);
    device = parms.wDeviceID;
    return error;
}

// Returns the answer by value, so a failed query is recorded with EXPECT and the test goes on.
// ASSERT would not compile in a function that returns something.
DWORD_PTR Status(MCIDEVICEID device, DWORD item) {
    MCI_STATUS_PARMS parms{};
    parms.dwItem = item;
    EXPECT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM, &parms), 0u);
    return parms.dwReturn;
}

class Mci : public ::testing::Test {
protected:
    // The disk output must be chosen before the audio engine starts, so it is done once, ahead of
    // the first test and of any device it opens.
    static void SetUpTestSuite() { DiskOutput::Get(); }

    void SetUp() override {
        // 22050 frames at 44100 Hz last 500 ms, the length and end position that later tests
        // expect.
        WriteSound(m_dir / "half.wav", kWav, 44100, 2, StereoRamp(22050));
        WriteSound(m_dir / "half.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(22050));
    }
    // Results are ignored, since a test may have closed its device already. This runs before the
    // members are destroyed, so the window still exists if closing a playing device sends it a
    // notification.
    void TearDown() override {
        for (MCIDEVICEID device : m_opened) Send(device, MCI_CLOSE, 0);
    }

    // Registers the device for closing in TearDown. After a failed open the id may be 0, and
    // closing 0 merely returns an error.
    MCIDEVICEID OpenOrFail(const char* type, const std::string& element) {
        MCIDEVICEID device = 0;
        EXPECT_EQ(Open(type, element, device), 0u) << element;
        m_opened.push_back(device);
        return device;
    }

    TempDir m_dir;
    NotifyWindow m_window;
    std::vector<MCIDEVICEID> m_opened;
};

struct OpenCase {
    const char* type;
    const char* file;
    MCIERROR expected;
};

TEST_F(Mci, OpensByTypeAndElement) {
    WriteSound(m_dir / "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, StereoRamp(4410));
    WriteSound(m_dir / "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, StereoRamp(4410));
    WriteFileBytes(m_dir / "words.txt", {'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd'});
    ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0600), 0);  // no writer: reading it would wait forever
    // MPEGVideo opens all four formats and waveaudio just the WAV file, while the type name is
    // matched without regard to case. An expected value of 0 means the open succeeds.
    const OpenCase cases[] = {
        {"MPEGVideo", "half.wav", 0},
        {"MPEGVideo", "half.flac", 0},
        {"MPEGVideo", "tone.ogg", 0},
        {"MPEGVideo", "tone.mp3", 0},
        {"mpegvideo", "half.wav", 0},
        {"waveaudio", "half.wav", 0},
        {"waveaudio", "half.flac", MCIERR_INVALID_FILE},
        {"waveaudio", "tone.ogg", MCIERR_INVALID_FILE},
        {"waveaudio", "tone.mp3", MCIERR_INVALID_FILE},
        {"MPEGVideo", "words.txt", MCIERR_INVALID_FILE},
        {"MPEGVideo", "missing.wav", MCIERR_FILE_NOT_FOUND},
        {"MPEGVideo", "", MCIERR_INVALID_FILE},  // the folder itself
        {"MPEGVideo", "pipe", MCIERR_INVALID_FILE},
        {"MPEGVideo", "half.wav/inside", MCIERR_FILE_NOT_FOUND},
        {"cdaudio", "half.wav", MCIERR_INVALID_DEVICE_NAME},
    };
    std::vector<MCIDEVICEID> ids;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.file);
        MCIDEVICEID device = 0;
        EXPECT_EQ(Open(c.type, m_dir / c.file, device), c.expected);
        if (c.expected == 0) {
            EXPECT_NE(device, 0u);
            // Opened devices stay open until TearDown, so an id that appears twice would stand for
            // two live devices.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), device), 0);
            ids.push_back(device);
            m_opened.push_back(device);
        } else {
            EXPECT_EQ(device, 0u) << "a failed open wrote a device";
        }
    }
    // Here the element name itself is empty; the table's empty name is joined to the folder first
    // and so gets a different error.
    MCIDEVICEID device = 0;
    EXPECT_EQ(Open("MPEGVideo", "", device), MCIERR_FILE_NOT_FOUND);
}

TEST_F(Mci, ReportsLengthAndPositionInMilliseconds) {
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "half.wav");
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    EXPECT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), 0u);
    // This format is refused, and the readings below show that milliseconds still apply.
    set.dwTimeFormat = 3;
    EXPECT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT, &set), MCIERR_BAD_TIME_FORMAT);
    EXPECT_EQ(Status(device, MCI_STATUS_LENGTH), 500u);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_STOP);

    MCI_SEEK_PARMS seek{};
    seek.dwTo = 250;
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_TO, &seek), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 250u);
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_SEEK_TO_END), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 500u);
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_SEEK_TO_START), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 0u);
    // The end, 500, can be reached, but one millisecond more is out of range. This and the two bad
    // requests after it must leave the position at 0, which the last line checks.
    seek.dwTo = 501;
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_TO, &seek), MCIERR_OUTOFRANGE);
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_TO), MCIERR_NULL_PARAMETER_BLOCK);
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_SEEK_TO_START | MCI_SEEK_TO_END), MCIERR_FLAGS_NOT_COMPATIBLE);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 0u);
}

struct SeekCase {
    int sampleRate;
    DWORD to;  // milliseconds
};

// A millisecond that falls between two frames still reads back as itself.
TEST_F(Mci, APositionSoughtReadsBackAtEveryRate) {
    // At 44100 Hz, 7 ms is 308.7 frames. Rounding down to 308 on the seek and down again on
    // reading would give 6.98 ms, reported as 6. At 48000 Hz the same 7 ms is exactly 336 frames,
    // so both kinds of rate are covered.
    const SeekCase cases[] = {
        {44100, 7}, {44100, 1}, {44100, 333}, {22050, 11}, {11025, 3}, {48000, 7}, {8000, 9}, {96000, 999},
    };
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, " << c.to << " ms");
        const std::string path = m_dir / ("rate" + std::to_string(c.sampleRate) + ".wav");
        // As many frames as the rate make one second of sound, so even the seek to 999 ms stays
        // inside the file.
        WriteSound(path, kWav, c.sampleRate, 2, StereoRamp(c.sampleRate));
        const MCIDEVICEID device = OpenOrFail("MPEGVideo", path);
        MCI_SEEK_PARMS seek{0, c.to};
        ASSERT_EQ(Send(device, MCI_SEEK, MCI_TO, &seek), 0u);
        EXPECT_EQ(Status(device, MCI_STATUS_POSITION), c.to);
    }
}

// A header may claim far more sound than the file holds, or than 32 bits
// of milliseconds can say: the length is then the longest there is.
TEST_F(Mci, ALengthBeyondThirtyTwoBitsOfMillisecondsIsTheLongest) {
    // The first claim is 4294968 seconds, or 4294968000 ms, just over the 32-bit maximum of
    // 4294967295. The other two are so large that multiplying the frames by 1000 would overflow 64
    // bits too.
    const std::uint64_t claims[] = {
        std::uint64_t{0xFFFFFFFF} / 1000 * 44100 + 44100,  // a second past the last millisecond
        std::uint64_t{1} << 62,
        std::uint64_t{INT64_MAX},
    };
    for (const std::uint64_t frames : claims) {
        SCOPED_TRACE(frames);
        const std::string path = m_dir / ("claims" + std::to_string(frames) + ".ogg");
        // Long enough for pages of sound before the last one.
        WriteSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, StereoRamp(44100));
        ClaimOggLength(path, frames);
        const MCIDEVICEID device = OpenOrFail("MPEGVideo", path);
        // The length must stop at the maximum and not wrap: cut to 32 bits, the first claim would
        // read as 704 ms.
        EXPECT_EQ(Status(device, MCI_STATUS_LENGTH), 0xFFFFFFFFu);
    }
}

// A command that fails changes nothing: the sound plays on and its
// notification still comes when it ends.
TEST_F(Mci, AFailedSeekLeavesThePlayAsItWas) {
    const std::string path = m_dir / "claims.ogg";
    WriteSound(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, StereoRamp(44100));
    // 2^40 frames at 44100 Hz are about 24.9 billion milliseconds. The target of 0xFFFFFFFF used
    // below, about 4.3 billion, therefore passes the range check and fails later, in the seek
    // itself.
    ClaimOggLength(path, std::uint64_t{1} << 40);
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", path);
    // Within the length claimed, far past the sound there is.
    const MCI_SEEK_PARMS seek{0, 0xFFFFFFFF};
    const MCI_PLAY_PARMS playFrom{0, 0xFFFFFFFF, 0};
    const std::pair<UINT, const void*> failing[] = {{MCI_SEEK, &seek}, {MCI_PLAY, &playFrom}};
    std::size_t notifications = 0;
    for (const auto& [command, block] : failing) {
        SCOPED_TRACE(::testing::Message() << std::hex << command);
        // The previous round played to the end, so without this the next play would be over at
        // once, with nothing left for the failing command to disturb.
        ASSERT_EQ(Send(device, MCI_SEEK, MCI_SEEK_TO_START), 0u);
        MCI_PLAY_PARMS play{m_window.Callback(), 0, 0};
        ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
        // The same bad position arrives as dwTo for a seek and as dwFrom for a play, each with the
        // flag that makes its field count.
        EXPECT_EQ(Send(device, command, command == MCI_SEEK ? MCI_TO : MCI_FROM, block), MCIERR_HARDWARE);
        // The window keeps what it received before, so the number to wait for grows each round.
        // Had the failed command ended the play, the newest code would not be
        // MCI_NOTIFY_SUCCESSFUL.
        const auto& received = m_window.WaitFor(++notifications);
        ASSERT_EQ(received.size(), notifications);
        EXPECT_EQ(received.back().code, MCI_NOTIFY_SUCCESSFUL);
    }
}

TEST_F(Mci, PlayNotifiesOnTheUserInterfaceThreadWhenTheSoundEnds) {
    const MCIDEVICEID device = OpenOrFail("waveaudio", m_dir / "half.wav");
    // Taken before the play starts, so sound from earlier tests lies ahead of the mark and cannot
    // be mistaken for this one.
    const std::int64_t mark = DiskOutput::Get().Mark();
    MCI_PLAY_PARMS play{};
    play.dwCallback = m_window.Callback();
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_PLAY);
    const auto& received = m_window.WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    // The message names the device that finished, and its thread is the one that runs WaitFor, not
    // one belonging to the audio engine.
    EXPECT_EQ(received[0], (Notification{MCI_NOTIFY_SUCCESSFUL, LPARAM(device), std::this_thread::get_id()}));
    // Exact equality: each of the 22050 frames must reach the output unchanged, in order and with
    // left and right in their places.
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 22050), StereoRamp(22050));
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_STOP);
    // A finished play rests at its end and is not rewound.
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 500u);
}

TEST_F(Mci, AtItsEndAPlayEndsAtOnceAndASeekToTheStartPlaysItAgain) {
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "half.flac");
    MCI_PLAY_PARMS play{};
    play.dwCallback = m_window.Callback();
    ASSERT_EQ(Send(device, MCI_SEEK, MCI_SEEK_TO_END), 0u);
    // Nothing is left to play, yet the notification must still come, and as a success.
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    ASSERT_EQ(m_window.WaitFor(1).size(), 1u);
    EXPECT_EQ(m_window.Received()[0].code, MCI_NOTIFY_SUCCESSFUL);

    const std::int64_t mark = DiskOutput::Get().Mark();
    ASSERT_EQ(Send(device, MCI_SEEK, MCI_SEEK_TO_START), 0u);
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    // The count includes the notification from the play at the end, so 2 means one new message.
    ASSERT_EQ(m_window.WaitFor(2).size(), 2u);
    EXPECT_EQ(DiskOutput::Get().WaitForSound(mark, 22050), StereoRamp(22050));
}

// An MP3's header may promise a few more frames than decode: it still ends.
TEST_F(Mci, AnMp3PlaysToItsEnd) {
    WriteSound(m_dir / "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, StereoRamp(22050));
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "tone.mp3");
    // MP3 stores sound in blocks of 1152 frames, about 26 ms at this rate, and encoders pad both
    // ends. The tolerance of 60 ms leaves room for two such blocks.
    EXPECT_NEAR(double(Status(device, MCI_STATUS_LENGTH)), 500.0, 60.0);
    const std::int64_t mark = DiskOutput::Get().Mark();
    MCI_PLAY_PARMS play{m_window.Callback(), 0, 0};
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    const auto& received = m_window.WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, MCI_NOTIFY_SUCCESSFUL);
    // The codec is lossy and may change the length, so the test asks just for 20000 frames of
    // sound, somewhat fewer than the 22050 encoded, and does not compare samples.
    EXPECT_FALSE(DiskOutput::Get().WaitForSound(mark, 20000).empty());
}

TEST_F(Mci, StopAbortsAPendingNotificationAndSilencesTheDevice) {
    // Thirty seconds of sound, so that the stop arrives while the device is still playing.
    WriteSound(m_dir / "long.wav", kWav, 44100, 2, StereoRamp(30 * 44100));
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "long.wav");
    const std::int64_t mark = DiskOutput::Get().Mark();
    MCI_PLAY_PARMS play{};
    play.dwCallback = m_window.Callback();
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    // Waiting until 2000 frames, about 45 ms, were heard makes sure that the stop interrupts real
    // output and that the position is past 0.
    ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 2000).empty());
    ASSERT_EQ(Send(device, MCI_STOP, 0), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_STOP);
    const auto& received = m_window.WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, MCI_NOTIFY_ABORTED);
    const DWORD_PTR stoppedAt = Status(device, MCI_STATUS_POSITION);
    EXPECT_GT(stoppedAt, 0u);
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
    // Read again after a stretch of silent output: a device that merely went mute would have moved
    // on by now.
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), stoppedAt);
    // The aborted play must not report a second time.
    EXPECT_EQ(m_window.Received().size(), 1u);
}

TEST_F(Mci, ANotifyingPlaySupersedesTheOneBefore) {
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "half.wav");
    MCI_PLAY_PARMS play{};
    play.dwCallback = m_window.Callback();
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    // The second play takes over while the first still owes its notification. The first is
    // answered as superseded before the second reports success, and the order of the two is
    // checked below.
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    const auto& received = m_window.WaitFor(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].code, MCI_NOTIFY_SUPERSEDED);
    EXPECT_EQ(received[1].code, MCI_NOTIFY_SUCCESSFUL);
}

TEST_F(Mci, PauseHoldsThePositionAndResumeGoesOnToTheEnd) {
    WriteSound(m_dir / "long.wav", kWav, 44100, 2, StereoRamp(3 * 44100));
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "long.wav");
    const std::int64_t mark = DiskOutput::Get().Mark();
    MCI_PLAY_PARMS play{};
    play.dwCallback = m_window.Callback();
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 1000).empty());
    ASSERT_EQ(Send(device, MCI_PAUSE, 0), 0u);
    EXPECT_EQ(Status(device, MCI_STATUS_MODE), MCI_MODE_PAUSE);
    const DWORD_PTR pausedAt = Status(device, MCI_STATUS_POSITION);
    // The whole file lasts 3000 ms, so a smaller position shows that the pause came before the
    // end.
    EXPECT_LT(pausedAt, 3000u);
    // Unlike a stop, a pause keeps the notification pending; it comes once the resumed sound has
    // ended.
    EXPECT_TRUE(m_window.Received().empty());
    ASSERT_EQ(Send(device, MCI_RESUME, 0), 0u);
    const auto& received = m_window.WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 3000u);
}

TEST_F(Mci, CommandsThatFinishAtOnceNotifyAtOnce) {
    MCI_OPEN_PARMSA open{};
    open.dwCallback = m_window.Callback();
    open.lpstrDeviceType = "MPEGVideo";
    const std::string path = m_dir / "half.wav";
    open.lpstrElementName = path.c_str();
    ASSERT_EQ(Send(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_NOTIFY, &open), 0u);
    const MCIDEVICEID device = open.wDeviceID;
    m_opened.push_back(device);
    MCI_LOAD_PARMSA load{m_window.Callback(), path.c_str()};
    EXPECT_EQ(Send(device, MCI_LOAD, MCI_LOAD_FILE | MCI_NOTIFY, &load), 0u);
    MCI_SET_PARMS set{m_window.Callback(), MCI_FORMAT_MILLISECONDS, 0};
    EXPECT_EQ(Send(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_NOTIFY, &set), 0u);
    MCI_SEEK_PARMS seek{m_window.Callback(), 100};
    EXPECT_EQ(Send(device, MCI_SEEK, MCI_TO | MCI_NOTIFY, &seek), 0u);
    // A failed command notifies nothing.
    load.lpfilename = "no such file";
    EXPECT_EQ(Send(device, MCI_LOAD, MCI_LOAD_FILE | MCI_NOTIFY, &load), MCIERR_FILE_NOT_FOUND);
    // The failed load left the device where the seek had put it.
    EXPECT_EQ(Status(device, MCI_STATUS_POSITION), 100u);
    // No waiting is needed: the open, load, set and seek have queued their four messages by the
    // time they return. A fifth would come from the failed load.
    const auto& received = m_window.Received();
    ASSERT_EQ(received.size(), 4u);
    for (const Notification& n : received) {
        EXPECT_EQ(n.code, MCI_NOTIFY_SUCCESSFUL);
        EXPECT_EQ(n.device, LPARAM(device));
    }
}

TEST_F(Mci, RefusesUnknownDevicesAndCommands) {
    const MCIDEVICEID device = OpenOrFail("MPEGVideo", m_dir / "half.wav");
    EXPECT_EQ(Send(0, MCI_PLAY, 0), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(Send(0, MCI_CLOSE, 0), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(Send(device + 100, MCI_STOP, 0), MCIERR_INVALID_DEVICE_ID);
    // With MCI_NOTIFY the missing block is reported first. The same command with a block gets as
    // far as being unrecognized.
    EXPECT_EQ(Send(device, 0xC0D, MCI_NOTIFY, nullptr), MCIERR_NULL_PARAMETER_BLOCK);
    MCI_GENERIC_PARMS generic{m_window.Callback()};
    EXPECT_EQ(Send(device, 0xC0D, MCI_NOTIFY, &generic), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(Send(device, MCI_STATUS, MCI_STATUS_ITEM), MCIERR_NULL_PARAMETER_BLOCK);
    MCI_PLAY_PARMS play{};
    EXPECT_EQ(Send(device, MCI_PLAY, MCI_WAIT, &play), MCIERR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(Send(device, MCI_CLOSE, 0), 0u);
    EXPECT_EQ(Send(device, MCI_CLOSE, 0), MCIERR_INVALID_DEVICE_ID);
    // The device was closed by the test itself, so TearDown has nothing to close.
    m_opened.clear();
    // Two of the refused commands asked for notification, one with this window as its callback,
    // and neither may send a message.
    EXPECT_TRUE(m_window.Received().empty());
}

TEST_F(Mci, ClosingAPlayingDeviceSilencesItAndAbortsItsNotification) {
    WriteSound(m_dir / "long.wav", kWav, 44100, 2, StereoRamp(30 * 44100));
    MCIDEVICEID device = 0;
    // Opened without registering it in m_opened, because closing it is what is tested.
    ASSERT_EQ(Open("MPEGVideo", m_dir / "long.wav", device), 0u);
    const std::int64_t mark = DiskOutput::Get().Mark();
    MCI_PLAY_PARMS play{m_window.Callback(), 0, 0};
    ASSERT_EQ(Send(device, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    ASSERT_FALSE(DiskOutput::Get().WaitForSound(mark, 1000).empty());
    ASSERT_EQ(Send(device, MCI_CLOSE, 0), 0u);
    const auto& received = m_window.WaitFor(1);
    ASSERT_EQ(received.size(), 1u);
    // The close itself asked for no notification; this message belongs to the play it cut short.
    EXPECT_EQ(received[0].code, MCI_NOTIFY_ABORTED);
    EXPECT_TRUE(DiskOutput::Get().SilenceFollows());
}

TEST_F(Mci, WaveOutIsTheOutputAndItsVolume) {
    ASSERT_EQ(waveOutGetNumDevs(), 1u);
    DWORD volume = 0;
    EXPECT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu);
    // The low word is the left channel and the high word the right, so unequal halves would reveal
    // a swap or a merge of the two.
    EXPECT_EQ(waveOutSetVolume(nullptr, 0x1234ABCD), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x1234ABCDu);
    // The handle stands for a device number: a null handle is device 0, and with one device
    // present number 1 is out of range.
    const auto second = reinterpret_cast<HWAVEOUT>(UINT_PTR{1});
    EXPECT_EQ(waveOutGetVolume(second, &volume), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutSetVolume(second, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), MMSYSERR_INVALPARAM);
    // Puts back full volume, so that tests comparing output samples are not scaled by the value
    // set above.
    EXPECT_EQ(waveOutSetVolume(nullptr, 0xFFFFFFFF), MMSYSERR_NOERROR);
}

// Sounds shipped by Debian packages, made by nobody here.
TEST_F(Mci, PlaysSoundsMadeElsewhere) {
    const std::string wave = "/usr/share/sounds/alsa/Front_Center.wav";  // mono, 48 kHz
    const std::string vorbis = "/usr/share/sounds/freedesktop/stereo/bell.oga";
    MCIDEVICEID refused = 0;
    EXPECT_EQ(Open("waveaudio", vorbis, refused), MCIERR_INVALID_FILE);
    const MCIDEVICEID speech = OpenOrFail("waveaudio", wave);
    // Integer division drops the fraction: 68545000 / 48000 is 1428 ms.
    EXPECT_EQ(Status(speech, MCI_STATUS_LENGTH), 68545u * 1000 / 48000);
    const MCIDEVICEID bell = OpenOrFail("MPEGVideo", vorbis);

    // The bell's rate is the output's: what comes out is what libsndfile decodes.
    SF_INFO info{};
    SNDFILE* file = sf_open(vorbis.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // Sized in samples, not frames, as sf_readf_float fills the channels interleaved.
    std::vector<float> decoded(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t frames = sf_readf_float(file, decoded.data(), info.frames);
    sf_close(file);
    ASSERT_EQ(info.channels, 2);
    // WaitForSound begins at the first frame that is not silent, so the same opening silence has
    // to be left out here. A sample counts as silent if it rounds to 0 on the 16-bit scale.
    std::size_t leadingSilence = 0;
    while (leadingSilence < decoded.size() && std::lround(decoded[leadingSilence] * 32768.0f) == 0) ++leadingSilence;
    // Rounds down to the start of a frame. If the left sample of a frame is silent and the right
    // is not, the count is odd, and 7 becomes 6 so that the channels stay aligned.
    leadingSilence &= ~std::size_t{1};
    // Two samples make a frame; what remains after the silence is the number of frames to expect
    // in the output.
    const std::int64_t heard = frames - static_cast<std::int64_t>(leadingSilence / 2);

    const std::int64_t mark = DiskOutput::Get().Mark();
    MCI_PLAY_PARMS play{m_window.Callback(), 0, 0};
    ASSERT_EQ(Send(bell, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    ASSERT_EQ(m_window.WaitFor(1).size(), 1u);
    const auto out = DiskOutput::Get().WaitForSound(mark, heard);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(2 * heard));
    // Decoded values may lie beyond the 16-bit range, so they are clamped as the output would be.
    // A difference of 1 allows for another way of rounding.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], std::clamp(decoded[leadingSilence + i] * 32768.0f, -32768.0f, 32767.0f), 1.0)
            << "sample " << i;

    ASSERT_EQ(Send(speech, MCI_PLAY, MCI_NOTIFY, &play), 0u);
    // The bell's message is still kept, so the speech is the second one. It is checked by its
    // notification alone, not by its samples.
    ASSERT_EQ(m_window.WaitFor(2).size(), 2u);
    EXPECT_EQ(m_window.Received()[1],
              (Notification{MCI_NOTIFY_SUCCESSFUL, LPARAM(speech), std::this_thread::get_id()}));
}

}  // namespace
