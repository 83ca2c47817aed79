/*
 * Shows the dialog made from the IDD_ABOUTKS template and, as it opens, writes the editor's
 * version text into its IDC_ABOUT_VERSION control, if there is one.
 */
#include "editor/AboutKS.h"

#include "res/Resources.h"
#include "res/Version.h"

CAboutKS::CAboutKS(CWnd* pParent) : CDialog(IDD_ABOUTKS, pParent) {}

CAboutKS::~CAboutKS() = default;

void CAboutKS::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CAboutKS::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* version = GetDlgItem(IDC_ABOUT_VERSION))
        version->SetWindowText(("Kinestrip editor Version " + res::VersionText()).c_str());
    return TRUE;
}

BEGIN_MESSAGE_MAP(CAboutKS, CDialog)
END_MESSAGE_MAP()
