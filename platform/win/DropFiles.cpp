// Files dropped on a window: WM_DROPFILES and the HDROP that carries them.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/Input.h"
#include "platform/win/Window.h"

struct HDROP__ {
    std::vector<std::string> paths;
    POINT point;
    bool inClient;
};

namespace platform::win::input {

void DropFiles(HWND window, const std::vector<std::string>& paths, POINT at) {
    if (paths.empty() || !AcceptsInput(window)) return;
    // Up to the nearest window that accepts files, the point carried along.
    Window* target = FindWindow(window);
    while (target && !(target->exStyle & WS_EX_ACCEPTFILES)) {
        at.x += target->rect.left;
        at.y += target->rect.top;
        target = target->parent ? FindWindow(target->parent) : nullptr;
    }
    if (!target) return;
    const bool inClient = at.x >= 0 && at.y >= 0 && at.x < target->Width() && at.y < target->Height();
    // The receiver frees it with DragFinish, as on the desktop.
    auto* drop = new HDROP__{paths, at, inClient};
    SendMessage(target->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

}  // namespace platform::win::input

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    platform::win::Window* window = platform::win::FindWindow(hwnd);
    if (!window) return;
    if (accept) window->exStyle |= WS_EX_ACCEPTFILES;
    else window->exStyle &= ~WS_EX_ACCEPTFILES;
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return UINT(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    const std::string& path = drop->paths[index];
    if (!buffer) return UINT(path.size());
    return UINT(platform::win::CopyText(path, buffer, int(std::min<std::size_t>(size, 0x7FFFFFFF))));
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    if (!drop || !point) return FALSE;
    *point = drop->point;
    return drop->inClient;
}

void DragFinish(HDROP drop) { delete drop; }
