// The menus of the FLTK screen: a window's system menu and the popup menus
// the dialogs track, shown as FLTK popups of the model's menus.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/fltk/DialogWindow.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace platform::screen {
namespace {

// The room FLTK leaves left of an item's text for its mark (a mark of the
// menu's text size and 3 pixels beside it), in spaces of that text.
std::string MarkRoom() {
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const double space = fl_width(' ');
    const int spaces = space > 0 ? int(std::lround((FL_NORMAL_SIZE + 3) / space)) : 4;
    return std::string(std::size_t(std::clamp(spaces, 1, 8)), ' ');
}

// A model menu as FLTK's item array: a submenu's items follow its title and
// end with an empty item. FLTK moves the text of a checked item right of
// its mark: in a menu where one item is checked, every other item's text is
// moved as far by spaces, so that the texts line up and only the checked
// one shows a mark, as the desktop draws it. texts keeps those texts.
void AddMenuItems(const win::Menu& menu, std::vector<Fl_Menu_Item>& items, std::deque<std::string>& texts) {
    const bool marks = std::any_of(menu.items.begin(), menu.items.end(),
                                   [](const win::MenuItem& item) { return (item.flags & MF_CHECKED) != 0; });
    for (const win::MenuItem& item : menu.items) {
        if (item.flags & MF_SEPARATOR) {
            if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        Fl_Menu_Item entry{};
        entry.text = item.text.c_str();
        if (item.flags & (MF_GRAYED | MF_DISABLED)) entry.flags |= FL_MENU_INACTIVE;
        if (item.flags & MF_CHECKED) {
            entry.flags |= FL_MENU_RADIO | FL_MENU_VALUE;
        } else if (marks) {
            texts.push_back(MarkRoom() + item.text);
            entry.text = texts.back().c_str();
        }
        const win::Menu* submenu = item.submenu ? win::FindMenu(item.submenu) : nullptr;
        if (submenu) {
            entry.flags |= FL_SUBMENU;
            items.push_back(entry);
            AddMenuItems(*submenu, items, texts);
            items.push_back(Fl_Menu_Item{});
            continue;
        }
        entry.user_data_ = reinterpret_cast<void*>(std::uintptr_t(item.id));
        items.push_back(entry);
    }
}

// While a popup menu is up FLTK runs a loop of its own. As the desktop's
// menu loop goes on dispatching WM_TIMER and WM_PAINT, the model's timers
// and paints are run from it, so that an animation goes on under a menu.
class ModelRunsUnderMenu {
public:
    ModelRunsUnderMenu() { Schedule(); }
    ~ModelRunsUnderMenu() { Fl::remove_timeout(Run, this); }
    ModelRunsUnderMenu(const ModelRunsUnderMenu&) = delete;
    ModelRunsUnderMenu& operator=(const ModelRunsUnderMenu&) = delete;

private:
    static void Run(void* data) {
        win::ProcessPending();
        static_cast<ModelRunsUnderMenu*>(data)->Schedule();
    }
    void Schedule() {
        // With no timer set, a look now and then finds one that a paint set.
        double seconds = kLookAgainSeconds;
        if (const std::optional<std::uint64_t> due = win::NextTimerDue()) {
            const std::uint64_t now = CurrentScreen().NowMs();
            seconds = *due > now ? double(*due - now) / 1000.0 : 0.0;
        }
        Fl::add_timeout(seconds, Run, this);
    }
    static constexpr double kLookAgainSeconds = 0.1;
};

}  // namespace

// With no window manager, the keyboard would stay with the root window once
// the menu's own window goes: it goes back to the window and the control it
// came from.
const Fl_Menu_Item* FltkScreen::PopUp(HWND owner, const std::vector<Fl_Menu_Item>& items, int x, int y) {
    const Fl_Menu_Item* chosen = nullptr;
    {
        ModelRunsUnderMenu running;
        chosen = items.front().popup(x, y);
    }
    BringForward(owner);
    return chosen;
}

void FltkScreen::OpenSystemMenu(HWND hwnd) {
    const win::Window* model = win::FindWindow(hwnd);
    const win::Menu* menu = model ? win::FindMenu(model->systemMenu) : nullptr;
    auto it = m_windows.find(hwnd);
    if (!menu || it == m_windows.end()) return;
    std::vector<Fl_Menu_Item> items;
    std::deque<std::string> texts;
    AddMenuItems(*menu, items, texts);
    items.push_back(Fl_Menu_Item{});
    DialogWindow* window = it->second;
    const bool fromMouse = Fl::event_inside(0, 0, window->w(), window->h());
    const Fl_Menu_Item* chosen = PopUp(hwnd, items, fromMouse ? Fl::event_x() : 0, fromMouse ? Fl::event_y() : 0);
    if (chosen) win::input::ChooseSystemCommand(hwnd, UINT(reinterpret_cast<std::uintptr_t>(chosen->user_data_)));
}

UINT FltkScreen::TrackPopupMenu(HMENU hmenu, HWND owner, POINT at) {
    const win::Menu* menu = win::FindMenu(hmenu);
    const win::Window* top = win::TopLevelOf(owner);
    auto it = top ? m_windows.find(top->handle) : m_windows.end();
    if (!menu || it == m_windows.end()) return 0;
    std::vector<Fl_Menu_Item> items;
    std::deque<std::string> texts;
    AddMenuItems(*menu, items, texts);
    if (items.empty()) return 0;
    items.push_back(Fl_Menu_Item{});
    // FLTK places a popup in the coordinates of the window of the last event.
    const int originX = Fl::event_x_root() - Fl::event_x(), originY = Fl::event_y_root() - Fl::event_y();
    const Fl_Menu_Item* chosen = PopUp(top->handle, items, at.x - originX, at.y - originY);
    return chosen ? UINT(reinterpret_cast<std::uintptr_t>(chosen->user_data_)) : 0;
}

}  // namespace platform::screen
