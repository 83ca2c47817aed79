/*
 * Shows the question it was given and turns the button pressed into DoModal's result: each handler
 * ends the dialog with its own button's id.
 */
#include "model/ReplaceFilesDlg.h"

#include "res/Resources.h"

CReplaceFilesDlg::CReplaceFilesDlg(std::string text, CWnd* pParent)
    : CDialog(IDD_REPLACE_MODEL_FILES, pParent), m_Text(std::move(text)) {}

CReplaceFilesDlg::~CReplaceFilesDlg() = default;

BEGIN_MESSAGE_MAP(CReplaceFilesDlg, CDialog)
    ON_BN_CLICKED(IDC_REPLACE, OnReplace)
    ON_BN_CLICKED(IDC_KEEP, OnKeep)
END_MESSAGE_MAP()

BOOL CReplaceFilesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Needs the base call first, which creates the controls.
    if (CWnd* text = GetDlgItem(IDC_REPLACE_MODEL_FILES_TEXT)) text->SetWindowText(m_Text.c_str());
    return TRUE;
}

void CReplaceFilesDlg::OnReplace() { EndDialog(IDC_REPLACE); }

void CReplaceFilesDlg::OnKeep() { EndDialog(IDC_KEEP); }
