#include "platform/screen/fltk/FltkScreen.h"

#include <FL/Fl.H>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "platform/gdi/Gdi.h"
#include "platform/screen/fltk/DialogWindow.h"
#include "platform/screen/fltk/Widget.h"
#include "platform/screen/fltk/X11Stacking.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace platform::screen {

using fltk::kDialogFace;
using fltk::kFontSize;
using win::FindWindow;
using win::Window;

FltkScreen::FltkScreen() {
    if (HasScreen()) throw std::logic_error("another screen backend is installed");
    FL_NORMAL_SIZE = kFontSize;
    Fl::set_font(FL_HELVETICA, kDialogFace);
    Fl::background(gdi::Red(gdi::kButtonFace), gdi::Green(gdi::kButtonFace), gdi::Blue(gdi::kButtonFace));
    // Lets Fl::awake from other threads end a wait.
    Fl::lock();
    if (int ends[2]; ::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_signalRead = ends[0];
        m_signalWrite.store(ends[1]);
        Fl::add_fd(m_signalRead, FL_READ, [](int descriptor, void*) {
            char bytes[64];
            while (::read(descriptor, bytes, sizeof bytes) > 0) {}
        });
    }
    InstallScreen(this);
}

FltkScreen::~FltkScreen() {
    for (auto& [hwnd, window] : m_windows) {
        window->Close();
        Fl::delete_widget(window);
    }
    InstallScreen(nullptr);
    if (m_signalRead >= 0) {
        Fl::remove_fd(m_signalRead);
        ::close(m_signalRead);
        ::close(m_signalWrite.exchange(-1));
    }
    Fl::unlock();
}

void FltkScreen::Show(HWND hwnd) {
    Window* model = FindWindow(hwnd);
    if (!model) return;
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) {
        it->second->show();
        // Shown again under a modal window: that one stays in front.
        if (const HWND modal = win::ModalWindowAbove(hwnd)) BringForward(modal);
        return;
    }
    auto* window = new DialogWindow(*this, *model);
    // An owned window stays above its owner: FLTK makes a non-modal window
    // transient for the first window of its list.
    if (model->owner) {
        window->set_non_modal();
        if (auto owner = m_windows.find(model->owner); owner != m_windows.end() && owner->second->shown())
            Fl::first_window(owner->second);
    }
    m_windows.emplace(hwnd, window);
    {
        // The map goes to the server now, not with whatever comes next: the
        // first focus has FLTK read and write back its preference files.
        const DisplayHeld held;
        window->show();
        TellWindowKind(*window, {model->owner != nullptr, (model->style & WS_THICKFRAME) != 0,
                                 (model->style & WS_MINIMIZEBOX) != 0, (model->style & WS_MAXIMIZEBOX) != 0});
    }
    if (model->maximized) ShowMaximized(hwnd);
    if (Fl_Widget* focus = window->WidgetOf(model->focus)) focus->take_focus();
}

void FltkScreen::ShowMaximized(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    const Window* model = FindWindow(hwnd);
    if (it == m_windows.end() || !model || !it->second->shown()) return;
    DialogWindow& window = *it->second;
    // The window manager sizes it; with none, a window maximised fills the
    // work area of its screen itself (restored, the model moves it back).
    if (AskMaximized(window, model->maximized) || !model->maximized) return;
    int x = 0, y = 0, width = 0, height = 0;
    Fl::screen_work_area(x, y, width, height, window.x(), window.y());
    window.resize(x, y, width, height);
}

std::vector<RECT> FltkScreen::Monitors() {
    std::vector<RECT> monitors;
    for (int screen = 0; screen < Fl::screen_count(); ++screen) {
        int x = 0, y = 0, width = 0, height = 0;
        Fl::screen_xywh(x, y, width, height, screen);
        monitors.push_back({x, y, x + width, y + height});
    }
    return monitors;
}

void FltkScreen::BringForward(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    const Window* model = FindWindow(hwnd);
    if (it == m_windows.end() || !model) return;
    DialogWindow* window = it->second;
    RaiseAndFocus(*window);
    // FLTK's keyboard focus too, which it keeps across windows: a window
    // whose only button takes no focus gets the keys itself.
    if (Fl_Widget* focus = window->WidgetOf(model->focus); focus && focus->visible_focus())
        focus->take_focus();
    else if (!Fl::focus() || Fl::focus()->window() != window)
        Fl::focus(window);
}

void FltkScreen::ModalLoopStarted(HWND hwnd) { BringForward(hwnd); }

std::optional<std::string> FltkScreen::FirstTextThatDoesNotFit(HWND dialog) {
    Window* model = FindWindow(dialog);
    if (!model) return std::nullopt;
    // Laid out, never shown.
    const DialogWindow window(*this, *model);
    return window.FirstTextThatDoesNotFit();
}

void FltkScreen::Hide(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end()) return;
    it->second->Close();
    // Deleted by FLTK once no callback of it runs any more.
    Fl::delete_widget(it->second);
    m_windows.erase(it);
}

void FltkScreen::WindowDestroyed(HWND hwnd) { Hide(hwnd); }

void FltkScreen::WindowChanged(HWND hwnd, Change change) {
    Window* model = FindWindow(hwnd);
    if (!model) return;
    if (model->IsTopLevel()) {
        auto it = m_windows.find(hwnd);
        switch (change) {
            case Change::Visible: model->visible ? Show(hwnd) : Hide(hwnd); return;
            default: break;
        }
        if (it == m_windows.end()) return;
        DialogWindow* window = it->second;
        switch (change) {
            case Change::Text: window->copy_label(model->text.c_str()); break;
            case Change::Icon: window->UpdateIcon(); break;
            case Change::Geometry:
                window->resize(model->rect.left, model->rect.top, model->Width(), model->Height());
                break;
            case Change::Minimized: model->minimized ? window->iconize() : window->show(); break;
            case Change::Maximized: ShowMaximized(hwnd); break;
            case Change::Enabled:
                // Back from under a modal window: it gets the keyboard again.
                if (model->enabled) BringForward(hwnd);
                break;
            default: window->redraw(); break;
        }
        return;
    }
    const Window* top = win::TopLevelOf(hwnd);
    if (!top) return;
    if (auto it = m_windows.find(top->handle); it != m_windows.end()) it->second->UpdateControl(hwnd, change);
}

void FltkScreen::WaitForInput(std::optional<std::uint64_t> deadlineMs) {
    double seconds = 1e6;
    if (deadlineMs) {
        const std::uint64_t now = NowMs();
        seconds = *deadlineMs > now ? double(*deadlineMs - now) / 1000.0 : 0.0;
    }
    Fl::wait(seconds);
}

void FltkScreen::Wake() { Fl::awake(); }

void FltkScreen::WakeFromSignal() {
    const int descriptor = m_signalWrite.load();
    if (descriptor < 0) return;
    const int saved = errno;  // the interrupted code may be about to read it
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
    errno = saved;
}

std::uint64_t FltkScreen::NowMs() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace platform::screen
