// Painting a window: the window model hands out DCs onto each window's
// surface and hears from GDI what was drawn there.
#include <algorithm>
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/win/Window.h"

namespace platform::win {

gdi::Surface& SurfaceOf(Window& window) {
    if (!window.surface) window.surface = std::make_unique<gdi::Surface>(window.Width(), window.Height());
    return *window.surface;
}

void SurfaceChanged(Window& window, const RECT& area) {
    if (area.left >= area.right || area.top >= area.bottom) return;
    RECT& drawn = window.drawnArea;
    drawn = window.drawn ? RECT{std::min(drawn.left, area.left), std::min(drawn.top, area.top),
                                std::max(drawn.right, area.right), std::max(drawn.bottom, area.bottom)}
                         : area;
    window.drawn = true;
    Notify(window.handle, screen::Change::Surface);
}

LRESULT DefaultPaint(HWND hwnd, UINT message, WPARAM wParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    gdi::Fill(reinterpret_cast<HDC>(wParam), gdi::kButtonFace);
    // A control erased shows its own face again, with nothing of what the
    // program drew into it before.
    if (Window* window = FindWindow(hwnd); window && !window->IsTopLevel()) {
        window->drawn = false;
        window->drawnArea = {};
        Notify(hwnd, screen::Change::Surface);
    }
    return TRUE;
}

void ReleaseDCsOf(Window& window) {
    for (HDC hdc : window.deviceContexts) gdi::CloseSurfaceDC(hdc);
    window.deviceContexts.clear();
}

}  // namespace platform::win

using platform::win::FindWindow;
using platform::win::Window;

HDC GetDC(HWND hwnd) {
    Window* window = FindWindow(hwnd);
    if (!window) return nullptr;
    // The window's surface lives as long as the window, and the window
    // closes its DCs before it goes.
    const HDC hdc = platform::gdi::OpenSurfaceDC(platform::win::SurfaceOf(*window), [hwnd](const RECT& area) {
        if (Window* drawnInto = FindWindow(hwnd)) platform::win::SurfaceChanged(*drawnInto, area);
    });
    window->deviceContexts.push_back(hdc);
    return hdc;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    Window* window = FindWindow(hwnd);
    if (!window || std::erase(window->deviceContexts, hdc) == 0) return 0;
    platform::gdi::CloseSurfaceDC(hdc);
    return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    Window* window = FindWindow(hwnd);
    if (!paint) return nullptr;
    if (!window) {
        *paint = {};  // so that the EndPaint that follows releases nothing
        return nullptr;
    }
    window->needsPaint = false;
    *paint = {GetDC(hwnd), TRUE, {0, 0, window->Width(), window->Height()}};
    SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0);
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    return ReleaseDC(hwnd, paint->hdc);
}
