// Files dropped on a window: WM_DROPFILES and the HDROP that carries them.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/Input.h"
#include "platform/win/Window.h"

// Holds copies of both lists, so it does not depend on the caller's vectors and stays valid until
// DragFinish deletes it.
struct HDROP__ {
    std::vector<std::string> paths;
    std::vector<std::string> refused;
    POINT point;
    bool inClient;
};

namespace platform::win::input {

void DropFiles(HWND window, const std::vector<std::string>& paths, POINT at, const std::vector<std::string>& refused) {
    if ((paths.empty() && refused.empty()) || !AcceptsInput(window)) return;
    // Up to the nearest window that accepts files, the point carried along.
    Window* target = FindWindow(window);
    while (target && !(target->exStyle & WS_EX_ACCEPTFILES)) {
        // Turns the point into the parent's coordinates: (5, 5) in a control placed at (10, 20)
        // becomes (15, 25).
        at.x += target->rect.left;
        at.y += target->rect.top;
        target = target->parent ? FindWindow(target->parent) : nullptr;
    }
    if (!target) return;
    // Right and bottom edges lie outside: with a width of 100, x = 99 is in and 100 is not.
    const bool inClient = at.x >= 0 && at.y >= 0 && at.x < target->Width() && at.y < target->Height();
    // The receiver frees it with DragFinish, as on the desktop.
    auto* drop = new HDROP__{paths, refused, at, inClient};
    SendMessage(target->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

}  // namespace platform::win::input

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    platform::win::Window* window = platform::win::FindWindow(hwnd);
    if (!window) return;
    if (accept)
        window->exStyle |= WS_EX_ACCEPTFILES;
    else
        window->exStyle &= ~WS_EX_ACCEPTFILES;
}

namespace {

// Serves both lists. The index 0xFFFFFFFF asks for the count, an index past the end gives 0, and a
// null buffer asks for the item's length without copying.
UINT QueryItem(const std::vector<std::string>& items, UINT index, LPSTR buffer, UINT size) {
    if (index == 0xFFFFFFFFu) return UINT(items.size());
    if (index >= items.size()) return 0;
    const std::string& item = items[index];
    if (!buffer) return UINT(item.size());
    // The size is capped before the cast, as a larger UINT could turn into a negative int.
    return UINT(platform::win::CopyText(item, buffer, int(std::min<std::size_t>(size, 0x7FFFFFFF))));
}

}  // namespace

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    return drop ? QueryItem(drop->paths, index, buffer, size) : 0;
}

UINT DragQueryRefused(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    return drop ? QueryItem(drop->refused, index, buffer, size) : 0;
}

// The point is filled in even when the result is FALSE because the drop fell outside the client
// area.
BOOL DragQueryPoint(HDROP drop, POINT* point) {
    if (!drop || !point) return FALSE;
    *point = drop->point;
    return drop->inClient;
}

void DragFinish(HDROP drop) { delete drop; }
