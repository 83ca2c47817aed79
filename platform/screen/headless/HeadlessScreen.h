// A screen with no display: a script plays the user, on a clock that only
// the script moves. Tests, benchmarks and tools use it alike.
//
//   HeadlessScreen screen([](const std::string& problem) { ADD_FAILURE() << problem; });
//   screen.script([&](User& user) {
//       user.click(IDC_MAKE);
//       EXPECT_EQ(user.messageBox().text, "Created!");  // answered with OK
//       user.click(IDCANCEL);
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
    HWND dialog();
    std::string caption();
    HWND control(int id);
    std::string text(int id);
    int focusId();  // kNoId when nothing or the dialog itself has the focus

    void click(int id);
    // Replaces the edit's text, as selecting all and typing does.
    void type(int id, const std::string& text);
    void selectEntry(int listId, int index);
    void press(UINT virtualKey, win::input::Modifiers modifiers = {});
    void closeBox();
    void rightClick();  // on the dialog's background
    void advance(std::uint64_t ms);

    // Answers the message box that is open with OK and tells what it showed.
    MessageBoxSeen messageBox();
    // Whether a message box is open now.
    bool messageBoxOpen();

    // The system menu of the dialog, and the popup that shows it.
    std::vector<win::MenuItem> systemMenu();
    bool systemMenuOpen();
    void chooseFromSystemMenu(UINT command);

    // Answers the open file dialog: a path, or nullopt to cancel. Returns
    // what the dialog was asked to show.
    FileRequest fileDialog(std::optional<std::string> answer);

    // A copy of what was drawn into a control of the dialog, or into the
    // dialog itself when id is 0. (Any other window: run() and win::SurfaceOf.)
    gdi::Surface pixels(int id = 0);

    // Runs code on the program's thread while it waits for input, e.g. to
    // read or change the model directly; returns its result.
    template <class Function>
    auto run(Function&& function) -> std::invoke_result_t<Function&> {
        using Result = std::invoke_result_t<Function&>;
        if constexpr (std::is_void_v<Result>) {
            perform([&] { function(); });
        } else {
            std::optional<Result> result;
            perform([&] { result.emplace(function()); });
            if (!result) Fail("the step had not returned when the program waited again (did it open a dialog?)");
            return std::move(*result);
        }
    }

    // Waits until the program has handled what another thread posted and
    // waits for input again, or has closed its last dialog.
    void settle();

private:
    friend class HeadlessScreen;
    explicit User(HeadlessScreen& screen) : screen_(screen) {}
    void perform(std::function<void()> action);
    [[noreturn]] static void Fail(const std::string& why);
    win::Window& activeDialog();
    HWND controlOfActive(int id);

    HeadlessScreen& screen_;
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
    void script(std::function<void(User&)> steps);
    // What every message box showed, in order.
    const std::vector<MessageBoxSeen>& messageBoxes() const { return messageBoxes_; }
    // Every problem reported so far, in order.
    std::vector<std::string> problems();

    void waitForInput(std::optional<std::uint64_t> deadlineMs) override;
    void wake() override;
    std::uint64_t nowMs() override { return now_; }
    void modalLoopStarted(HWND window) override;
    void modalLoopEnded(HWND window) override;
    void openSystemMenu(HWND window) override { openMenu_ = window; }
    void windowDestroyed(HWND window) override;
    std::optional<std::string> chooseFile(const FileRequest& request) override;

private:
    friend class User;
    void startScript();
    void finishScript();
    // The script is over or missing: end the innermost dialog.
    void closeWhatIsOpen(const char* why);
    void report(const std::string& problem);

    ProblemHandler onProblem_;
    std::vector<std::string> problems_;  // under mutex_
    std::function<void(User&)> steps_;
    std::thread scriptThread_;
    std::thread::id programThread_;  // set before the script starts
    User user_{*this};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> action_;
    std::exception_ptr actionError_;
    bool programWaiting_ = false;
    std::uint64_t waits_ = 0;  // how often the program began to wait
    bool woken_ = false;
    bool scriptDone_ = false;
    bool dialogsClosed_ = false;
    bool reportedOpen_ = false;

    std::uint64_t now_ = 0;
    HWND openMenu_ = nullptr;
    std::optional<FileRequest> fileRequest_;
    std::optional<std::optional<std::string>> fileAnswer_;
    std::vector<MessageBoxSeen> messageBoxes_;
};

}  // namespace platform::screen
