// The menus of the FLTK screen: a window's system menu and the popup menus
// the dialogs track, shown as FLTK popups of the model's menus.
#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

#include <cstdint>
#include <vector>

#include "platform/screen/fltk/DialogWindow.h"
#include "platform/screen/fltk/FltkScreen.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

namespace platform::screen {
namespace {

// A model menu as FLTK's item array: a submenu's items follow its title and
// end with an empty item.
void AddMenuItems(const win::Menu& menu, std::vector<Fl_Menu_Item>& items) {
    for (const win::MenuItem& item : menu.items) {
        if (item.flags & MF_SEPARATOR) {
            if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        Fl_Menu_Item entry{};
        entry.text = item.text.c_str();
        if (item.flags & (MF_GRAYED | MF_DISABLED)) entry.flags |= FL_MENU_INACTIVE;
        if (item.flags & MF_CHECKED) entry.flags |= FL_MENU_RADIO | FL_MENU_VALUE;
        const win::Menu* submenu = item.submenu ? win::FindMenu(item.submenu) : nullptr;
        if (submenu) {
            entry.flags |= FL_SUBMENU;
            items.push_back(entry);
            AddMenuItems(*submenu, items);
            items.push_back(Fl_Menu_Item{});
            continue;
        }
        entry.user_data_ = reinterpret_cast<void*>(std::uintptr_t(item.id));
        items.push_back(entry);
    }
}

}  // namespace

void FltkScreen::OpenSystemMenu(HWND hwnd) {
    const win::Window* model = win::FindWindow(hwnd);
    const win::Menu* menu = model ? win::FindMenu(model->systemMenu) : nullptr;
    auto it = m_windows.find(hwnd);
    if (!menu || it == m_windows.end()) return;
    std::vector<Fl_Menu_Item> items;
    AddMenuItems(*menu, items);
    items.push_back(Fl_Menu_Item{});
    DialogWindow* window = it->second;
    const bool fromMouse = Fl::event_inside(0, 0, window->w(), window->h());
    const Fl_Menu_Item* chosen = items.front().popup(fromMouse ? Fl::event_x() : 0, fromMouse ? Fl::event_y() : 0);
    if (chosen) win::input::ChooseSystemCommand(hwnd, UINT(reinterpret_cast<std::uintptr_t>(chosen->user_data_)));
}

UINT FltkScreen::TrackPopupMenu(HMENU hmenu, HWND owner, POINT at) {
    const win::Menu* menu = win::FindMenu(hmenu);
    const win::Window* top = win::TopLevelOf(owner);
    auto it = top ? m_windows.find(top->handle) : m_windows.end();
    if (!menu || it == m_windows.end()) return 0;
    std::vector<Fl_Menu_Item> items;
    AddMenuItems(*menu, items);
    if (items.empty()) return 0;
    items.push_back(Fl_Menu_Item{});
    // FLTK places a popup in the coordinates of the window of the last event.
    const int originX = Fl::event_x_root() - Fl::event_x(), originY = Fl::event_y_root() - Fl::event_y();
    const Fl_Menu_Item* chosen = items.front().popup(at.x - originX, at.y - originY);
    return chosen ? UINT(reinterpret_cast<std::uintptr_t>(chosen->user_data_)) : 0;
}

}  // namespace platform::screen
