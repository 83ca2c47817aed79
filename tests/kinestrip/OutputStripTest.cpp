// A strip stays whole when its make is stopped by a signal, when another
// make races it for a new file, and a strip that a killed make left with a
// partial record can be repaired.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "kinestrip/Converter.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/OutputStrip.h"
#include "support/BitmapBuilder.h"
#include "support/Limits.h"
#include "support/TempDir.h"

using kinestrip::EncodeFrameHeader;
using kinestrip::FrameHeader;
using kinestrip::FrameStatus;
using kinestrip::MakeFrameHeader;
using kinestrip::MakeKinestrip;
using kinestrip::MakeStage;
using kinestrip::RepairStrip;
using kinestrip::StripDamage;
using kinestrip::StripRepair;
using kinestrip::StripReport;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The block is one fill value throughout, row padding included, so frames made with different
// fills differ in every byte after the header. Record(5, 3, 9) is 24 header bytes and three rows
// of 15 bytes padded to 16, 72 bytes in all.
Bytes Record(std::int32_t width, std::int32_t height, std::uint8_t fill) {
    const FrameHeader header = MakeFrameHeader(width, height);
    const auto encoded = EncodeFrameHeader(header);
    Bytes record(encoded.size() + header.imageSize, fill);
    std::copy(encoded.begin(), encoded.end(), record.begin());
    return record;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The fixture is built anew for each test, so each works in its own m_dir and finds no strip left
// by another.
class StripOnDisk : public ::testing::Test {
protected:
    std::string Bitmap(const std::string& name, std::int32_t size) {
        const std::string path = m_dir / name;
        Bitmap24Fixture fixture;
        fixture.width = size;
        fixture.height = size;
        WriteFileBytes(path, BuildBitmap24(fixture));
        return path;
    }
    TempDir m_dir;
};

// Runs a make in a child that sends itself `signal` once `after` frames are
// written; returns how the child ended.
int StatusOfMakeStoppedBy(int signal, const std::string& strip, const std::vector<std::string>& bitmaps,
                          std::size_t after) {
    // The signal is meant to end the process, so the make runs in a forked child. There the alarm
    // ends a make that hangs, and the caller sees SIGALRM instead of the signal it expects.
    // ::_exit skips destructors and exit handlers, so the child's copy of the fixture does not
    // clean up files the parent still uses.
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);
        MakeKinestrip(strip, bitmaps, [&](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
            if (stage == MakeStage::Writing && done == after) ::raise(signal);
            // True lets the make go on, so what stops it can only be the signal and not the
            // callback's answer.
            return true;
        });
        ::_exit(0);  // the signal did not end the process
    }
    // Zero reads as a normal exit, so a wait that fails cannot pass for a death by signal.
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(StripOnDisk, EndingSignalsCutTheStripBackAndEndTheProcessAsTheyWould) {
    // One bitmap named forty times: stopped after the fifth frame, the make has written frames to
    // take back and many still to come.
    const std::vector<std::string> bitmaps(40, Bitmap("frame.bmp", 64));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::sigdescr_np(signal));
        const std::string existing = m_dir / "existing.ks", fresh = m_dir / "fresh.ks";
        // Three different fills let the comparison catch frames that were swapped or overwritten,
        // not only a wrong length.
        const Bytes before = Concat({Record(64, 64, 1), Record(64, 64, 2), Record(64, 64, 3)});
        WriteFileBytes(existing, before);

        int status = StatusOfMakeStoppedBy(signal, existing, bitmaps, 5);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_EQ(ReadFileBytes(existing), before) << "the frames before the make were touched or kept company";

        // Here the make creates the strip itself, so cutting back has to remove the file; an empty
        // one left behind would fail too.
        status = StatusOfMakeStoppedBy(signal, fresh, bitmaps, 5);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_FALSE(FileExists(fresh)) << "a strip the make created outlived it";
    }
}

TEST_F(StripOnDisk, AnIgnoredSignalStaysIgnored) {
    const std::vector<std::string> bitmaps(4, Bitmap("frame.bmp", 8));
    const std::string strip = m_dir / "strip.ks";
    InChildProcess([&] {
        // A disposition belongs to the whole process, so it is changed inside InChildProcess and
        // not in the test's own body.
        std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        const StripReport report =
            MakeKinestrip(strip, bitmaps, [](MakeStage stage, std::size_t done, std::size_t, std::uint64_t) {
                // Raised halfway, the signal would leave two of the four frames unwritten if the
                // make replaced the inherited SIG_IGN with a handler that stops it.
                if (stage == MakeStage::Writing && done == 2) ::raise(SIGHUP);
                return true;
            });
        return report.Succeeded() && report.framesWritten == 4;
    });
    EXPECT_EQ(ReadFileBytes(strip).size(), 4 * Record(8, 8, 0).size());
}

TEST_F(StripOnDisk, AFileSizeLimitIsAWriteFailureThatCutsBack) {
    const std::vector<std::string> bitmaps(10, Bitmap("frame.bmp", 64));
    const std::string strip = m_dir / "strip.ks";
    const Bytes before = Record(64, 64, 7);
    WriteFileBytes(strip, before);
    InChildProcess([&] {
        // The default action of SIGXFSZ, as a shell's `ulimit -f` leaves it.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Records here are 24 + 64 × 192 = 12312 bytes, so the limit is 37036: the old frame and
        // two new ones fit, and the third new one breaks off after 100 bytes. The make has to take
        // back both whole frames and the fragment. Only the soft limit is lowered.
        limit.rlim_cur = before.size() * 3 + 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Getting a report at all shows that SIGXFSZ did not end the process, though its default
        // action would.
        const StripReport report = MakeKinestrip(strip, bitmaps);
        return report.outputStatus == FrameStatus::CannotWrite &&
               report.outputReason.find("file too large") != std::string::npos && report.framesWritten == 0;
    });
    EXPECT_EQ(ReadFileBytes(strip), before);
}

// Plays a make that creates the strip and fails, removing it, over and over
// while real makes of one frame try the same path: every frame a make says
// it appended must be in the file the path names.
TEST_F(StripOnDisk, EveryFrameAMakeSaysItAppendedIsUnderThePath) {
    const std::string bitmap = Bitmap("frame.bmp", 16);
    const std::string strip = m_dir / "strip.ks";
    const std::size_t recordBytes = Record(16, 16, 0).size();
    constexpr int kMakes = 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
        std::atomic<int> appended{0};
        std::atomic<bool> done{false};
        std::thread failingMake([&] {
            while (!done.load()) {
                // O_EXCL makes the open succeed only when this thread creates the file; while a
                // strip exists it fails and the loop tries again.
                const int fd = ::open(strip.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) continue;
                // As a make: a strip another make took first is not its own to remove.
                struct stat created {};
                // The size is read after the lock is taken, because a make may have appended and
                // finished between the open and the lock. Unlinking under the lock leaves the
                // dangerous case to the real makes: one that opened this file earlier gets the
                // lock later, on a file the path no longer names.
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &created) == 0 && created.st_size == 0)
                    ::unlink(strip.c_str());
                ::close(fd);
            }
        });
        std::vector<std::thread> makes;
        for (int i = 0; i < kMakes; ++i) {
            makes.emplace_back([&] {
                // A make that fails is tried again. The bound keeps the thread from looping
                // forever, and one that gives up adds nothing to the count compared below.
                for (int attempt = 0; attempt < 100000; ++attempt) {
                    const StripReport report = MakeKinestrip(strip, std::vector<std::string>{bitmap});
                    if (report.Succeeded() && report.framesWritten == 1) {
                        ++appended;
                        return;
                    }
                }
            });
        }
        for (std::thread& make : makes) make.join();
        // The order matters: the failing make keeps racing until the last real make has returned,
        // and it is joined before the file is measured, so nothing can remove the strip in
        // between.
        done = true;
        failingMake.join();
        const std::size_t inFile = FileExists(strip) ? ReadFileBytes(strip).size() / recordBytes : 0;
        ASSERT_EQ(inFile, std::size_t(appended.load())) << "round " << round << ": frames went to a removed file";
        // The next round has to start without a strip, since the race is over creating it.
        std::remove(strip.c_str());
    }
}

TEST_F(StripOnDisk, ADanglingLinkAsTheOutputIsNamedAsOne) {
    const std::string strip = m_dir / "strip.ks";
    // The target is relative to the link's own directory, which has no "gone" in it, so opening
    // the strip cannot create the target through the link either.
    ASSERT_EQ(::symlink("gone/away.ks", strip.c_str()), 0);
    const StripReport report = MakeKinestrip(strip, std::vector<std::string>{Bitmap("frame.bmp", 4)});
    EXPECT_EQ(report.outputReason, "it is a symbolic link to \"gone/away.ks\", which does not exist");
}

struct DamagedStrip {
    const char* name;
    Bytes bytes;
    StripDamage::Kind kind;
    std::size_t wholeFrames;
    // Zero for bytes that are no strip's: they are reported but left in place.
    std::size_t bytesCut;  // by a repair
    friend void PrintTo(const DamagedStrip& strip, std::ostream* out) { *out << strip.name; }
};

class Repair : public StripOnDisk, public ::testing::WithParamInterface<DamagedStrip> {};

TEST_P(Repair, CutsOffOnlyATrailingPartialRecord) {
    const DamagedStrip& strip = GetParam();
    const std::string path = m_dir / "strip.ks";
    WriteFileBytes(path, strip.bytes);
    const StripRepair repair = RepairStrip(path);
    // Finding nothing to repair, or something that is not a strip, is no error; the damage kind
    // tells these apart.
    EXPECT_EQ(repair.error, "");
    EXPECT_EQ(repair.damage.kind, strip.kind);
    EXPECT_EQ(repair.damage.wholeFrames, strip.wholeFrames);
    EXPECT_EQ(repair.repaired, strip.kind == StripDamage::Kind::PartialRecord);
    const Bytes after = ReadFileBytes(path);
    // Fatal on a mismatch, since the comparison below would read past strip.bytes if the file had
    // grown.
    ASSERT_EQ(after.size(), strip.bytes.size() - strip.bytesCut);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), strip.bytes.begin())) << "a whole frame was changed";
}

const Bytes kFrame = Record(5, 3, 9);
const Bytes kOtherFrame = Record(5, 3, 4);
// The length must not exceed the record's size, or the end iterator would lie past the record.
Bytes Start(const Bytes& record, std::size_t length) { return Bytes(record.begin(), record.begin() + long(length)); }

// The cut takes just the fragment: "PartOfAHeader" is 72 + 72 + 10 bytes and goes back to 144.
// "PartOfTheRows" ends in a whole header and 6 bytes of its first row. A fragment counts as a
// partial record only when it fits the strip's frames: the header of a 6 × 3 frame after a 5 × 3
// one makes the file no strip, and it stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Strips, Repair,
    ::testing::Values(DamagedStrip{"Whole", Concat({kFrame, kOtherFrame}), StripDamage::Kind::Whole, 2, 0},
                      DamagedStrip{"Empty", {}, StripDamage::Kind::Whole, 0, 0},
                      DamagedStrip{"PartOfAHeader", Concat({kFrame, kOtherFrame, Start(kFrame, 10)}),
                                   StripDamage::Kind::PartialRecord, 2, 10},
                      DamagedStrip{"PartOfTheRows", Concat({kFrame, Start(kOtherFrame, 30)}),
                                   StripDamage::Kind::PartialRecord, 1, 30},
                      DamagedStrip{"OnlyAPartialFirstRecord", Start(kFrame, 40), StripDamage::Kind::PartialRecord, 0,
                                   40},
                      DamagedStrip{"SomethingElseAfterTheFrames", Concat({kFrame, Bytes(30, 'x')}),
                                   StripDamage::Kind::NotAStrip, 1, 0},
                      DamagedStrip{"ARecordOfAnotherSizeCutShort", Concat({kFrame, Start(Record(6, 3, 0), 30)}),
                                   StripDamage::Kind::NotAStrip, 1, 0},
                      DamagedStrip{"TooLittleToTellAFirstRecord", Bytes(10, 0), StripDamage::Kind::NotAStrip, 0, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StripOnDisk, MakeRefusesAPartialRecordWithTheWayToMendIt) {
    const std::string strip = m_dir / "strip.ks";
    const Bytes damaged = Concat({Record(4, 4, 1), Start(Record(4, 4, 2), 30)});
    WriteFileBytes(strip, damaged);
    // The bitmap has the strip's own 4 × 4 size, so the 30 trailing bytes are the only ground for
    // refusal.
    const StripReport report = MakeKinestrip(strip, std::vector<std::string>{Bitmap("frame.bmp", 4)});
    EXPECT_EQ(report.outputStatus, FrameStatus::NotAKinestrip);
    EXPECT_NE(report.outputReason.find("\"kinestrip repair " + strip + "\""), std::string::npos) << report.outputReason;
    EXPECT_EQ(ReadFileBytes(strip), damaged);
}

}  // namespace
