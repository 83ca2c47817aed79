/*
 * Connects C++ window objects to native windows and routes their messages. HandleMessagesOf makes
 * WindowProc a window's procedure; WindowProc looks each message up in the object's chain of
 * message maps and falls back on DefWindowProc. WM_COMMAND goes through OnCommand instead, which
 * tries the window and then the application. Objects that only wrap a handle, through Attach,
 * GetDlgItem or DDX_Control, receive no messages this way. The DDX functions run inside UpdateData
 * and bind controls or copy text in the direction the exchange object gives.
 */
#include <cstdio>

#include "platform/mfc.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"

using platform::mfc::MessageMap;
using platform::mfc::MessageMapEntry;

// An entry without text still counts as found: the string becomes empty and the result is TRUE.
BOOL CString::LoadString(UINT id) {
    const platform::win::StringResource* entry = platform::win::FindString(id);
    m_text = entry && entry->text ? entry->text : "";
    return entry != nullptr;
}

namespace platform::mfc {

// Searches a class's own entries before its base's, so a derived handler wins, and the first match
// within a table wins. Code and id matter for WM_COMMAND alone, with both ends of the id range
// included: 100 to 102 takes 102 but not 103. Each table must end in an entry whose call is null.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
    for (; map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* entry = map->entries; entry->call; ++entry) {
            if (entry->message != message) continue;
            if (message != WM_COMMAND || (entry->code == code && id >= entry->firstId && id <= entry->lastId))
                return entry;
        }
    }
    return nullptr;
}

}  // namespace platform::mfc

// The end of the chain: a lone terminator entry and no base to go on to.
const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
    const MessageMapEntry* entry = platform::mfc::FindMessageEntry(GetMessageMap(), WM_COMMAND, code, id);
    if (!entry) return FALSE;
    entry->call(this, MAKEWPARAM(WORD(id), WORD(code)), 0);
    return TRUE;
}

// Device contexts ----------------------------------------------------------

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }

// Windows ------------------------------------------------------------------

CWnd::~CWnd() {
    // Derived parts are already gone here, so virtual calls made while the window is destroyed
    // reach CWnd's own versions.
    if (m_ownsWindow && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

// Refuses an object that still holds a handle, so Detach comes first. Ownership is left unchanged.
BOOL CWnd::Attach(HWND hwnd) {
    if (m_hWnd || !::IsWindow(hwnd)) return FALSE;
    m_hWnd = hwnd;
    return TRUE;
}

// Clearing the items destroys the wrappers GetDlgItem handed out, so pointers to them end here.
HWND CWnd::Detach() {
    m_items.clear();
    return std::exchange(m_hWnd, nullptr);
}

// Keeps one wrapper per child handle, so asking twice gives the same object. This window owns it;
// callers must not delete it.
CWnd* CWnd::GetDlgItem(int id) {
    const HWND hwnd = ::GetDlgItem(m_hWnd, id);
    if (!hwnd) return nullptr;
    auto& item = m_items[hwnd];
    if (!item) {
        item = std::make_unique<CWnd>();
        item->Attach(hwnd);
    }
    return item.get();
}

void CWnd::GetWindowText(CString& text) const {
    const platform::win::Window* window = platform::win::FindWindow(m_hWnd);
    text = window ? window->text : std::string();
}

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    const HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    if (!menu) return nullptr;
    m_systemMenu.m_hMenu = menu;
    return &m_systemMenu;
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers may send messages of their own: keep the outer one for Default().
    const MSG outer = m_current;
    // Default() forwards this copy, so it must describe the message whose handler is running. The
    // object must outlive its handlers, as members are written after they return.
    m_current = {m_hWnd, message, wParam, lParam, 0, {0, 0}};
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) result = DefWindowProc(message, wParam, lParam);
    } else if (const MessageMapEntry* entry = platform::mfc::FindMessageEntry(GetMessageMap(), message, 0, 0)) {
        result = entry->call(this, wParam, lParam);
    } else {
        result = DefWindowProc(message, wParam, lParam);
    }
    m_current = outer;
    // Done after the handler, which may still need the handle. Dropping ownership keeps the
    // destructor from destroying the window again.
    if (message == WM_NCDESTROY) {
        m_ownsWindow = false;
        Detach();
    }
    return result;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    // A wParam of 0x00010064 splits into id 100 and code 1.
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (OnCmdMsg(id, code)) return TRUE;
    // Commands no window takes go to the application, as menus' commands do.
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code);
}

LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

void CWnd::OnPaint() { DefWindowProc(WM_PAINT, 0, 0); }
void CWnd::OnSysCommand(UINT command, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, command, lParam); }
void CWnd::OnTimer(UINT id) { DefWindowProc(WM_TIMER, id, 0); }
void CWnd::OnDestroy() { DefWindowProc(WM_DESTROY, 0, 0); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0)); }

void CWnd::HandleMessagesOf(HWND hwnd) {
    platform::win::Window* window = platform::win::FindWindow(hwnd);
    if (!window) return;
    m_hWnd = hwnd;
    m_ownsWindow = true;
    // Both closures hold a bare pointer to this object, so it must neither move nor die before the
    // window; owning the window lets the destructor end it first.
    window->procedure = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        return WindowProc(message, wParam, lParam);
    };
    window->keyboardHook = [this](MSG& message) { return PreTranslateMessage(&message) != FALSE; };
}

void CListBox::GetText(int index, CString& text) const {
    const platform::win::Window* window = platform::win::FindWindow(m_hWnd);
    if (window && index >= 0 && index < int(window->listEntries.size()))
        text = window->listEntries[std::size_t(index)];
    else
        text.Empty();
}

// Data exchange ------------------------------------------------------------

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
    // Runs on every UpdateData, in either direction, so a live binding is left alone.
    if (::IsWindow(control.m_hWnd)) return;
    // Bound to a control of an earlier run of the dialog: bind afresh.
    control.Detach();
    const HWND hwnd = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
    if (!hwnd) {
        // A template that lacks the control is a broken program, not bad input.
        std::fprintf(stderr, "velmora: the dialog has no control %d to bind\n", id);
        std::abort();
    }
    control.Attach(hwnd);
}

void DDX_Text(CDataExchange* exchange, int id, CString& value) {
    const HWND hwnd = ::GetDlgItem(exchange->m_pDlgWnd->m_hWnd, id);
    if (exchange->m_bSaveAndValidate) {
        const platform::win::Window* window = platform::win::FindWindow(hwnd);
        value = window ? window->text : std::string();
    } else {
        ::SetWindowText(hwnd, value);
    }
}
