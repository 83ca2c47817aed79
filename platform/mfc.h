// The class library the system's dialogs are written against: application
// object, windows, dialogs and controls, dialog data exchange, message maps,
// device contexts. Thin classes over the Win32 calls of platform/win32.h.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/win32.h"

inline constexpr UINT ID_HELP = 0xE146;

// Text ----------------------------------------------------------------------

class CString {
public:
    CString() = default;
    CString(LPCTSTR text) : m_text(text ? text : "") {}  // NOLINT: implicit, texts pass freely
    CString(const std::string& text) : m_text(text) {}   // NOLINT

    operator LPCTSTR() const { return m_text.c_str(); }  // NOLINT
    int GetLength() const { return int(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Replaces the text with string resource id; FALSE (and empty) if there is none.
    BOOL LoadString(UINT id);
    const std::string& Str() const { return m_text; }

    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_text == (b ? b : ""); }

private:
    std::string m_text;
};

// Message maps -------------------------------------------------------------

class CCmdTarget;

namespace platform::mfc {

using MessageCall = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// One entry of a class's table: a message (for WM_COMMAND also its
// notification code and a range of ids) and the handler to call.
struct MessageMapEntry {
    UINT message;
    UINT code;
    UINT firstId;
    UINT lastId;
    MessageCall call;  // nullptr ends the table
};

struct MessageMap {
    const MessageMap* (*base)();  // nullptr for the root
    const MessageMapEntry* entries;
};

// Finds the handler of a message in a class's map or the maps of its bases.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

// Calls of each handler signature. A map entry names one; the class and the
// member are template arguments, so a handler of the wrong shape does not compile.
template <class Class, auto Handler>
LRESULT CallVoid(CCmdTarget* target, WPARAM, LPARAM) {
    (static_cast<Class*>(target)->*Handler)();
    return 0;
}
template <class Class, auto Handler>
LRESULT CallTimer(CCmdTarget* target, WPARAM wParam, LPARAM) {
    (static_cast<Class*>(target)->*Handler)(UINT(wParam));
    return 0;
}
template <class Class, auto Handler>
LRESULT CallMouse(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    const POINT point{SHORT(LOWORD(DWORD(lParam))), SHORT(HIWORD(DWORD(lParam)))};
    (static_cast<Class*>(target)->*Handler)(UINT(wParam), point);
    return 0;
}
template <class Class, auto Handler>
LRESULT CallSize(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    (static_cast<Class*>(target)->*Handler)(UINT(wParam), LOWORD(DWORD(lParam)), HIWORD(DWORD(lParam)));
    return 0;
}
template <class Class, auto Handler>
LRESULT CallSysCommand(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    (static_cast<Class*>(target)->*Handler)(UINT(wParam), lParam);
    return 0;
}
template <class Class, auto Handler>
LRESULT CallQueryDragIcon(CCmdTarget* target, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<Class*>(target)->*Handler)());
}
template <class Class, auto Handler>
LRESULT CallMessage(CCmdTarget* target, WPARAM wParam, LPARAM lParam) {
    return (static_cast<Class*>(target)->*Handler)(wParam, lParam);
}

}  // namespace platform::mfc

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const ::platform::mfc::MessageMap* GetThisMessageMap();                                                     \
    const ::platform::mfc::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const ::platform::mfc::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }                 \
    const ::platform::mfc::MessageMap* theClass::GetThisMessageMap() {                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const ::platform::mfc::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    { 0, 0, 0, 0, nullptr }                                                                                            \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const ::platform::mfc::MessageMap map{&TheBaseClass::GetThisMessageMap, entries};                           \
    return &map;                                                                                                       \
    }

#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, 0, UINT(id), UINT(id), &::platform::mfc::CallVoid<ThisClass, &ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn)                                                                                   \
    {WM_COMMAND, BN_CLICKED, UINT(id), UINT(id), &::platform::mfc::CallVoid<ThisClass, &ThisClass::memberFxn>},
#define ON_EN_CHANGE(id, memberFxn)                                                                                    \
    {WM_COMMAND, EN_CHANGE, UINT(id), UINT(id), &::platform::mfc::CallVoid<ThisClass, &ThisClass::memberFxn>},
#define ON_LBN_SELCHANGE(id, memberFxn)                                                                                \
    {WM_COMMAND, LBN_SELCHANGE, UINT(id), UINT(id), &::platform::mfc::CallVoid<ThisClass, &ThisClass::memberFxn>},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &::platform::mfc::CallTimer<ThisClass, &ThisClass::OnTimer>},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &::platform::mfc::CallSize<ThisClass, &ThisClass::OnSize>},
#define ON_WM_LBUTTONDOWN()                                                                                            \
    {WM_LBUTTONDOWN, 0, 0, 0, &::platform::mfc::CallMouse<ThisClass, &ThisClass::OnLButtonDown>},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &::platform::mfc::CallMouse<ThisClass, &ThisClass::OnLButtonUp>},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, &::platform::mfc::CallMouse<ThisClass, &ThisClass::OnMouseMove>},
#define ON_WM_SYSCOMMAND()                                                                                             \
    {WM_SYSCOMMAND, 0, 0, 0, &::platform::mfc::CallSysCommand<ThisClass, &ThisClass::OnSysCommand>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &::platform::mfc::CallVoid<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &::platform::mfc::CallVoid<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_QUERYDRAGICON()                                                                                          \
    {WM_QUERYDRAGICON, 0, 0, 0, &::platform::mfc::CallQueryDragIcon<ThisClass, &ThisClass::OnQueryDragIcon>},
#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {UINT(message), 0, 0, 0, &::platform::mfc::CallMessage<ThisClass, &ThisClass::memberFxn>},

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;
    virtual const platform::mfc::MessageMap* GetMessageMap() const { return GetThisMessageMap(); }
    // Routes a command through this object's map; TRUE if a handler took it.
    BOOL OnCmdMsg(UINT id, UINT code);

protected:
    static const platform::mfc::MessageMap* GetThisMessageMap();
};

// Windows ------------------------------------------------------------------

class CWnd;

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr) {
        return ::AppendMenu(m_hMenu, flags, id, text);
    }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
};

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC() = default;
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }  // NOLINT
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
};

// The DC of a WM_PAINT handler: BeginPaint when made, EndPaint when gone.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

class CDataExchange;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // A window this object created is destroyed with it; a control it was
    // only attached to is left to its dialog.
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }  // NOLINT

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // The object standing for a control of this window, or nullptr.
    CWnd* GetDlgItem(int id);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

    int GetWindowText(LPTSTR buffer, int maxCount) const { return ::GetWindowText(m_hWnd, buffer, maxCount); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }
    void SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void SetFocus() { ::SetFocus(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessage(m_hWnd, message, wParam, lParam);
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC procedure) {
        return ::SetTimer(m_hWnd, id, elapseMs, procedure);
    }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK) {
        return ::MessageBox(m_hWnd, text, caption, type);
    }
    CMenu* GetSystemMenu(BOOL revert);
    HICON SetIcon(HICON icon, BOOL big);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Sees the dialog's keyboard messages before the dialog manager does.
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        return ::DefWindowProc(m_hWnd, message, wParam, lParam);
    }
    // The message being handled, to its default handling.
    LRESULT Default();

    // The platform's handling of the messages that derived maps route.
    void OnPaint();
    void OnSysCommand(UINT command, LPARAM lParam);
    void OnTimer(UINT id);
    void OnDestroy();
    HCURSOR OnQueryDragIcon();

    // Makes this object the window's procedure and keyboard hook.
    void HandleMessagesOf(HWND hwnd);

private:
    MSG m_current{};
    bool m_ownsWindow = false;
    CMenu m_systemMenu;
    std::map<HWND, std::unique_ptr<CWnd>> m_items;  // what GetDlgItem handed out
};

class CButton : public CWnd {};
class CEdit : public CWnd {};

class CListBox : public CWnd {
public:
    int AddString(LPCTSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return int(::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0)); }
    int GetTopIndex() const { return int(::SendMessage(m_hWnd, LB_GETTOPINDEX, 0, 0)); }
    int GetCurSel() const { return int(::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0)); }
    int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
    int GetTextLen(int index) const { return int(::SendMessage(m_hWnd, LB_GETTEXTLEN, WPARAM(index), 0)); }
    // The buffer must hold GetTextLen(index) + 1 characters.
    int GetText(int index, LPTSTR buffer) const {
        return int(::SendMessage(m_hWnd, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
    }
    void GetText(int index, CString& text) const;
    int InsertString(int index, LPCTSTR text) {
        return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    // Lists of extended selection: select or deselect an entry (-1: all),
    // and read which are selected.
    int SetSel(int index, BOOL select = TRUE) { return int(SendMessage(LB_SETSEL, WPARAM(select), LPARAM(index))); }
    int GetSel(int index) const { return int(::SendMessage(m_hWnd, LB_GETSEL, WPARAM(index), 0)); }
    int GetSelCount() const { return int(::SendMessage(m_hWnd, LB_GETSELCOUNT, 0, 0)); }
    int GetSelItems(int maxItems, LPINT items) const {
        return int(::SendMessage(m_hWnd, LB_GETSELITEMS, WPARAM(maxItems), reinterpret_cast<LPARAM>(items)));
    }
    // A value of the caller's own kept with an entry; LB_ERR for no entry.
    int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
    DWORD_PTR GetItemData(int index) const {
        return DWORD_PTR(::SendMessage(m_hWnd, LB_GETITEMDATA, WPARAM(index), 0));
    }
};

// Dialog data exchange -----------------------------------------------------

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
};

// Binds a member object to the dialog's control with that id.
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
// Copies a control's whole text to the string, or the string to the control.
void DDX_Text(CDataExchange* exchange, int id, CString& value);

// Dialogs ------------------------------------------------------------------

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

    // Creates the dialog from its template, runs it modally over its owner
    // and destroys it; returns what EndDialog was given, -1 if the template
    // is missing.
    virtual INT_PTR DoModal();
    // TRUE: the platform gives the focus to the first tab stop.
    virtual BOOL OnInitDialog();
    void EndDialog(int result) { ::EndDialog(m_hWnd, result); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()
};

// Application --------------------------------------------------------------

class CWinThread : public CCmdTarget {
public:
    CWnd* m_pMainWnd = nullptr;
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
};

class CWinApp : public CWinThread {
public:
    // The one application object; it is what AfxGetApp returns.
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName;
    HINSTANCE m_hInstance = nullptr;

    HICON LoadIcon(UINT id) const { return ::LoadIcon(m_hInstance, id); }
    // There is nothing to switch on here: controls look as the screen draws them.
    BOOL Enable3dControls() { return TRUE; }
    // There is no help file to open: the command has nowhere to go.
    void OnHelp() {}

protected:
    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Dialogs here hold no ActiveX controls: there is no container to set up.
void AfxEnableControlContainer();

namespace platform::mfc {
// What the framework does with the application object at start:
// InitInstance, then ExitInstance, whose result is the exit status.
int RunApplication();
}  // namespace platform::mfc
