/*
 * Runs a piece of work on a second thread while the calling thread waits, first on a condition
 * variable and then, if the work takes too long, in a modal box that keeps handling messages. The
 * two threads meet in one MakeState on the caller's stack: the work's callback stores its figures
 * there and reads the cancel flag, and the box reads the figures on a timer and sets the flag. The
 * worker is joined before RunWithProgress returns, which keeps that state and the captured
 * references valid for as long as the worker uses them.
 */
#include "editor/MakeProgress.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "res/Resources.h"

using kinestrip::MakeStage;
using kinestrip::StripReport;

namespace {

// The box's message that the make has stopped, posted by the make's thread.
constexpr UINT kMakeStopped = WM_APP + 16;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 100;

// What the make's thread and the user-interface thread share.
struct MakeState {
    std::atomic<MakeStage> stage{MakeStage::Checking};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<bool> cancel{false};
    // The box while it waits to be told; whichever of the box and the make's
    // thread takes it back first says the make has stopped.
    std::atomic<HWND> box{nullptr};

    std::mutex mutex;
    std::condition_variable stopped;
    bool finished = false;  // under mutex
};

class CMakeProgressDlg : public CDialog {
public:
    CMakeProgressDlg(MakeState& state, ProgressWords words, CWnd* pParent)
        : CDialog(IDD_MAKE_PROGRESS, pParent), m_State(state), m_Words(std::move(words)) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ShowProgress();
        SetTimer(kRefreshTimer, kRefreshMs, nullptr);
        // Stored before finished is read, while the worker sets finished before it takes the box.
        // Whichever way the two interleave, at least one side sees the other, and the exchange
        // lets just one of them end the box; the other order could leave it open for good.
        m_State.box.store(m_hWnd);
        bool finished;
        {
            std::lock_guard lock(m_State.mutex);
            finished = m_State.finished;
        }
        // Stopped before the box was there to hear it.
        if (finished && m_State.box.exchange(nullptr) == m_hWnd) EndDialog(IDOK);
        return TRUE;
    }

    // The make stops after the picture or frame at hand; the box waits for it.
    void OnCancel() override {
        // CDialog::OnCancel is not called, as it would close the box while the work still runs.
        // The flag makes the next progress callback return false, and the box ends through
        // OnMakeStopped.
        m_State.cancel = true;
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
        ShowProgress();
    }

    void OnTimer(UINT) { ShowProgress(); }

    LRESULT OnMakeStopped(WPARAM, LPARAM) {
        EndDialog(IDOK);
        return 0;
    }

    // Each figure is loaded on its own, without the mutex, so one text may mix two neighbouring
    // reports; the next tick replaces it.
    void ShowProgress() {
        if (CWnd* text = GetDlgItem(IDC_MAKE_PROGRESS_TEXT))
            text->SetWindowText(
                m_Words(m_State.stage, m_State.done, m_State.total, m_State.bytes, m_State.cancel).c_str());
    }

    MakeState& m_State;
    ProgressWords m_Words;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMakeProgressDlg, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(kMakeStopped, OnMakeStopped)
END_MESSAGE_MAP()

}  // namespace

std::string ProgressText(const std::string& output, MakeStage stage, std::size_t done, std::size_t total,
                         std::uint64_t bytes, bool cancelling) {
    std::string text = "Writing " + std::filesystem::path(output).filename().string() + "\n";
    if (cancelling) return text + "Cancelling...";
    if (stage == MakeStage::Checking) {
        if (done == 0) return text + "Checking the pictures...";
        return text + "Checking " + std::to_string(done) + " of " + std::to_string(total) + " pictures...";
    }
    char megabytes[32];
    // Decimal megabytes: 37700000 bytes give "37.7 MB". The largest 64-bit count takes 19
    // characters here, so the buffer has room.
    std::snprintf(megabytes, sizeof megabytes, "%.1f MB", double(bytes) / 1e6);
    return text + std::to_string(done) + " of " + std::to_string(total) + " frames, " + megabytes + " written";
}

std::string ReadingText(const std::string& strip, std::size_t stripsDone, std::size_t strips, std::uint64_t framesRead,
                        bool cancelling) {
    std::string text = "Reading " + std::filesystem::path(strip).filename().string();
    // stripsDone counts the finished strips, so the one being read is the next: 1 done of 3 is
    // "strip 2 of 3".
    if (strips > 1) text += " (strip " + std::to_string(stripsDone + 1) + " of " + std::to_string(strips) + ")";
    text += "\n";
    if (cancelling) return text + "Cancelling...";
    if (framesRead == 0) return text + "Reading its frames...";
    return text + std::to_string(framesRead) + (framesRead == 1 ? " frame read..." : " frames read...");
}

StripReport MakeWithProgress(CWnd& owner, const std::string& output, const MakeCall& make,
                             std::chrono::milliseconds showAfter) {
    // Filled on the worker's thread and read here after the join, so it needs no lock. If make
    // throws, RunWithProgress throws too and no report is returned.
    StripReport report;
    RunWithProgress(
        owner, [&](const kinestrip::ConvertProgress& progress) { report = make(progress); },
        [output](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytes, bool cancelling) {
            return ProgressText(output, stage, done, total, bytes, cancelling);
        },
        showAfter);
    return report;
}

void RunWithProgress(CWnd& owner, const std::function<void(const kinestrip::ConvertProgress& progress)>& work,
                     ProgressWords words, std::chrono::milliseconds showAfter) {
    MakeState state;
    std::exception_ptr failure;  // what the work threw, thrown again here
    std::thread worker([&] {
        try {
            work([&](MakeStage stage, std::size_t done, std::size_t total, std::uint64_t bytes) {
                state.stage = stage;
                state.total = total;
                state.bytes = bytes;
                state.done = done;
                return !state.cancel;
            });
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // over to the caller. It is stored before the join and read after it.
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(state.mutex);
            state.finished = true;
        }
        state.stopped.notify_all();
        // Null when no box waits, or when the box has already seen finished and taken itself back.
        // Posting leaves EndDialog to the box's own thread.
        if (const HWND box = state.box.exchange(nullptr)) PostMessage(box, kMakeStopped, 0, 0);
    });
    bool finished;
    {
        // A short make looks as it always did: nothing shows, nothing else runs.
        std::unique_lock lock(state.mutex);
        // The predicate covers work that finished before the wait began as well as false wake-ups,
        // and its result says whether a box is needed.
        finished = state.stopped.wait_for(lock, showAfter, [&] { return state.finished; });
    }
    if (!finished) {
        CMakeProgressDlg box(state, std::move(words), &owner);
        box.DoModal();
    }
    // The box closes once finished is set, which can be just before the thread itself ends.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}
