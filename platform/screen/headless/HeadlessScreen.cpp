/*
 * Plays a test's user from a second thread, which acts on the program's windows only while the
 * program is blocked in WaitForInput. A step travels as a function: Perform puts it in m_action
 * under m_mutex, the program's thread takes it out and runs it, and what it throws comes back
 * through m_actionError. The open menus, the file request and the clock are therefore touched by
 * steps on the program's thread. The script's thread starts at the first wait for input and is
 * joined when the outermost modal loop ends. Popup menus and file dialogs loop by themselves until
 * a step stores their answer.
 */
#include "platform/screen/headless/HeadlessScreen.h"

#include <algorithm>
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

// Hands one action to the program's thread and blocks until that thread waits for input again or
// its dialogs have closed. Being blocked meanwhile, the script never runs beside its own step.
void User::Perform(std::function<void()> action) {
    HeadlessScreen& s = m_screen;
    // On the program's thread the waits below would never end, as that same thread would have to
    // take the action.
    if (std::this_thread::get_id() == s.m_programThread)
        Fail("a step was called on the program's thread (inside Run(), use the model's calls)");
    std::unique_lock lock(s.m_mutex);
    s.m_changed.wait(lock, [&] { return (s.m_programWaiting && !s.m_action) || s.m_dialogsClosed; });
    if (s.m_dialogsClosed) Fail("no dialog is open any more");
    s.m_action = std::move(action);
    // m_programWaiting is still true just after the hand-over, so the flag alone would end the
    // wait before the action ran. The count tells the waits apart: handed over during wait 5, the
    // step is over once wait 6 or a later one has begun.
    const std::uint64_t before = s.m_waits;
    s.m_changed.notify_all();
    s.m_changed.wait(lock, [&] { return (s.m_programWaiting && s.m_waits > before) || s.m_dialogsClosed; });
    // An action still in its slot was never run. It is removed, since it refers to variables of
    // the caller that end with this call.
    if (s.m_action) {
        // The dialogs closed before the program got to this step.
        s.m_action = nullptr;
        Fail("no dialog is open any more");
    }
    // The exchange empties m_actionError as it throws, so that an error is not raised again by the
    // next step.
    if (s.m_actionError) std::rethrow_exception(std::exchange(s.m_actionError, nullptr));
}

// Fails instead of returning null, so callers use the result unchecked. It reads the program's
// windows and so belongs inside Run() or Perform().
win::Window& User::ActiveDialog() {
    win::Window* window = win::FindWindow(win::ActiveModalWindow());
    if (!window) Fail("no dialog is open");
    return *window;
}

HWND User::ControlOfActive(int id) {
    win::Window& dialog = ActiveDialog();
    const HWND hwnd = GetDlgItem(dialog.handle, id);
    if (!hwnd) Fail("dialog " + Quoted(dialog.text) + " has no control " + std::to_string(id));
    return hwnd;
}

const win::Menu& User::OpenPopupMenu() {
    // m_popupMenu stays set until TrackPopupMenu returns, so a menu that already has its answer
    // counts as closed.
    const win::Menu* menu = m_screen.m_popupAnswer ? nullptr : win::FindMenu(m_screen.m_popupMenu);
    if (!menu) Fail("no popup menu is open");
    return *menu;
}

HWND User::Dialog() {
    return Run([&] { return ActiveDialog().handle; });
}

std::string User::Caption() {
    return Run([&] { return ActiveDialog().text; });
}

HWND User::Control(int id) {
    return Run([&] { return ControlOfActive(id); });
}

std::string User::Text(int id) {
    return Run([&] { return win::FindWindow(ControlOfActive(id))->text; });
}

int User::FocusId() {
    return Run([&] {
        // Looked up without a failure: a dialog with no focus gives kNoId, while having no dialog
        // at all ends the script in ActiveDialog.
        const win::Window* focus = win::FindWindow(ActiveDialog().focus);
        return focus && !focus->IsTopLevel() ? focus->id : win::kNoId;
    });
}

void User::Click(int id) {
    Perform([&] {
        const HWND hwnd = ControlOfActive(id);
        if (!win::input::AcceptsInput(hwnd)) Fail("control " + std::to_string(id) + " is disabled or hidden");
        win::input::Click(hwnd);
    });
}

void User::Type(int id, const std::string& text) {
    Perform([&] {
        const HWND hwnd = ControlOfActive(id);
        // The class is checked before the state, so a wrong id is reported as such even when that
        // control is also disabled.
        if (win::FindWindow(hwnd)->windowClass != win::WindowClass::Edit)
            Fail("control " + std::to_string(id) + " is not an edit");
        if (!win::input::AcceptsInput(hwnd)) Fail("edit " + std::to_string(id) + " is disabled or hidden");
        win::input::EditText(hwnd, text);
    });
}

void User::SelectEntry(int listId, int index, win::input::Modifiers modifiers) {
    Perform([&] {
        const HWND hwnd = ControlOfActive(listId);
        const win::Window* list = win::FindWindow(hwnd);
        if (list->windowClass != win::WindowClass::ListBox)
            Fail("control " + std::to_string(listId) + " is not a list box");
        // Entries count from 0: in a list of three, 2 is the last valid index and 3 ends the
        // script.
        if (index < 0 || index >= int(list->listEntries.size()))
            Fail("list " + std::to_string(listId) + " has no entry " + std::to_string(index));
        win::input::SelectListEntry(hwnd, index, modifiers);
    });
}

void User::DragSelection(int listId, int before) {
    Perform([&] { win::input::DragListSelection(ControlOfActive(listId), before); });
}

void User::DropFiles(int id, const std::vector<std::string>& paths, POINT at, const std::vector<std::string>& refused) {
    Perform([&] { win::input::DropFiles(ControlOfActive(id), paths, at, refused); });
}

void User::Press(UINT virtualKey, win::input::Modifiers modifiers) {
    Perform([&] { win::input::Key(ActiveDialog().handle, virtualKey, modifiers); });
}

void User::Release(UINT virtualKey) {
    Perform([&] { win::input::KeyUp(ActiveDialog().handle, virtualKey); });
}

void User::CloseBox() {
    Perform([&] { win::input::Close(ActiveDialog().handle); });
}

void User::DragOn(int id, POINT from, POINT to) {
    // The handle is looked up once, so all three steps go to the same box even if the first opens
    // another dialog. Between them the program returns to its wait and can handle what the last
    // one posted.
    const HWND box = Control(id);
    using win::input::Mouse;
    Perform([&] { win::input::MouseOnGroupBox(box, Mouse::Down, from); });
    Perform([&] { win::input::MouseOnGroupBox(box, Mouse::Move, to); });
    Perform([&] { win::input::MouseOnGroupBox(box, Mouse::Up, to); });
}

void User::Resize(int width, int height) {
    Perform([&] { win::input::Resize(ActiveDialog().handle, width, height); });
}

void User::Move(int x, int y) {
    Perform([&] { win::input::Move(ActiveDialog().handle, {x, y}); });
}

void User::Maximize() {
    Perform([&] {
        const HWND dialog = ActiveDialog().handle;
        win::input::SetMaximized(dialog, true);
        win::input::Move(dialog, {kAssumedScreen.left, kAssumedScreen.top});
        // Resize takes a width and a height, so the screen's edges are subtracted rather than
        // passed on.
        win::input::Resize(dialog, kAssumedScreen.right - kAssumedScreen.left,
                           kAssumedScreen.bottom - kAssumedScreen.top);
    });
}

void User::RightClick() {
    Perform([&] { win::input::ContextClick(ActiveDialog().handle); });
}

void User::Advance(std::uint64_t ms) {
    Perform([&] {
        HeadlessScreen& s = m_screen;
        const std::uint64_t target = s.m_now + ms;
        // Handles waiting messages at the old time first, so that a timer they set counts from
        // m_now and not from the target.
        win::ProcessPending();
        // Step from one due timer to the next so each fires as often as it would.
        for (auto due = win::NextTimerDue(); due && *due <= target; due = win::NextTimerDue()) {
            // A timer may have been due before now; the maximum keeps the clock from running
            // backwards. With m_now at 0, ms at 100 and a timer each 30 ms, the loop stops at 30,
            // 60 and 90, and the line after it goes on to 100.
            s.m_now = std::max(s.m_now, *due);
            win::ProcessPending();
        }
        s.m_now = target;
        win::ProcessPending();
    });
}

MessageBoxSeen User::MessageBox() { return AnswerMessageBox(IDOK); }

MessageBoxSeen User::AnswerMessageBox(int button) {
    return Run([&] {
        win::Window& box = ActiveDialog();
        if (!box.messageBox) Fail("no message box is open; the user is in " + Quoted(box.text));
        // Copied before the click, because the click can end the box and box refers to the window
        // itself.
        const MessageBoxSeen seen{box.messageBox->text, box.messageBox->caption, box.messageBox->type,
                                  box.messageBox->owner};
        const HWND chosen = GetDlgItem(box.handle, button);
        if (!chosen) Fail("the message box " + Quoted(seen.text) + " has no button " + std::to_string(button));
        win::input::Click(chosen);
        return seen;
    });
}

bool User::MessageBoxOpen() {
    return Run([&] {
        // Does not use ActiveDialog, which would end the script where the answer is simply false.
        const win::Window* window = win::FindWindow(win::ActiveModalWindow());
        return window && window->messageBox.has_value();
    });
}

void User::RightClickOn(int id) {
    Perform([&] {
        const HWND control = ControlOfActive(id);
        RECT rect{};
        GetWindowRect(control, &rect);
        // The middle is taken in screen coordinates, as GetWindowRect gives them: edges at 100 and
        // 180 give 140.
        win::input::ContextMenu(control, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    });
}

namespace {

// Whether id is an item of menu or of a submenu of it.
bool HoldsCommand(const win::Menu& menu, UINT id) {
    // Searches depth first. An item that opens a submenu is never a match by its own id, and a
    // separator does not count either.
    for (const auto& item : menu.items) {
        if (item.submenu) {
            if (const win::Menu* submenu = win::FindMenu(item.submenu); submenu && HoldsCommand(*submenu, id))
                return true;
        } else if (item.id == id && !(item.flags & MF_SEPARATOR)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<win::MenuItem> User::PopupMenu(const std::string& submenu) {
    return Run([&] {
        const win::Menu& menu = OpenPopupMenu();
        if (submenu.empty()) return menu.items;
        // Looks only at the top level and takes the first submenu whose text matches exactly,
        // whereas ChooseFromPopupMenu accepts commands at any depth.
        for (const auto& item : menu.items)
            if (item.submenu && item.text == submenu) return win::FindMenu(item.submenu)->items;
        Fail("the popup menu has no submenu " + Quoted(submenu));
    });
}

bool User::PopupMenuOpen() {
    return Run([&] { return m_screen.m_popupMenu != nullptr && !m_screen.m_popupAnswer; });
}

void User::ChooseFromPopupMenu(UINT id) {
    Perform([&] {
        const win::Menu& menu = OpenPopupMenu();
        if (id != 0 && !HoldsCommand(menu, id)) Fail("the popup menu has no command " + std::to_string(id));
        // Ends the loop in TrackPopupMenu, which returns this id. Dismissing is the answer 0,
        // which differs from having no answer yet, so m_popupAnswer is an optional.
        m_screen.m_popupAnswer = id;
    });
}

std::vector<win::MenuItem> User::SystemMenu() {
    return Run([&] {
        const win::Menu* menu = win::FindMenu(ActiveDialog().systemMenu);
        if (!menu) Fail("dialog " + Quoted(ActiveDialog().text) + " has no system menu");
        return menu->items;
    });
}

bool User::SystemMenuOpen() {
    // The menu must belong to the innermost dialog: one opened on a dialog that now lies under
    // another does not count.
    return Run([&] { return m_screen.m_openMenu != nullptr && m_screen.m_openMenu == ActiveDialog().handle; });
}

void User::ChooseFromSystemMenu(UINT command) {
    Perform([&] {
        // Taken out first, so the menu is closed whether the choice succeeds or fails. The command
        // goes to the window that opened the menu.
        const HWND hwnd = std::exchange(m_screen.m_openMenu, nullptr);
        if (!hwnd) Fail("the system menu is not open");
        const win::Menu* menu = win::FindMenu(win::FindWindow(hwnd)->systemMenu);
        const auto item =
            std::find_if(menu->items.begin(), menu->items.end(), [command](const win::MenuItem& candidate) {
                return candidate.id == command && !(candidate.flags & MF_SEPARATOR);
            });
        if (item == menu->items.end()) Fail("the system menu has no command " + std::to_string(command));
        // The screen's menu offers a greyed command to no one.
        if (item->flags & (MF_GRAYED | MF_DISABLED))
            Fail("the system menu's command " + std::to_string(command) + " is greyed");
        win::input::ChooseSystemCommand(hwnd, command);
    });
}

FileRequest User::FileDialog(std::optional<std::string> answer) {
    std::vector<std::string> paths;
    // Without an answer the list stays empty, which ChooseFiles returns as a cancelled dialog.
    if (answer) paths.push_back(std::move(*answer));
    return FileDialogChoosing(std::move(paths));
}

FileRequest User::FileDialogChoosing(std::vector<std::string> paths) {
    return Run([&] {
        // A request that already has its answer counts as closed, so one dialog cannot be answered
        // twice.
        if (!m_screen.m_fileRequest || m_screen.m_fileAnswer) Fail("no file dialog is open");
        m_screen.m_fileAnswer = std::move(paths);
        // Run stores a copy while the action runs, before ChooseFiles goes on and resets
        // m_fileRequest.
        return *m_screen.m_fileRequest;
    });
}

gdi::Surface User::Pixels(int id) {
    return Run([&] {
        win::Window& dialogWindow = ActiveDialog();
        win::Window* window = id == 0 ? &dialogWindow : win::FindWindow(ControlOfActive(id));
        return win::SurfaceOf(*window);
    });
}

void User::Settle() {
    HeadlessScreen& s = m_screen;
    std::unique_lock lock(s.m_mutex);
    // WaitForInput clears m_woken and m_programWaiting under one lock, so both conditions hold
    // only once the program has come back to wait. The other thread must have posted before this
    // call; a later wake is not waited for.
    s.m_changed.wait(lock, [&] { return (s.m_programWaiting && !s.m_woken) || s.m_dialogsClosed; });
}

// HeadlessScreen -----------------------------------------------------------

HeadlessScreen::HeadlessScreen(ProblemHandler onProblem) : m_onProblem(std::move(onProblem)) {
    // Thrown before InstallScreen, so the screen already installed keeps its place.
    if (HasScreen()) throw std::logic_error("another screen backend is installed");
    InstallScreen(this);
}

HeadlessScreen::~HeadlessScreen() {
    if (m_scriptThread.joinable()) FinishScript();
    // FinishScript empties m_steps, so steps left here were never started.
    if (m_steps) Report("the test gave a script, but no dialog ran for it to play");
    InstallScreen(nullptr);
}

std::vector<std::string> HeadlessScreen::Problems() {
    std::lock_guard lock(m_mutex);
    return m_problems;
}

void HeadlessScreen::Report(const std::string& problem) {
    {
        std::lock_guard lock(m_mutex);
        m_problems.push_back(problem);
    }
    // Called with the mutex released, since a handler that calls Problems() would lock it again.
    // For the same reason no caller of Report may hold m_mutex.
    if (m_onProblem) m_onProblem(problem);
}

// The script's thread calls m_steps in place, so it must not be replaced while a script runs.
void HeadlessScreen::Script(std::function<void(User&)> steps) { m_steps = std::move(steps); }

void HeadlessScreen::StartScript() {
    // Clears what the last script left, so that one screen can play several in turn. No lock is
    // needed for these flags, as the script's thread does not exist yet.
    m_dialogsClosed = m_scriptDone = m_reportedOpen = false;
    m_programThread = std::this_thread::get_id();
    m_scriptThread = std::thread([this] {
        bool stopped = false;
        try {
            m_steps(m_user);
        } catch (const std::exception& error) {
            Report(std::string("the script stopped: ") + error.what());
            stopped = true;
        }
        std::lock_guard lock(m_mutex);
        // What a stopped script leaves open is closed without a second report.
        m_reportedOpen = m_reportedOpen || stopped;
        // Wakes a program that waits for a step; without it WaitForInput would wait for an action
        // that never comes.
        m_scriptDone = true;
        m_changed.notify_all();
    });
}

void HeadlessScreen::FinishScript() {
    {
        std::lock_guard lock(m_mutex);
        // Set before the join: a script blocked in Perform or Settle waits for this flag, and the
        // two threads would otherwise wait for each other. The lock ends first too, as the script
        // needs it to finish.
        m_dialogsClosed = true;
        m_changed.notify_all();
    }
    if (m_scriptThread.joinable()) m_scriptThread.join();
    m_steps = nullptr;
    m_openMenu = nullptr;
}

void HeadlessScreen::CloseWhatIsOpen(const char* why) {
    // Closes one thing per call, the innermost first: a file dialog or popup runs its own loop
    // over the dialog. If more is open, the next WaitForInput comes back here.
    if (m_fileRequest && !m_fileAnswer) {
        m_fileAnswer = std::vector<std::string>();
        return;
    }
    if (m_popupMenu && !m_popupAnswer) {
        m_popupAnswer = 0;
        return;
    }
    const HWND active = win::ActiveModalWindow();
    const win::Window* window = win::FindWindow(active);
    // Of several nested dialogs only the first closed is reported; StartScript clears the flag
    // again.
    if (!m_reportedOpen) {
        Report(why + Quoted(window ? window->text : std::string()) + " was still open");
        m_reportedOpen = true;
    }
    EndDialog(active, IDCANCEL);
}

// The deadline is ignored, because the clock moves only by Advance and no timer falls due by
// waiting.
void HeadlessScreen::WaitForInput(std::optional<std::uint64_t>) {
    if (!m_scriptThread.joinable()) {
        if (!m_steps) {
            CloseWhatIsOpen("a dialog waited for a user, but the test gave no script: ");
            return;
        }
        StartScript();
    }
    std::function<void()> action;
    {
        std::unique_lock lock(m_mutex);
        m_programWaiting = true;
        ++m_waits;
        m_changed.notify_all();
        // The condition is tested before the mutex is let go, so an action left over from a wake
        // is taken at once. Perform therefore cannot see the raised count with m_programWaiting
        // true while its step is still pending.
        m_changed.wait(lock, [&] { return m_action || m_scriptDone || m_woken; });
        m_programWaiting = false;
        if (m_woken) {
            // Posted messages first; a pending step waits for the next wait.
            m_woken = false;
            return;
        }
        action = std::move(m_action);
        // A moved-from std::function holds an unspecified value, and Perform reads an empty
        // m_action as taken.
        m_action = nullptr;
    }
    // With no action and no wake, only m_scriptDone can have ended the wait.
    if (!action) {
        CloseWhatIsOpen("the script ended while ");
        return;
    }
    try {
        // Runs without the lock, since an action that opens a dialog gets back into WaitForInput,
        // which locks the mutex again.
        action();
    } catch (...) {
        std::lock_guard lock(m_mutex);
        // Kept for Perform to throw on the script's thread, so that a failed step does not unwind
        // the program's own loops.
        m_actionError = std::current_exception();
    }
}

void HeadlessScreen::Wake() {
    std::lock_guard lock(m_mutex);
    // The flag remembers a wake that comes while the program is busy, and its next wait returns at
    // once.
    m_woken = true;
    m_changed.notify_all();
}

void HeadlessScreen::ModalLoopStarted(HWND window) {
    // Recorded on opening, so a box that no step answers is listed too.
    if (const win::Window* box = win::FindWindow(window); box && box->messageBox)
        m_messageBoxes.push_back(
            {box->messageBox->text, box->messageBox->caption, box->messageBox->type, box->messageBox->owner});
}

void HeadlessScreen::ModalLoopEnded(HWND) {
    // An inner loop that ends, such as a message box over a dialog, leaves the depth above 0 and
    // the script goes on.
    if (win::ModalDepth() == 0 && m_scriptThread.joinable()) FinishScript();
}

void HeadlessScreen::WindowDestroyed(HWND window) {
    // Keeps ChooseFromSystemMenu from looking up a window that is gone.
    if (m_openMenu == window) m_openMenu = nullptr;
}

std::optional<std::string> HeadlessScreen::ChooseFile(const FileRequest& request) {
    std::vector<std::string> chosen = ChooseFiles(request);
    if (chosen.empty()) return std::nullopt;
    // A problem is reported, but the first path is still used.
    if (chosen.size() > 1) Report("several files were chosen in a dialog that takes one");
    return std::move(chosen.front());
}

UINT HeadlessScreen::TrackPopupMenu(HMENU menu, HWND, POINT) {
    m_popupMenu = menu;
    m_popupAnswer.reset();
    // Waits only when no message is left to handle. Each wait runs at most one step, and the loop
    // ends when one has stored an answer.
    while (!m_popupAnswer)
        if (!win::ProcessPending()) WaitForInput(win::NextTimerDue());
    const UINT answer = *m_popupAnswer;
    m_popupMenu = nullptr;
    m_popupAnswer.reset();
    return answer;
}

std::vector<std::string> HeadlessScreen::ChooseFiles(const FileRequest& request) {
    m_fileRequest = request;
    m_fileAnswer.reset();
    // The loop tests whether there is an answer, not whether it holds paths, so an empty list ends
    // it as well.
    while (!m_fileAnswer)
        if (!win::ProcessPending()) WaitForInput(win::NextTimerDue());
    std::vector<std::string> answer = std::move(*m_fileAnswer);
    m_fileRequest.reset();
    m_fileAnswer.reset();
    return answer;
}

}  // namespace platform::screen
