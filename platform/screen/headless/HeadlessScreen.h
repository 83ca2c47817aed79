// A screen with no display: a script plays the user, on a clock that only
// the script moves. Tests, benchmarks and tools use it alike.
//
//   HeadlessScreen screen([](const std::string& problem) { ADD_FAILURE() << problem; });
//   screen.Script([&](User& user) {
//       user.Click(IDC_MAKE);
//       EXPECT_EQ(user.MessageBox().text, "Created!");  // answered with OK
//       user.Click(IDCANCEL);
//   });
//   dialog.DoModal();
//
// The script runs on its own thread, in step with the program: each step
// waits until the program waits for input, acts, and returns when the
// program waits again (in the same dialog or one the step opened) or when
// the last dialog has closed. A step that finds nothing to act on is
// reported as a problem and ends the script. When the script ends with a
// dialog still open, that is a problem too, and the screen closes what is
// open, so nothing hangs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/gdi/Surface.h"
#include "platform/screen/Screen.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

namespace platform::screen {

inline constexpr win::input::Modifiers kShift{true, false};
inline constexpr win::input::Modifiers kAlt{false, true};
inline constexpr win::input::Modifiers kCtrl{false, false, true};

struct MessageBoxSeen {
    std::string text;
    std::string caption;
    UINT type = 0;
    HWND owner = nullptr;
};

class HeadlessScreen;

// The user a script plays: call it from the script only. Controls are named
// by id in the dialog the user works in now, the innermost modal window.
class User {
public:
    // The dialog the user works in, its caption and a control of it.
    HWND Dialog();
    std::string Caption();
    HWND Control(int id);
    std::string Text(int id);
    int FocusId();  // kNoId when nothing or the dialog itself has the focus

    void Click(int id);
    // Replaces the edit's text, as selecting all and typing does.
    void Type(int id, const std::string& text);
    // A click on an entry; Ctrl and Shift as a list of extended selection reads them.
    void SelectEntry(int listId, int index, win::input::Modifiers modifiers = {});
    // Press puts a key down (again, for a key held down, as its repeat
    // does); Release lets it go.
    void Press(UINT virtualKey, win::input::Modifiers modifiers = {});
    // The list's selected entries dragged and let go before entry `before`.
    void DragSelection(int listId, int before);
    // Files dragged from a file manager and dropped on a control at a point
    // of it (for a list, as if it were not scrolled: entry i at i × kListItemHeight);
    // refused: what came with them that names no file here, as "ITEM: why".
    void DropFiles(int id, const std::vector<std::string>& paths, POINT at,
                   const std::vector<std::string>& refused = {});
    void Release(UINT virtualKey);
    void CloseBox();
    // A drag with the left button over a group box, from one point of it to
    // another, in three steps: down, moved, up.
    void DragOn(int id, POINT from, POINT to);
    // The dialog's border dragged until its client area is width × height.
    void Resize(int width, int height);
    // The dialog dragged by its caption until its client area's corner is
    // at that point of the screen.
    void Move(int x, int y);
    // The maximise button, as a window manager answers it: the dialog fills
    // the screen (kAssumedScreen).
    void Maximize();
    void RightClick();  // on the dialog's background
    void Advance(std::uint64_t ms);

    // Answers the message box that is open with OK and tells what it showed.
    MessageBoxSeen MessageBox();
    // The same with the button of that id (IDYES, IDNO, ...).
    MessageBoxSeen AnswerMessageBox(int button);
    // Whether a message box is open now.
    bool MessageBoxOpen();

    // The system menu of the dialog, and the popup that shows it.
    std::vector<win::MenuItem> SystemMenu();
    bool SystemMenuOpen();
    void ChooseFromSystemMenu(UINT command);

    // A right click on a control (its middle).
    void RightClickOn(int id);
    // The items of the popup menu that is open, or of its submenu of that text.
    std::vector<win::MenuItem> PopupMenu(const std::string& submenu = {});
    bool PopupMenuOpen();
    // Chooses an item of the open popup menu or of any of its submenus; 0
    // dismisses the menu.
    void ChooseFromPopupMenu(UINT id);

    // Answers the open file dialog: a path, or nullopt to cancel. Returns
    // what the dialog was asked to show.
    FileRequest FileDialog(std::optional<std::string> answer);
    // Answers it with every one of paths chosen (none cancels), as a dialog
    // that lets choose several files does.
    FileRequest FileDialogChoosing(std::vector<std::string> paths);

    // A copy of what was drawn into a control of the dialog, or into the
    // dialog itself when id is 0. (Any other window: Run() and win::SurfaceOf.)
    gdi::Surface Pixels(int id = 0);

    // Runs code on the program's thread while it waits for input, e.g. to
    // read or change the model directly; returns its result.
    template <class Function>
    auto Run(Function&& function) -> std::invoke_result_t<Function&> {
        using Result = std::invoke_result_t<Function&>;
        if constexpr (std::is_void_v<Result>) {
            Perform([&] { function(); });
        } else {
            std::optional<Result> result;
            Perform([&] { result.emplace(function()); });
            if (!result) Fail("the step had not returned when the program waited again (did it open a dialog?)");
            return std::move(*result);
        }
    }

    // Waits until the program has handled what another thread posted and
    // waits for input again, or has closed its last dialog.
    void Settle();

private:
    friend class HeadlessScreen;
    explicit User(HeadlessScreen& screen) : m_screen(screen) {}
    void Perform(std::function<void()> action);
    [[noreturn]] static void Fail(const std::string& why);
    win::Window& ActiveDialog();
    HWND ControlOfActive(int id);
    const win::Menu& OpenPopupMenu();

    HeadlessScreen& m_screen;
};

// Told each problem as the screen finds it, on the program's thread or the
// script's.
using ProblemHandler = std::function<void(const std::string& problem)>;

class HeadlessScreen : public Screen {
public:
    explicit HeadlessScreen(ProblemHandler onProblem = {});
    ~HeadlessScreen() override;
    HeadlessScreen(const HeadlessScreen&) = delete;
    HeadlessScreen& operator=(const HeadlessScreen&) = delete;

    // The steps of the user for the next modal dialog run.
    void Script(std::function<void(User&)> steps);
    // What every message box showed, in order.
    const std::vector<MessageBoxSeen>& MessageBoxes() const { return m_messageBoxes; }
    // Every problem reported so far, in order.
    std::vector<std::string> Problems();

    void WaitForInput(std::optional<std::uint64_t> deadlineMs) override;
    // No signal reaches a headless program but from a test's own thread: the
    // ordinary wake, which takes a lock, serves.
    void WakeFromSignal() override { Wake(); }
    void Wake() override;
    std::uint64_t NowMs() override { return m_now; }
    void ModalLoopStarted(HWND window) override;
    void ModalLoopEnded(HWND window) override;
    void OpenSystemMenu(HWND window) override { m_openMenu = window; }
    UINT TrackPopupMenu(HMENU menu, HWND owner, POINT at) override;
    void WindowDestroyed(HWND window) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    std::vector<std::string> ChooseFiles(const FileRequest& request) override;

private:
    friend class User;
    void StartScript();
    void FinishScript();
    // The script is over or missing: end the innermost dialog.
    void CloseWhatIsOpen(const char* why);
    void Report(const std::string& problem);

    ProblemHandler m_onProblem;
    std::vector<std::string> m_problems;  // under m_mutex
    std::function<void(User&)> m_steps;
    std::thread m_scriptThread;
    std::thread::id m_programThread;  // set before the script starts
    User m_user{*this};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_action;
    std::exception_ptr m_actionError;
    bool m_programWaiting = false;
    std::uint64_t m_waits = 0;  // how often the program began to wait
    bool m_woken = false;
    bool m_scriptDone = false;
    bool m_dialogsClosed = false;
    bool m_reportedOpen = false;

    std::uint64_t m_now = 0;
    HWND m_openMenu = nullptr;
    HMENU m_popupMenu = nullptr;
    std::optional<UINT> m_popupAnswer;
    std::optional<FileRequest> m_fileRequest;
    std::optional<std::vector<std::string>> m_fileAnswer;  // empty: cancelled
    std::vector<MessageBoxSeen> m_messageBoxes;
};

}  // namespace platform::screen
