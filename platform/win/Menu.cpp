// The system menu: the items a window starts with and what a program adds.
#include <vector>

#include "platform/win/Window.h"

using platform::win::FindMenu;
using platform::win::FindWindow;
using platform::win::Menu;

// Yields null for an unknown handle, for a window without a system menu and after a revert. A
// revert puts a newly created menu in place, so a program must ask again instead of keeping the
// earlier handle.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    platform::win::Window* window = FindWindow(hwnd);
    if (!window || !window->systemMenu) return nullptr;
    if (revert) {
        // Back to the items the window started with; nothing to return.
        platform::win::DestroyMenu(window->systemMenu);
        window->systemMenu = platform::win::CreateSystemMenu(hwnd);
        return nullptr;
    }
    return window->systemMenu;
}

BOOL AppendMenu(HMENU hmenu, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* menu = FindMenu(hmenu);
    if (!menu) return FALSE;
    const bool separator = (flags & MF_SEPARATOR) != 0;
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument carries the submenu's handle, which must name an existing
        // menu other than this one.
        const auto submenu = reinterpret_cast<HMENU>(id);
        if (!FindMenu(submenu) || submenu == hmenu) return FALSE;
        menu->items.push_back({flags, 0u, text ? text : "", submenu});
        return TRUE;
    }
    // A separator is stored with id 0 and empty text, whatever the caller passed.
    menu->items.push_back({flags, separator ? 0u : UINT(id), separator || !text ? "" : text});
    return TRUE;
}

HMENU CreatePopupMenu() { return platform::win::CreateMenuOf(nullptr); }

BOOL DestroyMenu(HMENU hmenu) {
    const Menu* menu = FindMenu(hmenu);
    if (!menu) return FALSE;
    // Copied first, because menu points into the record that the next call destroys; the copy then
    // leads to the submenus, which go recursively.
    const std::vector<platform::win::MenuItem> items = menu->items;
    platform::win::DestroyMenu(hmenu);
    for (const auto& item : items)
        if (item.submenu) ::DestroyMenu(item.submenu);
    return TRUE;
}

// With TPM_RETURNCMD the caller gets the chosen id itself and nothing is posted; otherwise the
// result only tells whether something was chosen, 0 meaning nothing.
BOOL TrackPopupMenu(HMENU hmenu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!FindMenu(hmenu) || !platform::screen::HasScreen()) return FALSE;
    const UINT chosen = platform::screen::CurrentScreen().TrackPopupMenu(hmenu, owner, POINT{x, y});
    if (flags & TPM_RETURNCMD) return BOOL(chosen);
    // Posted, as a desktop menu does: the command runs once the menu is gone.
    if (chosen && FindWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
    return chosen != 0;
}

// An unknown menu gives -1, which keeps it apart from an empty one.
int GetMenuItemCount(HMENU hmenu) {
    const Menu* menu = FindMenu(hmenu);
    return menu ? int(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hmenu, int position) {
    const Menu* menu = FindMenu(hmenu);
    if (!menu || position < 0 || position >= int(menu->items.size())) return UINT(-1);
    return menu->items[std::size_t(position)].id;
}

int GetMenuString(HMENU hmenu, UINT item, LPSTR buffer, int maxCount, UINT how) {
    const Menu* menu = FindMenu(hmenu);
    if (!menu) return 0;
    const platform::win::MenuItem* found = nullptr;
    if (how & MF_BYPOSITION) {
        if (item < menu->items.size()) found = &menu->items[item];
    } else {
        // Separators are passed over since they carry id 0. The scan runs to the end, so among
        // items sharing an id the last one is found.
        for (const auto& candidate : menu->items)
            if (candidate.id == item && !(candidate.flags & MF_SEPARATOR)) found = &candidate;
    }
    return found ? platform::win::CopyText(found->text, buffer, maxCount) : 0;
}
