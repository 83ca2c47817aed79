#include "platform/screen/headless/HeadlessScreen.h"

#include <stdexcept>

#include "platform/win/MessageLoop.h"

namespace platform::screen {
namespace {

// A step that cannot be done: it ends the script and fails the test.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// User ---------------------------------------------------------------------

void User::Fail(const std::string& why) { throw ScriptError(why); }

void User::perform(std::function<void()> action) {
    HeadlessScreen& s = screen_;
    if (std::this_thread::get_id() == s.programThread_)
        Fail("a step was called on the program's thread (inside run(), use the model's calls)");
    std::unique_lock lock(s.mutex_);
    s.changed_.wait(lock, [&] { return (s.programWaiting_ && !s.action_) || s.dialogsClosed_; });
    if (s.dialogsClosed_) Fail("no dialog is open any more");
    s.action_ = std::move(action);
    const std::uint64_t before = s.waits_;
    s.changed_.notify_all();
    s.changed_.wait(lock, [&] { return (s.programWaiting_ && s.waits_ > before) || s.dialogsClosed_; });
    if (s.action_) {
        // The dialogs closed before the program got to this step.
        s.action_ = nullptr;
        Fail("no dialog is open any more");
    }
    if (s.actionError_) std::rethrow_exception(std::exchange(s.actionError_, nullptr));
}

win::Window& User::activeDialog() {
    win::Window* window = win::FindWindow(win::ActiveModalWindow());
    if (!window) Fail("no dialog is open");
    return *window;
}

HWND User::controlOfActive(int id) {
    win::Window& dialog = activeDialog();
    const HWND hwnd = GetDlgItem(dialog.handle, id);
    if (!hwnd) Fail("dialog " + Quoted(dialog.text) + " has no control " + std::to_string(id));
    return hwnd;
}

HWND User::dialog() {
    return run([&] { return activeDialog().handle; });
}

std::string User::caption() {
    return run([&] { return activeDialog().text; });
}

HWND User::control(int id) {
    return run([&] { return controlOfActive(id); });
}

std::string User::text(int id) {
    return run([&] { return win::FindWindow(controlOfActive(id))->text; });
}

int User::focusId() {
    return run([&] {
        const win::Window* focus = win::FindWindow(activeDialog().focus);
        return focus && !focus->isTopLevel() ? focus->id : win::kNoId;
    });
}

void User::click(int id) {
    perform([&] {
        const HWND hwnd = controlOfActive(id);
        if (!win::input::AcceptsInput(hwnd)) Fail("control " + std::to_string(id) + " is disabled or hidden");
        win::input::Click(hwnd);
    });
}

void User::type(int id, const std::string& text) {
    perform([&] {
        const HWND hwnd = controlOfActive(id);
        if (win::FindWindow(hwnd)->windowClass != win::WindowClass::Edit)
            Fail("control " + std::to_string(id) + " is not an edit");
        if (!win::input::AcceptsInput(hwnd)) Fail("edit " + std::to_string(id) + " is disabled or hidden");
        win::input::EditText(hwnd, text);
    });
}

void User::selectEntry(int listId, int index) {
    perform([&] {
        const HWND hwnd = controlOfActive(listId);
        const win::Window* list = win::FindWindow(hwnd);
        if (list->windowClass != win::WindowClass::ListBox) Fail("control " + std::to_string(listId) + " is not a list box");
        if (index < 0 || index >= int(list->listEntries.size()))
            Fail("list " + std::to_string(listId) + " has no entry " + std::to_string(index));
        win::input::SelectListEntry(hwnd, index);
    });
}

void User::press(UINT virtualKey, win::input::Modifiers modifiers) {
    perform([&] { win::input::Key(activeDialog().handle, virtualKey, modifiers); });
}

void User::closeBox() {
    perform([&] { win::input::Close(activeDialog().handle); });
}

void User::rightClick() {
    perform([&] { win::input::ContextClick(activeDialog().handle); });
}

void User::advance(std::uint64_t ms) {
    perform([&] {
        HeadlessScreen& s = screen_;
        const std::uint64_t target = s.now_ + ms;
        win::ProcessPending();
        // Step from one due timer to the next so each fires as often as it would.
        for (auto due = win::NextTimerDue(); due && *due <= target; due = win::NextTimerDue()) {
            s.now_ = std::max(s.now_, *due);
            win::ProcessPending();
        }
        s.now_ = target;
        win::ProcessPending();
    });
}

MessageBoxSeen User::messageBox() {
    return run([&] {
        win::Window& box = activeDialog();
        if (!box.messageBox) Fail("no message box is open; the user is in " + Quoted(box.text));
        const MessageBoxSeen seen{box.messageBox->text, box.messageBox->caption, box.messageBox->type,
                                  box.messageBox->owner};
        win::input::Click(GetDlgItem(box.handle, IDOK));
        return seen;
    });
}

bool User::messageBoxOpen() {
    return run([&] {
        const win::Window* window = win::FindWindow(win::ActiveModalWindow());
        return window && window->messageBox.has_value();
    });
}

std::vector<win::MenuItem> User::systemMenu() {
    return run([&] {
        const win::Menu* menu = win::FindMenu(activeDialog().systemMenu);
        if (!menu) Fail("dialog " + Quoted(activeDialog().text) + " has no system menu");
        return menu->items;
    });
}

bool User::systemMenuOpen() {
    return run([&] { return screen_.openMenu_ != nullptr && screen_.openMenu_ == activeDialog().handle; });
}

void User::chooseFromSystemMenu(UINT command) {
    perform([&] {
        const HWND hwnd = std::exchange(screen_.openMenu_, nullptr);
        if (!hwnd) Fail("the system menu is not open");
        const win::Menu* menu = win::FindMenu(win::FindWindow(hwnd)->systemMenu);
        bool found = false;
        for (const auto& item : menu->items) found = found || (item.id == command && !(item.flags & MF_SEPARATOR));
        if (!found) Fail("the system menu has no command " + std::to_string(command));
        win::input::ChooseSystemCommand(hwnd, command);
    });
}

FileRequest User::fileDialog(std::optional<std::string> answer) {
    return run([&] {
        if (!screen_.fileRequest_ || screen_.fileAnswer_) Fail("no file dialog is open");
        screen_.fileAnswer_ = answer;
        return *screen_.fileRequest_;
    });
}

gdi::Surface User::pixels(int id) {
    return run([&] {
        win::Window& dialogWindow = activeDialog();
        win::Window* window = id == 0 ? &dialogWindow : win::FindWindow(controlOfActive(id));
        return win::SurfaceOf(*window);
    });
}

void User::settle() {
    HeadlessScreen& s = screen_;
    std::unique_lock lock(s.mutex_);
    s.changed_.wait(lock, [&] { return (s.programWaiting_ && !s.woken_) || s.dialogsClosed_; });
}

// HeadlessScreen -----------------------------------------------------------

HeadlessScreen::HeadlessScreen(ProblemHandler onProblem) : onProblem_(std::move(onProblem)) {
    if (HasScreen()) throw std::logic_error("another screen backend is installed");
    InstallScreen(this);
}

HeadlessScreen::~HeadlessScreen() {
    if (scriptThread_.joinable()) finishScript();
    if (steps_) report("the test gave a script, but no dialog ran for it to play");
    InstallScreen(nullptr);
}

std::vector<std::string> HeadlessScreen::problems() {
    std::lock_guard lock(mutex_);
    return problems_;
}

void HeadlessScreen::report(const std::string& problem) {
    {
        std::lock_guard lock(mutex_);
        problems_.push_back(problem);
    }
    if (onProblem_) onProblem_(problem);
}

void HeadlessScreen::script(std::function<void(User&)> steps) { steps_ = std::move(steps); }

void HeadlessScreen::startScript() {
    dialogsClosed_ = scriptDone_ = reportedOpen_ = false;
    programThread_ = std::this_thread::get_id();
    scriptThread_ = std::thread([this] {
        bool stopped = false;
        try {
            steps_(user_);
        } catch (const std::exception& error) {
            report(std::string("the script stopped: ") + error.what());
            stopped = true;
        }
        std::lock_guard lock(mutex_);
        // What a stopped script leaves open is closed without a second report.
        reportedOpen_ = reportedOpen_ || stopped;
        scriptDone_ = true;
        changed_.notify_all();
    });
}

void HeadlessScreen::finishScript() {
    {
        std::lock_guard lock(mutex_);
        dialogsClosed_ = true;
        changed_.notify_all();
    }
    if (scriptThread_.joinable()) scriptThread_.join();
    steps_ = nullptr;
    openMenu_ = nullptr;
}

void HeadlessScreen::closeWhatIsOpen(const char* why) {
    if (fileRequest_ && !fileAnswer_) {
        fileAnswer_ = std::optional<std::string>();
        return;
    }
    const HWND active = win::ActiveModalWindow();
    const win::Window* window = win::FindWindow(active);
    if (!reportedOpen_) {
        report(why + Quoted(window ? window->text : std::string()) + " was still open");
        reportedOpen_ = true;
    }
    EndDialog(active, IDCANCEL);
}

void HeadlessScreen::waitForInput(std::optional<std::uint64_t>) {
    if (!scriptThread_.joinable()) {
        if (!steps_) {
            closeWhatIsOpen("a dialog waited for a user, but the test gave no script: ");
            return;
        }
        startScript();
    }
    std::function<void()> action;
    {
        std::unique_lock lock(mutex_);
        programWaiting_ = true;
        ++waits_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return action_ || scriptDone_ || woken_; });
        programWaiting_ = false;
        if (woken_) {
            // Posted messages first; a pending step waits for the next wait.
            woken_ = false;
            return;
        }
        action = std::move(action_);
        action_ = nullptr;
    }
    if (!action) {
        closeWhatIsOpen("the script ended while ");
        return;
    }
    try {
        action();
    } catch (...) {
        std::lock_guard lock(mutex_);
        actionError_ = std::current_exception();
    }
}

void HeadlessScreen::wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
}

void HeadlessScreen::modalLoopStarted(HWND window) {
    if (const win::Window* box = win::FindWindow(window); box && box->messageBox)
        messageBoxes_.push_back({box->messageBox->text, box->messageBox->caption, box->messageBox->type,
                                 box->messageBox->owner});
}

void HeadlessScreen::modalLoopEnded(HWND) {
    if (win::ModalDepth() == 0 && scriptThread_.joinable()) finishScript();
}

void HeadlessScreen::windowDestroyed(HWND window) {
    if (openMenu_ == window) openMenu_ = nullptr;
}

std::optional<std::string> HeadlessScreen::chooseFile(const FileRequest& request) {
    fileRequest_ = request;
    fileAnswer_.reset();
    while (!fileAnswer_)
        if (!win::ProcessPending()) waitForInput(win::NextTimerDue());
    std::optional<std::string> answer = *fileAnswer_;
    fileRequest_.reset();
    fileAnswer_.reset();
    return answer;
}

}  // namespace platform::screen
