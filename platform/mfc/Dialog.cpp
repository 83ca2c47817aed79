/*
 * Runs modal dialogs built from templates and keeps the program's single application object.
 * DoModal creates the window, routes its messages to the C++ object, has WM_INITDIALOG fill the
 * controls, and then runs the modal loop for a result. RunApplication needs the application object
 * to be constructed before it is called, and takes the exit code from ExitInstance.
 */
#include <cstdio>

#include "platform/mfc.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// Looks at direct children only, in their stored order, and skips hidden or disabled ones. Null
// means nothing can take the focus.
HWND FirstTabStop(HWND dialog) {
    const platform::win::Window* window = platform::win::FindWindow(dialog);
    if (!window) return nullptr;
    for (HWND child : window->children) {
        const platform::win::Window* control = platform::win::FindWindow(child);
        if (control->visible && control->enabled && (control->style & WS_TABSTOP)) return child;
    }
    return nullptr;
}

}  // namespace

INT_PTR CDialog::DoModal() {
    const platform::win::DialogTemplate* dialogTemplate = platform::win::FindDialogTemplate(int(m_nIDTemplate));
    if (!dialogTemplate) return -1;
    const HWND owner = platform::win::OwnerForModal(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
    const HWND hwnd = platform::win::CreateDialogFromTemplate(*dialogTemplate, owner, nullptr);
    // Must come before WM_INITDIALOG is sent: SendMessage needs m_hWnd, and the message has to
    // reach this object's OnInitDialog.
    HandleMessagesOf(hwnd);
    const bool focusFirst = SendMessage(WM_INITDIALOG, 0, 0) != FALSE;
    // A FALSE from OnInitDialog means it placed the focus itself, so no control is named here.
    const INT_PTR result = platform::win::RunModal(hwnd, owner, focusFirst ? FirstTabStop(hwnd) : nullptr);
    ::DestroyWindow(hwnd);
    return result;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // The controls are read back before the dialog ends, while their windows still exist; OnCancel
    // leaves the variables as they were.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Application --------------------------------------------------------------

namespace {
CWinApp* theApplication = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) {
    if (theApplication) {
        std::fputs("velmora: a second application object was made\n", stderr);
        std::abort();
    }
    theApplication = this;
}

CWinApp::~CWinApp() { theApplication = nullptr; }

CWinApp* AfxGetApp() { return theApplication; }

CWnd* AfxGetMainWnd() { return theApplication ? theApplication->m_pMainWnd : nullptr; }

void AfxEnableControlContainer() {}

namespace platform::mfc {

int RunApplication() {
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fputs("velmora: there is no application object\n", stderr);
        return 1;
    }
    // A dialog-based program runs its main window inside InitInstance;
    // whatever that returns, no window is left for a loop of our own.
    app->InitInstance();
    return app->ExitInstance();
}

}  // namespace platform::mfc
