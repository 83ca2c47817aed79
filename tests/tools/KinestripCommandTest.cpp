// The kinestrip command as a script would use it: exit status, messages
// and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "bmp/BitmapFile.h"
#include "kinestrip/FrameHeader.h"
#include "support/BitmapBuilder.h"
#include "support/KinestripRecords.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

using kinestrip::DecodeFrameHeader;
using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::MakeFrameHeader;

namespace {

using Bytes = std::vector<std::uint8_t>;

class Command : public ::testing::Test {
protected:
    // Returns the full path, so a call can stand directly in an argument list. Without a fixture
    // the picture is 2 × 2 pixels of 24 bits, the size the expected numbers in many tests rest on.
    std::string Bitmap(const std::string& name, const Bitmap24Fixture& fixture = {}) {
        WriteFileBytes(dir / name, BuildBitmap24(fixture));
        return dir / name;
    }
    TempDir dir;
    std::string strip = dir / "strip.ks";
};

TEST_F(Command, UsageErrorsExitWithTwoAndHelpWithZero) {
    // An empty command line, an unknown command and missing arguments all count as usage errors,
    // so a script can tell them from a failed operation, which exits with 1.
    EXPECT_EQ(Kinestrip(dir, {}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"frobnicate"}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"make", strip}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"info"}).status, 2);
    EXPECT_EQ(Kinestrip(dir, {"extract", strip}).status, 2);
    for (const char* command : {"make", "info", "extract", "thumbnail", "sheet"}) {
        // Help wins over the missing arguments, which alone would give status 2, and it is
        // expected on stdout because it was asked for.
        const CommandRun help = Kinestrip(dir, {command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(Contains(help.out, std::string("kinestrip ") + command)) << help.out;
    }
    const CommandRun list = Kinestrip(dir, {"--help"});
    EXPECT_EQ(list.status, 0);
    // Pictures and folders, as make's own help says, not bitmaps alone.
    for (const char* listed : {"kinestrip make OUT.ks PICTURE|FOLDER...", "kinestrip extract [--png]",
                               "kinestrip thumbnail", "kinestrip sheet"})
        EXPECT_TRUE(Contains(list.out, listed)) << list.out;
}

TEST_F(Command, MakeAppendsAndInfoListsTheFrames) {
    const std::string a = Bitmap("a.bmp"), b = Bitmap("b.bmp");
    const CommandRun made = Kinestrip(dir, {"make", strip, a, b});
    EXPECT_EQ(made.status, 0) << made.err;
    // A row of two pixels takes 6 bytes, filled up to 8. Two rows are 16 bytes, the header adds
    // 24, so one record is 40 bytes and two are 80.
    EXPECT_EQ(ReadFileBytes(strip).size(), 80u);

    const CommandRun info = Kinestrip(dir, {"info", strip});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "frame 0: 2 × 2, 24 bits, 16 bytes")) << info.out;
    EXPECT_TRUE(Contains(info.out, "frame 1: 2 × 2, 24 bits, 16 bytes")) << info.out;
    EXPECT_TRUE(Contains(info.out, "2 frames of 2 × 2, 80 bytes")) << info.out;
}

TEST_F(Command, MakeSaysHowManyFramesItAppended) {
    const std::string a = Bitmap("a.bmp");
    EXPECT_EQ(Kinestrip(dir, {"make", strip, a}).out, strip + ": 1 frame appended\n");
    // The count is what this run added, not what the strip holds, which is three frames by now.
    // One frame is reported in the singular.
    EXPECT_EQ(Kinestrip(dir, {"make", strip, a, a}).out, strip + ": 2 frames appended\n");
}

TEST_F(Command, MakeRefusesEverythingWhenOneBitmapIsBad) {
    const std::string good = Bitmap("good.bmp");
    // The good bitmap comes first and sets the size at 2 × 2; this one is 9 × 2 and cannot join
    // it.
    Bitmap24Fixture wide;
    wide.width = 9;
    const std::string other = Bitmap("wide.bmp", wide);
    WriteFileBytes(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    WriteFileBytes(dir / "text.png", {'h', 'e', 'l', 'l', 'o'});
    // One run names each of the three bad inputs, so a user can correct them together. The file
    // called text.png is judged by its first bytes, not by its ending.
    const CommandRun made = Kinestrip(dir, {"make", strip, good, other, dir / "notes.txt", dir / "text.png"});
    EXPECT_EQ(made.status, 1);
    EXPECT_TRUE(Contains(made.err, other + ": size 9 × 2 differs")) << made.err;
    for (const std::string& neither : {dir / "notes.txt", dir / "text.png"})
        EXPECT_TRUE(
            Contains(made.err, neither + ": not a picture: it starts as neither a bitmap (\"BM\") nor a PNG file"))
            << made.err;
    // The good bitmap is not appended either: inputs are accepted together or not at all, and no
    // empty strip stays behind.
    EXPECT_FALSE(FileExists(strip));
}

TEST_F(Command, InfoStatesWhatBreaksReadersExpectations) {
    const std::string a = Bitmap("a.bmp");
    Bitmap24Fixture tall;
    tall.height = 3;
    ASSERT_EQ(Kinestrip(dir, {"make", strip, a}).status, 0);
    Bytes bytes = ReadFileBytes(strip);
    // Kept as the one sound 40-byte record from which the second half of the test builds its
    // damaged strip.
    const Bytes record = bytes;
    // A second strip's frame of another size, glued on by hand.
    const std::string other = dir / "other.ks";
    ASSERT_EQ(Kinestrip(dir, {"make", other, Bitmap("tall.bmp", tall)}).status, 0);
    const Bytes tallRecord = ReadFileBytes(other);
    bytes.insert(bytes.end(), tallRecord.begin(), tallRecord.end());
    WriteFileBytes(strip, bytes);
    CommandRun info = Kinestrip(dir, {"info", strip});
    // Each record is whole, so both are readable, but players expect one size. That is reported on
    // stdout with the listing and turns the status into 1.
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(Contains(info.out, "frames of different sizes: frame 1 is 2 × 3, frame 0 is 2 × 2")) << info.out;

    bytes = record;
    // 30 bytes are a full header and 6 of the 16 pixel bytes. The record can be recognised, and it
    // is reported by its offset, 40, right after the whole one.
    bytes.insert(bytes.end(), record.begin(), record.begin() + 30);
    WriteFileBytes(strip, bytes);
    info = Kinestrip(dir, {"info", strip});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(Contains(info.out, "cut short: the record at byte 40")) << info.out;
    // The summary counts whole frames only, so the partial record does not appear as a second
    // frame.
    EXPECT_TRUE(Contains(info.out, "1 frame of 2 × 2")) << info.out;
}

TEST_F(Command, InfoAndExtractNameAFrameWhoseBlockIsNotItsPicture) {
    struct Case {
        Bytes strip;
        const char* said;
    };
    const Bytes good = HandMadeRecord(2, 2, 16, 16);
    // Two kinds of bad frame: one whose block is larger than its pixels need, and one without
    // pixels. The first stands after the good frame and the second before it, so the good one must
    // be found on either side.
    for (const Case& bad :
         {Case{Join({good, HandMadeRecord(2, 2, 64, 64)}),
               "frame 1 claims a block of 64 bytes, its 2 × 2 pixels take 16; players stop at frame 1"},
          Case{Join({HandMadeRecord(0, 0, 0, 0), good}),
               "frame 0 is 0 × 0, not a picture players can show; players stop at frame 0"}}) {
        WriteFileBytes(strip, bad.strip);
        const CommandRun info = Kinestrip(dir, {"info", strip});
        EXPECT_EQ(info.status, 1);
        EXPECT_TRUE(Contains(info.out, bad.said)) << info.out;
        const std::string frames = dir / "frames";
        // The good frame is number 0 in the first case and number 1 in the second. Without this
        // removal the second run would leave two files and the count of one would fail.
        std::filesystem::remove_all(frames);
        const CommandRun extract = Kinestrip(dir, {"extract", strip, frames});
        // Skipping a frame gives status 1 but is not a failed extract: the good frame stays in the
        // folder, whereas a write error removes the frames already written.
        EXPECT_EQ(extract.status, 1);
        EXPECT_TRUE(Contains(extract.err, "is not a 24-bit frame; skipped")) << extract.err;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(frames), {}), 1) << "the good frame is extracted";
    }
}

TEST_F(Command, ExtractSaysARunOfLikeFramesItSkipsOnce) {
    const Bytes empty = HandMadeRecord(0, 0, 0, 0);
    // Frames 0 to 2 are alike and share one message. The good frame 3 ends that run, so frame 4
    // gets a line of its own, worded in the singular.
    WriteFileBytes(strip, Join({empty, empty, empty, HandMadeRecord(2, 2, 16, 16), empty}));
    const CommandRun extract = Kinestrip(dir, {"extract", strip, dir / "frames"});
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.err, "kinestrip: frames 0 to 2 (0 × 0, 24 bits, 0 bytes) are not 24-bit frames; skipped\n"
                           "kinestrip: frame 4 (0 × 0, 24 bits, 0 bytes) is not a 24-bit frame; skipped\n");
    // A file is numbered by its frame's place in the strip, so skipped frames leave gaps and do
    // not shift later names.
    EXPECT_TRUE(FileExists(dir / "frames/frame0003.bmp"));
}

// An extract that fails part way removes every frame it wrote, and the
// folder if it made it: the folder is as it was. A file that was there
// already is never replaced.
TEST_F(Command, AFailedExtractLeavesTheFolderAsItWas) {
    const std::string out = dir / "frames";
    // The three small frames fit under the 8 KiB limit, while the 64 × 64 one needs a bitmap of
    // 12342 bytes. The failure therefore comes at the fourth file, with three finished ones to
    // take back.
    const Bytes threeSmallOneLarge = Join({BuildStrip(2, 2, 3), BuildStrip(64, 64, 1)});
    WriteFileBytes(strip, threeSmallOneLarge);
    const struct {
        const char* what;
        bool folderThere;
        const char* taken;  // a frame's name taken in the folder beforehand
        std::string shellPrefix;
        const char* says;
    } cases[] = {
        {"a taken name", true, "frame0001.bmp", "", "frame0001.bmp: file exists"},
        {"a file-size limit in a new folder", false, nullptr, "ulimit -f 8; ", "frame0003.bmp: file too large"},
        {"a file-size limit in a folder there", true, nullptr, "ulimit -f 8; ", "frame0003.bmp: file too large"},
    };
    for (const auto& c : cases) {
        // Each case starts from a known folder: absent, empty, or holding only the taken name.
        std::filesystem::remove_all(out);
        if (c.folderThere) std::filesystem::create_directory(out);
        if (c.taken) WriteFileBytes(out + "/" + c.taken, {'k', 'e', 'e', 'p'});
        const CommandRun run = Kinestrip(dir, {"extract", strip, out}, c.shellPrefix);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "no frame was written to " + out)) << c.what << ": " << run.err;
        // FileExists is true for a folder too. One that was there must survive the failure, and
        // one the command made must be gone.
        EXPECT_EQ(FileExists(out), c.folderThere) << c.what;
        if (!c.folderThere) continue;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(out)) left.push_back(entry.path().filename());
        // The listing must hold exactly what was there before, so a leftover frame or temporary
        // file would also fail here.
        EXPECT_EQ(left, c.taken ? std::vector<std::string>{c.taken} : std::vector<std::string>{}) << c.what;
        if (c.taken) {
            EXPECT_EQ(ReadFileBytes(out + "/" + c.taken), (Bytes{'k', 'e', 'e', 'p'})) << c.what;
        }
    }
}

// make then extract gives back the pixels of every kind of bitmap the
// reader decodes: the good files of the BMP Suite, one strip each.
TEST_F(Command, MakeThenExtractGivesThePixelsBack) {
    // Counts finished round trips. A missing or empty set of inputs would otherwise let the loop
    // pass without testing anything.
    std::size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORA_TEST_INPUTS) + "/bmpsuite/g")) {
        const std::string source = entry.path().string();
        decoding::Problem problem;
        const auto original = bmp::ReadBitmapFile(source, problem);
        if (!original) {
            // A refused file is recorded as a failure and the loop goes on, so one run shows every
            // such file. The assertions further down end the whole test instead.
            ADD_FAILURE() << source << " is a good file but was refused: " << problem.reason;
            continue;
        }
        const std::string name = entry.path().stem().string();
        // Each source gets its own strip because a make refuses a picture whose size differs from
        // the frames already there.
        const std::string ks = dir / (name + ".ks");
        const CommandRun made = Kinestrip(dir, {"make", ks, source});
        ASSERT_EQ(made.status, 0) << source << ": " << made.err;
        const std::string frames = dir / name;
        ASSERT_EQ(Kinestrip(dir, {"extract", ks, frames}).status, 0) << source;
        const auto back = bmp::ReadBitmapFile(frames + "/frame0000.bmp", problem);
        ASSERT_TRUE(back) << source << ": " << problem.reason;
        EXPECT_EQ(back->layout.width, original->layout.width) << source;
        EXPECT_EQ(back->layout.height, original->layout.height) << source;
        // Decoded pixels are compared, not file bytes, since the extracted bitmap need not be
        // stored the way its source was.
        EXPECT_TRUE(back->frame == original->frame) << source << ": pixels differ after the round trip";
        ++checked;
    }
    EXPECT_GT(checked, 0u) << "no corpus file was found";
}

TEST_F(Command, FifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = dir / "fifo";
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a command that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const CommandRun info = Kinestrip(dir, {"info", fifo});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(Contains(info.err, "not a regular file")) << info.err;
    EXPECT_EQ(Kinestrip(dir, {"extract", fifo, dir / "frames"}).status, 1);
    // As an input of make the FIFO is refused beside a good bitmap, and the strip is not created.
    // The last check gives it as the output, which must fail too.
    const CommandRun make = Kinestrip(dir, {"make", strip, Bitmap("a.bmp"), fifo});
    EXPECT_EQ(make.status, 1);
    EXPECT_TRUE(Contains(make.err, fifo + ": cannot open: not a regular file")) << make.err;
    EXPECT_FALSE(FileExists(strip));
    EXPECT_EQ(Kinestrip(dir, {"make", fifo, Bitmap("a.bmp")}).status, 1);
}

// A signal before an extract's last frame is written stops it: every frame
// it wrote is removed and it ends by the signal. Once all are written (where
// the test hook pauses it), the signal is mentioned and the frames stay.
TEST_F(Command, ASignalledExtractKeepsAllFramesOrNone) {
    // So many frames make the extract last long enough for some of the signals below to arrive
    // while it is writing.
    WriteFileBytes(strip, BuildStrip(64, 64, 400));
    const std::string frames = dir / "frames";
    // A folder that does not exist counts as zero frames, because iterating over it would throw.
    auto framesLeft = [&] {
        return FileExists(frames) ? std::size_t(std::distance(std::filesystem::directory_iterator(frames), {})) : 0;
    };
    // The extract creates this file when it reaches its pause. The test polls for it before
    // sending the signal, so no guessed delay decides whether the signal comes after the last
    // frame.
    const std::string marker = dir / "at-commit";
    const pid_t paused = StartKinestrip({"extract", strip, frames}, dir / "err", marker);
    ASSERT_GE(paused, 0);
    while (!FileExists(marker) && ::waitpid(paused, nullptr, WNOHANG) == 0) ::usleep(100);
    ::kill(paused, SIGHUP);
    int status = 0;
    ::waitpid(paused, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(framesLeft(), 400u);
    EXPECT_TRUE(Contains(Slurp(dir / "err"), "came after " + frames + " was written in full")) << Slurp(dir / "err");

    // Ten delays from 0 to 54 ms place the signal at different points of the run. Which point each
    // one hits depends on the machine, so both outcomes are accepted, but each must be complete.
    for (int delayMs = 0; delayMs < 60; delayMs += 6) {
        // Frames from the round before would be taken names and make the extract fail for another
        // reason.
        std::filesystem::remove_all(frames);
        const pid_t child = StartKinestrip({"extract", strip, frames}, dir / "err");
        ASSERT_GE(child, 0);
        ::usleep(useconds_t(delayMs) * 1000);
        ::kill(child, SIGINT);
        ::waitpid(child, &status, 0);
        // The extract was done before the signal could stop it, and then all 400 frames must be
        // there.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            EXPECT_EQ(framesLeft(), 400u) << delayMs << " ms";
            continue;
        }
        // The process must die by the signal itself and not exit with a number of its own, so that
        // a calling shell sees the interruption.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << delayMs << " ms: " << status;
        EXPECT_EQ(framesLeft(), 0u) << delayMs << " ms";
        EXPECT_FALSE(FileExists(frames)) << delayMs << " ms: the folder it made is gone again";
    }
}

TEST_F(Command, InterruptedExtractLeavesNoFrameCutShort) {
    Bitmap24Fixture big;
    big.width = 64;
    // A row of 64 pixels is 192 bytes and needs no fill. 64 rows are 12288 bytes, and the bitmap's
    // headers add 54.
    big.height = 64;  // a 12342-byte bitmap file
    ASSERT_EQ(Kinestrip(dir, {"make", strip, Bitmap("big.bmp", big)}).status, 0);
    const std::string frames = dir / "frames";
    // Made beforehand, so the failed run leaves the folder in place and the check below looks for
    // the file alone.
    std::filesystem::create_directory(frames);
    // Files may not grow past 8 KiB: the write fails part way, as on a full disk.
    const CommandRun cut = Kinestrip(dir, {"extract", strip, frames}, "ulimit -f 8; ");
    EXPECT_EQ(cut.status, 1) << "a file-size limit is said, not a death by SIGXFSZ";
    EXPECT_FALSE(FileExists(frames + "/frame0000.bmp")) << "a frame cut short is left under a frame's name";
    // Run again, it writes the frame whole.
    EXPECT_EQ(Kinestrip(dir, {"extract", strip, frames}).status, 0);
    // The second run finds no taken name and no limit. The size equals that of a freshly built
    // bitmap, so nothing is missing at the end.
    EXPECT_EQ(ReadFileBytes(frames + "/frame0000.bmp").size(), BuildBitmap24(big).size());
}

TEST_F(Command, ExtractNamesSortInFrameOrderPastTenThousandFrames) {
    struct NamesCase {
        int frames;
        std::vector<std::string> named, notNamed;
    };
    // At most 10000 frames the names keep four digits; one more takes five.
    const NamesCase cases[] = {
        {10000, {"frame0000.bmp", "frame9999.bmp"}, {"frame00000.bmp", "frame10000.bmp"}},
        {10001, {"frame00000.bmp", "frame09999.bmp", "frame10000.bmp"}, {"frame0000.bmp"}},
    };
    for (const NamesCase& names : cases) {
        // Frames of 1 x 1 pixel, written straight from their records.
        Bytes record(24 + 4, 0);
        const auto header = EncodeFrameHeader(MakeFrameHeader(1, 1));
        std::copy(header.begin(), header.end(), record.begin());
        Bytes bytes;
        for (int i = 0; i < names.frames; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
        WriteFileBytes(strip, bytes);
        const std::string frames = dir / ("frames" + std::to_string(names.frames) + "/");
        ASSERT_EQ(Kinestrip(dir, {"extract", strip, frames}).status, 0) << names.frames;
        // All names take the width the highest number needs: 9999 fits in four digits, 10000 does
        // not. With mixed widths frame10000 would sort before frame1001, and a listing would no
        // longer follow the strip.
        for (const std::string& name : names.named) EXPECT_TRUE(FileExists(frames + name)) << name;
        for (const std::string& name : names.notNamed) EXPECT_FALSE(FileExists(frames + name)) << name;
        // The total also catches a frame written under both widths or under a name not listed
        // above.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(frames), {}), names.frames);
    }
}

TEST_F(Command, ExtractOfAFewFramesKeepsFourDigits) {
    ASSERT_EQ(Kinestrip(dir, {"make", strip, Bitmap("a.bmp"), Bitmap("b.bmp")}).status, 0);
    ASSERT_EQ(Kinestrip(dir, {"extract", strip, dir / "frames"}).status, 0);
    EXPECT_TRUE(FileExists(dir / "frames/frame0000.bmp"));
    EXPECT_TRUE(FileExists(dir / "frames/frame0001.bmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "frames"), {}), 2);
}

// More bitmaps than the open files a shell allows: with the hard limit
// higher (the soft one is raised) or as low (what the checks learned is kept),
// the strip is the one made without a limit.
TEST_F(Command, MakeOfMoreBitmapsThanTheOpenFileLimitGivesTheSameStrip) {
    std::vector<std::string> args{"make", strip};
    for (int i = 0; i < 150; ++i) {
        Bitmap24Fixture fixture;
        fixture.width = 3;
        fixture.pixel = [i](int x, int row) {
            // The first byte tells the bitmaps apart and the second the pixels within one: x stays
            // below 3 and a row adds 7, so no two positions share a value.
            return std::array<std::uint8_t, 3>{std::uint8_t(i), std::uint8_t(x + 7 * row), std::uint8_t(i >> 8)};
        };
        args.push_back(Bitmap("f" + std::to_string(i) + ".bmp", fixture));
    }
    ASSERT_EQ(Kinestrip(dir, args).status, 0);
    const std::vector<std::uint8_t> unlimited = ReadFileBytes(strip);
    // Rows of 3 pixels take 9 bytes, filled up to 12. Two rows and the header make 48 bytes a
    // record, 7200 in all.
    ASSERT_EQ(unlimited.size(), 150u * (24 + 2 * 12));
    // The first prefix lowers the soft limit alone, which a program may raise again; the second
    // lowers the hard one with it. Both allow 40 open files for 150 bitmaps.
    for (const std::string limit : {"ulimit -Sn 40; ", "ulimit -n 40; "}) {
        // A strip left from the run before would be appended to, and the comparison would see
        // twice the frames.
        std::filesystem::remove(strip);
        const CommandRun run = Kinestrip(dir, args, limit);
        EXPECT_EQ(run.status, 0) << limit << run.err;
        EXPECT_EQ(ReadFileBytes(strip), unlimited) << limit;
    }
}

TEST_F(Command, MakePastAFileSizeLimitCutsBackAndSaysSo) {
    Bitmap24Fixture big;
    big.width = 64;
    big.height = 64;
    const std::string bitmap = Bitmap("big.bmp", big);
    ASSERT_EQ(Kinestrip(dir, {"make", strip, bitmap}).status, 0);
    // One record is 24 + 12288 = 12312 bytes. The first appended frame brings the strip to 24624
    // bytes, below the limit of 32768; the next would end at 36936.
    const Bytes before = ReadFileBytes(strip);
    // 32 KiB: the strip's second frame passes it part way.
    const CommandRun cut = Kinestrip(dir, {"make", strip, bitmap, bitmap, bitmap}, "ulimit -f 32; ");
    EXPECT_EQ(cut.status, 1) << cut.err;
    EXPECT_TRUE(Contains(cut.err, "file too large")) << cut.err;
    // The appended frame that did fit is gone as well, so the make can be repeated without adding
    // it twice.
    EXPECT_EQ(ReadFileBytes(strip), before);
}

TEST_F(Command, MakeEndedBySignalsPartWayLeavesTheStripAsItWas) {
    Bitmap24Fixture big;
    big.width = 256;
    big.height = 256;
    const std::string bitmap = Bitmap("big.bmp", big);
    ASSERT_EQ(Kinestrip(dir, {"make", strip, bitmap, bitmap}).status, 0);
    const Bytes before = ReadFileBytes(strip);
    std::vector<std::string> args = {"make", strip};
    // A record of 256 × 256 pixels is 196632 bytes, so 400 of them come to over 78 million.
    // Writing that much leaves time to notice the growth and send a signal before the end.
    args.insert(args.end(), 400, bitmap);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Sent once the strip has begun to grow; a make that wins the race
        // and ends first is run again.
        bool stoppedPartWay = false;
        for (int attempt = 0; attempt < 5 && !stoppedPartWay; ++attempt) {
            const pid_t child = StartKinestrip(args, dir / "stderr");
            ASSERT_GE(child, 0);
            struct stat grown {};
            // Growth beyond the old size shows that appending has begun, which is the moment of
            // interest: an earlier signal would find nothing to undo. Polling also ends when the
            // child does, so a failed start cannot loop forever.
            while (::stat(strip.c_str(), &grown) == 0 && std::size_t(grown.st_size) <= before.size() &&
                   ::waitpid(child, nullptr, WNOHANG) == 0)
                ::usleep(100);
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                // A make that finished has kept its 400 frames. Cutting the file back to the two
                // old ones gives the next attempt the same start.
                ASSERT_EQ(::truncate(strip.c_str(), off_t(before.size())), 0);
                continue;
            }
            stoppedPartWay = true;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            // Equal bytes mean both that the new frames were removed and that the cut did not
            // reach into the old ones.
            EXPECT_EQ(ReadFileBytes(strip), before) << ::sigdescr_np(signal);
        }
        // If no attempt was stopped in time, nothing was tested, so that is a failure and not a
        // quiet pass.
        EXPECT_TRUE(stoppedPartWay) << "every make ended before the signal";
    }
}

// At the moment a make's frames are committed (where the test hook pauses
// it), a signal no longer stops it: the frames stay, the make reports them
// and exits 0, and the signal is mentioned. A script that retries a make
// killed by a signal then never appends the frames twice.
TEST_F(Command, MakeSignalledOnceItsFramesAreCommittedSucceeds) {
    const std::string bitmap = Bitmap("frame.bmp");
    ASSERT_EQ(Kinestrip(dir, {"make", strip, bitmap}).status, 0);
    const Bytes one = ReadFileBytes(strip);
    // A sheet drawn from the one-frame strip serves as input for the second form of make below, so
    // both ways of appending are covered by the same checks.
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, dir / "sheet.png"}).status, 0);
    const std::string marker = dir / "at-commit";
    const std::vector<std::vector<std::string>> makes = {
        {"make", strip, bitmap, bitmap},
        {"make", strip, "--sheet", dir / "sheet.png", "--frame", "2x2"},
    };
    for (const auto& make : makes) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string which = make[2] + " " + ::sigdescr_np(signal);
            // Each run starts from one frame again. The marker must go too: if the old one were
            // still there, the wait would end at once and the signal could come before the commit.
            WriteFileBytes(strip, one);
            std::filesystem::remove(marker);
            const std::string err = dir / "stderr";
            const pid_t child = StartKinestrip(make, err, marker);
            ASSERT_GE(child, 0);
            while (!FileExists(marker) && ::waitpid(child, nullptr, WNOHANG) == 0) ::usleep(100);
            ::kill(child, signal);
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << which << ": status " << status;
            const Bytes after = ReadFileBytes(strip);
            // The record is 40 bytes. Two bitmaps bring the strip to 120 bytes, and the sheet,
            // which holds a single 2 × 2 frame, brings it to 80.
            EXPECT_EQ(after.size(), one.size() * (make[2] == "--sheet" ? 2 : 3)) << which;
            EXPECT_TRUE(Contains(Slurp(err), "came after " + strip + " was written in full"))
                << which << ": " << Slurp(err);
        }
    }
}

// Two makes of a strip that does not exist yet, started together: the one
// that loses the race to create it appends after the winner, as if it had
// come second, or (when it looks only once the winner holds the strip) says
// another program is writing to it. Never "file exists", never a frame lost.
TEST_F(Command, TwoMakesOfANewStripAppendOneAfterTheOther) {
    const std::string bitmap = Bitmap("frame.bmp");
    ASSERT_EQ(Kinestrip(dir, {"make", strip, bitmap}).status, 0);
    const std::size_t record = ReadFileBytes(strip).size();
    // Which process creates the strip first, and how far apart the two run, changes from round to
    // round, so many rounds are needed to meet the different orders.
    for (int round = 0; round < 40; ++round) {
        std::filesystem::remove(strip);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            // Each child writes to its own error file, so a refusal can be matched to the process
            // that reported it.
            children[i] = StartKinestrip({"make", strip, bitmap, bitmap}, dir / ("stderr" + std::to_string(i)));
            ASSERT_GE(children[i], 0);
        }
        std::size_t succeeded = 0;
        // Both children must have ended before the strip is measured, or a make still writing
        // would spoil the size.
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            ::waitpid(children[i], &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            const std::string err = Slurp(dir / ("stderr" + std::to_string(i)));
            if (WEXITSTATUS(status) == 0)
                ++succeeded;
            else
                EXPECT_TRUE(Contains(err, "another program is writing to it")) << "round " << round << ": " << err;
        }
        // The size must match the number of makes that reported success: 160 bytes if both did, 80
        // if one was turned away. A lost frame, or one added by a refused make, breaks the
        // equation.
        EXPECT_EQ(ReadFileBytes(strip).size(), succeeded * 2 * record) << "round " << round;
    }
}

TEST_F(Command, RepairCutsOffOnlyAPartialRecord) {
    const std::string bitmap = Bitmap("frame.bmp");
    ASSERT_EQ(Kinestrip(dir, {"make", strip, bitmap, bitmap}).status, 0);
    const Bytes whole = ReadFileBytes(strip);
    CommandRun run = Kinestrip(dir, {"repair", strip});
    EXPECT_EQ(run.status, 0);
    // A strip without damage is a success and not an error, so a script may run repair without
    // checking first.
    EXPECT_EQ(run.out, strip + ": nothing to repair: 2 whole frames\n");

    Bytes damaged = whole;
    // A full header and 6 pixel bytes follow two good records, as if an append had stopped part
    // way.
    damaged.insert(damaged.end(), whole.begin(), whole.begin() + 30);
    WriteFileBytes(strip, damaged);
    EXPECT_EQ(Kinestrip(dir, {"make", strip, bitmap}).status, 1) << "appended to a strip that ends in part of a record";
    // Reads the stderr kept from the run just above: the refusal has to quote the exact command
    // that mends the strip.
    EXPECT_TRUE(Contains(Slurp(dir / "stderr"), "\"kinestrip repair " + strip + "\""));
    run = Kinestrip(dir, {"repair", strip});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, strip + ": removed 30 bytes of a partial record; 2 whole frames remain\n");
    // Only the 30 added bytes are gone; the two whole records are the same as before, byte for
    // byte.
    EXPECT_EQ(ReadFileBytes(strip), whole);

    Bytes strayTail = whole;
    // As long as the partial record above, but these bytes do not start a header like the others.
    // Repair must not cut off data it does not recognise.
    strayTail.insert(strayTail.end(), 30, 'x');
    const std::string text = "not a strip at all, but its bytes chain into records\n";
    const struct {
        const char* what;
        Bytes bytes;
        const char* says;
    } foreign[] = {
        {"whole frames and a foreign tail", strayTail, "bytes that do not start a record like them"},
        {"zeros, which chain into empty records", Bytes(1000, 0), "it does not start with a frame's header"},
        {"text", Bytes(text.begin(), text.end()), "it does not start with a frame's header"},
    };
    for (const auto& c : foreign) {
        WriteFileBytes(strip, c.bytes);
        run = Kinestrip(dir, {"repair", strip});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "left untouched")) << c.what << ": " << run.err;
        // The refusal has to hold on disk as well as in the message.
        EXPECT_EQ(ReadFileBytes(strip), c.bytes) << c.what;
    }
}

// Every frame comes out as a PNG of its pixels, whatever its width's fill
// bytes and its row order.
TEST_F(Command, ExtractPngGivesEachFramesPixels) {
    // These widths need 1, 3, 1 and 0 fill bytes a row. A negative height marks rows stored from
    // the top down, so the 5 × -4 strip covers the other row order.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {5, -4}, {64, 64}};
    for (auto [width, height] : sizes) {
        const std::string which = std::to_string(width) + " x " + std::to_string(height);
        WriteFileBytes(strip, BuildStrip(width, height, 3));
        const std::string frames = dir / ("frames" + which);
        const CommandRun run = Kinestrip(dir, {"extract", "--png", strip, frames});
        ASSERT_EQ(run.status, 0) << which << ": " << run.err;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(frames), {}), 3) << which;
        // A PNG has no negative height, so the sign is dropped for the size check and the loop,
        // while the strip was built with it.
        const int rows = height < 0 ? -height : height;
        for (int frame = 0; frame < 3; ++frame) {
            const auto pixels = ReadPngPixels(frames + "/frame000" + std::to_string(frame) + ".png");
            ASSERT_TRUE(pixels) << which << ", frame " << frame;
            ASSERT_EQ(pixels->width, std::uint32_t(width));
            ASSERT_EQ(pixels->height, std::uint32_t(rows));
            // Row 0 is the top row for both signs of height. A picture written upside down
            // therefore fails at its first row.
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(pixels->At(x, y), DistinctPixel(frame, x, y)) << which << ", frame " << frame;
        }
    }
}

TEST_F(Command, ExtractPngNeverReplacesAFile) {
    WriteFileBytes(strip, BuildStrip(2, 2, 2));
    const std::string frames = dir / "frames";
    std::filesystem::create_directory(frames);
    // The very first name is taken, and the second frame's is free. The run must still fail, as
    // taking up the free name would leave half an extract.
    WriteFileBytes(frames + "/frame0000.png", {'k', 'e', 'e', 'p'});
    const CommandRun run = Kinestrip(dir, {"extract", "--png", strip, frames});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "frame0000.png")) << run.err;
    EXPECT_EQ(ReadFileBytes(frames + "/frame0000.png"), (Bytes{'k', 'e', 'e', 'p'}));
}

// info --json says what info says, parsed back: every frame, and each thing
// that breaks players' expectations by kind.
TEST_F(Command, InfoJsonListsTheFramesAndWhatBreaksPlayers) {
    const Bytes sound = BuildStrip(3, 2, 2);
    Bytes cut = BuildStrip(3, 2, 2);
    // One byte less is enough to make the second record incomplete. It starts at 24 + 2 * 12 = 48,
    // the offset expected below, and only the first frame is listed.
    cut.pop_back();
    const Bytes mixed = Join({BuildStrip(3, 2, 1), BuildStrip(4, 2, 1)});
    // The second record claims 8 bytes where 3 × 2 pixels need 24. It is whole by its own header,
    // so it is still listed, and then reported as a frame that players cannot load.
    const Bytes lying = Join({BuildStrip(3, 2, 1), HandMadeRecord(3, 2, 8, 8)});
    const Bytes many = BuildStrip(1, 1, 257);
    const struct {
        const char* what;
        Bytes bytes;
        std::size_t frames;
        std::vector<std::pair<std::string, std::uint64_t>> problems;  // kind, frame or offset or limit
    } cases[] = {
        {"a sound strip", sound, 2, {}},
        {"a record cut short", cut, 1, {{"cutShort", 48}}},
        {"frames of two sizes", mixed, 2, {{"differentSizes", 1}}},
        {"a block of the wrong size", lying, 2, {{"unloadableFrame", 1}}},
        {"too many frames", many, 257, {{"tooManyFrames", 256}}},
        {"no frames", {}, 0, {}},
    };
    for (const auto& c : cases) {
        WriteFileBytes(strip, c.bytes);
        const CommandRun run = Kinestrip(dir, {"info", "--json", strip});
        EXPECT_EQ(run.status, c.problems.empty() ? 0 : 1) << c.what;
        // The last argument turns exceptions off. Output that is no JSON then gives a discarded
        // value, and the test can print it.
        const nlohmann::json info = nlohmann::json::parse(run.out, nullptr, false);
        ASSERT_FALSE(info.is_discarded()) << c.what << ": " << run.out;
        EXPECT_EQ(info.at("file"), strip);
        EXPECT_EQ(info.at("bytes"), c.bytes.size()) << c.what;
        const nlohmann::json& frames = info.at("frames");
        // Must hold before the loop below, which uses the reported frames to step through the
        // test's own bytes and would run past their end with a frame too many.
        ASSERT_EQ(frames.size(), c.frames) << c.what;
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const nlohmann::json& frame = frames[i];
            // The expected values come from the headers in the strip and not from the picture
            // sizes, so the frame with the wrong block size must be reported just as it is stored.
            const FrameHeader header =
                DecodeFrameHeader(std::span<const std::uint8_t, 24>(c.bytes.data() + offset, 24));
            EXPECT_EQ(frame.at("index"), i) << c.what;
            EXPECT_EQ(frame.at("offset"), offset) << c.what;
            EXPECT_EQ(frame.at("width"), header.width) << c.what;
            EXPECT_EQ(frame.at("height"), header.height) << c.what;
            EXPECT_EQ(frame.at("bitsPerPixel"), header.bitCount) << c.what;
            EXPECT_EQ(frame.at("blockBytes"), header.imageSize) << c.what;
            // The next record starts after the claimed block, so for the 3 × 2 strip the offsets
            // are 0 and 48.
            offset += 24 + header.imageSize;
        }
        const nlohmann::json& problems = info.at("problems");
        ASSERT_EQ(problems.size(), c.problems.size()) << c.what << ": " << problems.dump();
        for (std::size_t i = 0; i < problems.size(); ++i) {
            const auto& [kind, at] = c.problems[i];
            EXPECT_EQ(problems[i].at("kind"), kind) << c.what;
            // Each kind carries its number under a name of its own: a byte offset, the most frames
            // players load, or the index of a frame.
            const char* key = kind == "cutShort" ? "offset" : kind == "tooManyFrames" ? "limit" : "frame";
            EXPECT_EQ(problems[i].at(key), at) << c.what;
            EXPECT_FALSE(problems[i].at("message").get<std::string>().empty()) << c.what;
        }
        EXPECT_EQ(info.at("sound"), c.problems.empty()) << c.what;
        // An empty strip has no size to give, so the key is left out altogether.
        EXPECT_EQ(info.contains("frameSize"), c.frames > 0) << c.what;
    }
}

// info and info --json, byte for byte, of a strip of more frames than either
// lists at a time, of records large enough for its headers to be read alone,
// ending in part of a record or in bytes that start none.
TEST_F(Command, InfoListsALongStripByteForByte) {
    constexpr std::uint64_t kFrames = 300;
    // A row of 40 pixels is 120 bytes and needs no fill. A record is 24 + 4800 = 4824 bytes, and
    // 300 of them end at byte 1447200, where the tail begins.
    constexpr std::uint64_t kRecord = 24 + 40 * 40 * 3;
    const Bytes frames = BuildStrip(40, 40, int(kFrames));
    const Bytes partial(frames.begin(), frames.begin() + 100);
    // The first tail has a real header and 76 bytes of pixels, the second no header at all. Info
    // gives the same message for both; telling them apart is left to repair.
    for (const Bytes& tail : {partial, Bytes(40, 'x')}) {
        WriteFileBytes(strip, Join({frames, tail}));
        const std::string size = std::to_string(frames.size() + tail.size());
        const std::string end = std::to_string(kFrames * kRecord);
        const std::string cut = "cut short: the record at byte " + end + " runs past the end of the file";
        const std::string many = "more than 256 frames: players load only the first 256";
        std::string text;
        // The JSON is spelled out by hand and not built with a library, so the order of keys, the
        // tabs and the line ends are checked too, which a parsed comparison would miss.
        std::string json = "{\n\t\"file\": \"" + strip + "\",\n\t\"frames\": [";
        for (std::uint64_t i = 0; i < kFrames; ++i) {
            text += "frame " + std::to_string(i) + ": 40 × 40, 24 bits, 4800 bytes\n";
            // The comma goes before each frame except the first, so the list needs no special
            // treatment at its end.
            json += std::string(i == 0 ? "" : ",") + "\n\t\t{\n\t\t\t\"index\": " + std::to_string(i) +
                    ",\n\t\t\t\"width\": 40,\n\t\t\t\"height\": 40,\n\t\t\t\"bitsPerPixel\": 24,\n\t\t\t"
                    "\"blockBytes\": 4800,\n\t\t\t\"offset\": " +
                    std::to_string(i * kRecord) + "\n\t\t}";
        }
        // The total includes the tail: 1447300 bytes with the partial record, 1447240 with the
        // x's. The cut record is named before the excess of frames, and the JSON keeps that order.
        text += "300 frames of 40 × 40, " + size + " bytes\n" + cut + "\n" + many + "\n";
        json += "\n\t],\n\t\"bytes\": " + size +
                ",\n\t\"frameSize\": {\n\t\t\"width\": 40,\n\t\t\"height\": 40\n\t},\n\t\"problems\": [\n\t\t{\n\t\t\t"
                "\"kind\": \"cutShort\",\n\t\t\t\"offset\": " +
                end + ",\n\t\t\t\"message\": \"" + cut +
                "\"\n\t\t},\n\t\t{\n\t\t\t\"kind\": \"tooManyFrames\",\n\t\t\t\"limit\": 256,\n\t\t\t\"message\": \"" +
                many + "\"\n\t\t}\n\t],\n\t\"loadable\": false,\n\t\"sound\": false\n}\n";

        const CommandRun info = Kinestrip(dir, {"info", strip});
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.out, text) << tail.size();
        const CommandRun listed = Kinestrip(dir, {"info", "--json", strip});
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(listed.out, json) << tail.size();
    }
}

TEST_F(Command, InfoOntoAFullDiskSaysSo) {
    WriteFileBytes(strip, BuildStrip(2, 2, 3));
    for (const char* options : {"", "--json "}) {
        // Each write to /dev/full fails as on a disk without space. The command line is put
        // together here because stdout has to go to that device instead of being captured. The
        // option carries its own trailing space, as it is glued into the line.
        const std::string command =
            Quote(KINESTRIP_COMMAND) + " info " + options + Quote(strip) + " >/dev/full 2>" + Quote(dir / "stderr");
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, from which the exit code has to be taken.
        EXPECT_EQ(WEXITSTATUS(raw), 1) << options;
        EXPECT_TRUE(Contains(Slurp(dir / "stderr"), "cannot write standard output: no space left on device"))
            << options << ": " << Slurp(dir / "stderr");
    }
}

TEST_F(Command, InfoJsonOfAMissingFileIsAnErrorOnStderr) {
    const CommandRun run = Kinestrip(dir, {"info", "--json", dir / "missing.ks"});
    EXPECT_EQ(run.status, 1);
    // Nothing may reach stdout, not even the start of an object, so a script that reads it gets no
    // half-finished JSON.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_TRUE(Contains(run.err, "missing.ks: cannot open")) << run.err;
}

}  // namespace
