// A long Make beside the user-interface thread: its box, its progress, and
// Cancel leaving the strip byte for byte as it was.
#include "editor/MakeProgress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/screen/headless/HeadlessScreen.h"
#include "res/Resources.h"
#include "support/BitmapBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"

using kinestrip::ConvertProgress;
using kinestrip::FrameStatus;
using kinestrip::MakeKinestrip;
using kinestrip::MakeStage;
using kinestrip::StripReport;

namespace {

using platform::screen::User;

// Holds a make after its first frame until the test lets it go on.
class Gate {
public:
    // Blocks the make's thread until Open has run. The condition is tested under the lock, so an
    // Open that came first lets the caller straight through, and a spurious wake-up only sends it
    // back to sleep.
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    // Nothing sets m_open back to false, so the gate opens once and later Waits pass at once. The
    // flag changes under the mutex, or a waiter between its test and its sleep could miss the
    // notification.
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
};

// A dialog whose OK runs the make it was given, as the editor's Make does.
class CMakeOwner : public CDialog {
public:
    // Borrows the about box's template. The caption "About Kinestrip editor" is how the tests tell
    // this owner from the progress box above it.
    explicit CMakeOwner(MakeCall make) : CDialog(IDD_ABOUTKS), m_Make(std::move(make)) {}
    // Empty until MakeWithProgress has returned; RunOwner takes an empty one as a failure.
    std::optional<StripReport> m_Report;

protected:
    // Does not call the base class, so the owner stays open after the make and the script has to
    // close it, or DoModal would not return. The path serves the box's text alone: the makes of
    // these tests write to the fixture's out.
    void OnOK() override { m_Report = MakeWithProgress(*this, "/somewhere/hero.ks", m_Make); }

    MakeCall m_Make;
};

// The make's thread tells the box when it has stopped: wait a bounded while for that.
void WaitForTheBoxToClose(User& user) {
    // Sleeps in real time, as the make runs on a real thread that the screen's virtual clock does
    // not drive. After about five seconds it gives up without a word, and the caller's check of
    // the caption then fails.
    for (int i = 0; i < 5000 && user.Caption() == "Kinestrip Creator"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        user.Settle();
    }
}

class MakeProgress : public ::testing::Test {
protected:
    void SetUp() override {
        platform::win::UseResources(res::VelmoraResources());
        WriteFileBytes(bitmap, BuildBitmap24(Bitmap24Fixture{}));
        // A strip of one frame that the makes append to.
        ASSERT_TRUE(MakeKinestrip(out, std::vector<std::string>{bitmap}).Succeeded());
        // A cancelled make has to leave just these bytes, and a completed one adds this many again
        // for each frame.
        before = ReadFileBytes(out);
    }

    // The script is handed over first because DoModal blocks until the script has closed the
    // owner. Without a report the test fails here but gets an empty one back, so the caller's own
    // checks can still run.
    StripReport RunOwner(MakeCall make, std::function<void(User&)> steps) {
        screen.Script(std::move(steps));
        CMakeOwner owner(std::move(make));
        owner.DoModal();
        EXPECT_TRUE(owner.m_Report.has_value());
        return owner.m_Report.value_or(StripReport{});
    }

    TestScreen screen;
    // Members are initialised in the order they are declared, so dir has to stand above the two
    // paths built from it.
    TempDir dir;
    std::string bitmap = dir / "frame.bmp";
    std::string out = dir / "strip.ks";
    std::vector<std::uint8_t> before;
};

TEST_F(MakeProgress, AShortMakeShowsNoBox) {
    const std::vector<std::string> list(3, bitmap);
    const StripReport report =
        RunOwner([&](const ConvertProgress& progress) { return MakeKinestrip(out, list, progress); },
                 [&](User& user) {
                     const std::string caption = user.Caption();
                     user.Click(IDOK);
                     EXPECT_EQ(user.Caption(), caption);  // the owner, no box over it
                     user.CloseBox();
                 });
    EXPECT_TRUE(report.Succeeded());
    // The frame of SetUp and the three appended ones take the same room each: 1 + 3 = 4.
    EXPECT_EQ(ReadFileBytes(out).size(), 4 * before.size());
}

// StoppingName uses these values as indexes into kWays, so both have to keep the same order.
enum class Stop { CancelButton, Escape, CloseBox };

// Cancelled in each way, while the pictures are checked or once a frame is written.
class Stopping : public MakeProgress, public ::testing::WithParamInterface<std::tuple<Stop, MakeStage>> {};

// The gate holds the make after the first picture or frame of the stage under test. That keeps the
// box open at a known count, however fast the machine is, until the script has cancelled.
TEST_P(Stopping, ALongMakeShowsItsProgressAndACancelLeavesTheStripAsItWas) {
    const auto [stop, heldAt] = GetParam();
    const std::vector<std::string> list(3, bitmap);
    Gate gate;
    // Atomic because the make's thread counts while the test's thread reads.
    std::atomic<std::size_t> writes{0};
    const StripReport report = RunOwner(
        [&](const ConvertProgress& progress) {
            return MakeKinestrip(out, list,
                                 [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytes) {
                                     if (stage == MakeStage::Writing) ++writes;
                                     // The box is told first and the gate holds afterwards, so the
                                     // box can show a count of 1 while the make stands still. As
                                     // goOn was taken before the wait, a cancel given meanwhile is
                                     // acted on at the make's next report.
                                     const bool goOn = progress(stage, done, total, bytes);
                                     if (stage == heldAt && done == 1) gate.Wait();
                                     return goOn;
                                 });
        },
        [&](User& user) {
            user.Click(IDOK);  // the make stays at work: the box shows
            EXPECT_EQ(user.Caption(), "Kinestrip Creator");
            user.Advance(100);  // the user-interface thread goes on: the box follows the make
            // One small frame is less than a tenth of a megabyte, hence 0.0 MB.
            EXPECT_EQ(user.Text(IDC_MAKE_PROGRESS_TEXT), heldAt == MakeStage::Checking
                                                             ? "Writing hero.ks\nChecking 1 of 3 pictures..."
                                                             : "Writing hero.ks\n1 of 3 frames, 0.0 MB written");
            switch (stop) {
                case Stop::CancelButton: user.Click(IDCANCEL); break;
                case Stop::Escape: user.Press(VK_ESCAPE); break;
                case Stop::CloseBox: user.CloseBox(); break;
            }
            // Open until the make has stopped.
            EXPECT_EQ(user.Text(IDC_MAKE_PROGRESS_TEXT), "Writing hero.ks\nCancelling...");
            // Opened only after the text was checked: a make let go earlier could end and take the
            // box with it before "Cancelling..." was read.
            gate.Open();
            WaitForTheBoxToClose(user);
            EXPECT_EQ(user.Caption(), "About Kinestrip editor");
            user.CloseBox();
        });
    EXPECT_EQ(report.outputStatus, FrameStatus::Cancelled);
    // Zero also when held while writing, where one frame had been written by then: the report
    // counts what stays in the strip, and that frame was taken back.
    EXPECT_EQ(report.framesWritten, 0u);
    if (heldAt == MakeStage::Checking) {
        EXPECT_EQ(writes, 0u) << "a make cancelled while checking wrote a frame";
    }
    EXPECT_EQ(ReadFileBytes(out), before);
}

// Joins way and stage into one name, such as EscapeWhileWriting. GoogleTest wants these names
// unique and made of letters, digits and underscores.
std::string StoppingName(const ::testing::TestParamInfo<Stopping::ParamType>& info) {
    constexpr const char* kWays[] = {"CancelButton", "Escape", "CloseBox"};
    return kWays[int(std::get<0>(info.param))] +
           std::string(std::get<1>(info.param) == MakeStage::Checking ? "WhileChecking" : "WhileWriting");
}

INSTANTIATE_TEST_SUITE_P(Ways, Stopping,
                         ::testing::Combine(::testing::Values(Stop::CancelButton, Stop::Escape, Stop::CloseBox),
                                            ::testing::Values(MakeStage::Checking, MakeStage::Writing)),
                         StoppingName);

TEST_F(MakeProgress, ALongMakeLeftAloneEndsWithItsReport) {
    const std::vector<std::string> list(2, bitmap);
    Gate gate;
    const StripReport report = RunOwner(
        [&](const ConvertProgress& progress) {
            return MakeKinestrip(out, list,
                                 [&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytes) {
                                     // Here the gate comes before the report, the other way round
                                     // from the cancel test: the first frame is written, but the
                                     // box has not heard of it and still shows the last count of
                                     // the checking.
                                     if (stage == MakeStage::Writing && done == 1) gate.Wait();
                                     return progress(stage, done, total, bytes);
                                 });
        },
        [&](User& user) {
            user.Click(IDOK);
            EXPECT_EQ(user.Text(IDC_MAKE_PROGRESS_TEXT), "Writing hero.ks\nChecking 2 of 2 pictures...");
            gate.Open();
            WaitForTheBoxToClose(user);
            EXPECT_EQ(user.Caption(), "About Kinestrip editor");
            user.CloseBox();
        });
    EXPECT_TRUE(report.Succeeded());
    // One frame from SetUp and two appended.
    EXPECT_EQ(ReadFileBytes(out).size(), 3 * before.size());
}

TEST_F(MakeProgress, WhatTheMakeThrowsReachesTheCaller) {
    screen.Script([&](User& user) {
        user.Click(IDOK);
        user.CloseBox();
    });
    bool thrown = false;
    class CThrowingOwner : public CDialog {
    public:
        explicit CThrowingOwner(bool& thrown) : CDialog(IDD_ABOUTKS), m_Thrown(thrown) {}

    protected:
        // Catches inside the handler, so the exception does not travel on through the dialog's
        // message loop. The owner stays open, and the script's CloseBox ends it.
        void OnOK() override {
            try {
                MakeWithProgress(*this, "hero.ks",
                                 [](const ConvertProgress&) -> StripReport { throw std::bad_alloc(); });
            } catch (const std::bad_alloc&) {
                m_Thrown = true;
            }
        }
        // A local class cannot use the variables of the function around it, so the flag comes in
        // by reference through the constructor.
        bool& m_Thrown;
    } owner(thrown);
    owner.DoModal();
    EXPECT_TRUE(thrown);
}

TEST(MakeProgressText, SaysPicturesCheckedThenFramesAndMegabytes) {
    // The folders are dropped, and a megabyte is 1,000,000 bytes: 37,700,000 gives 37.7, where
    // 1,048,576 to the megabyte would give 36.0.
    EXPECT_EQ(ProgressText("a/b/hero.ks", MakeStage::Writing, 12, 300, 37'700'000, false),
              "Writing hero.ks\n12 of 300 frames, 37.7 MB written");
    // With a total of 0 nothing has been counted yet, so the text leaves the numbers out.
    EXPECT_EQ(ProgressText("hero.ks", MakeStage::Checking, 0, 0, 0, false),
              "Writing hero.ks\nChecking the pictures...");
    EXPECT_EQ(ProgressText("hero.ks", MakeStage::Checking, 120, 3000, 0, false),
              "Writing hero.ks\nChecking 120 of 3000 pictures...");
    // Once cancelled, stage and counts no longer matter: both stages give the same text.
    EXPECT_EQ(ProgressText("hero.ks", MakeStage::Checking, 5, 9, 0, true), "Writing hero.ks\nCancelling...");
    EXPECT_EQ(ProgressText("hero.ks", MakeStage::Writing, 5, 9, 1, true), "Writing hero.ks\nCancelling...");
}

}  // namespace
