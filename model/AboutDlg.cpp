/*
 * Writes the version text into the box's version line once the base class has set up the dialog,
 * and skips this when the control is absent.
 */
#include "model/AboutDlg.h"

#include "res/Resources.h"
#include "res/Version.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* version = GetDlgItem(IDC_ABOUT_VERSION))
        version->SetWindowText(("Velmora Version " + res::VersionText()).c_str());
    return TRUE;
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()
