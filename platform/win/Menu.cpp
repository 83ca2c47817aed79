// The system menu: the items a window starts with and what a program adds.
#include "platform/win/Window.h"

using platform::win::FindMenu;
using platform::win::FindWindow;
using platform::win::Menu;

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
    menu->items.push_back({flags, separator ? 0u : UINT(id), separator || !text ? "" : text});
    return TRUE;
}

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
        for (const auto& candidate : menu->items)
            if (candidate.id == item && !(candidate.flags & MF_SEPARATOR)) found = &candidate;
    }
    return found ? platform::win::CopyText(found->text, buffer, maxCount) : 0;
}
