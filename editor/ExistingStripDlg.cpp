/*
 * Puts the question's text and icon into the dialog and closes it with the id of the button
 * pressed, so the caller learns the answer from DoModal.
 */
#include "editor/ExistingStripDlg.h"

#include "res/Resources.h"

CExistingStripDlg::CExistingStripDlg(std::string text, CWnd* pParent)
    : CDialog(IDD_EXISTING_STRIP, pParent), m_Text(std::move(text)) {}

CExistingStripDlg::~CExistingStripDlg() = default;

BEGIN_MESSAGE_MAP(CExistingStripDlg, CDialog)
    ON_BN_CLICKED(IDC_APPEND, OnAppend)
    ON_BN_CLICKED(IDC_REPLACE, OnReplace)
END_MESSAGE_MAP()

BOOL CExistingStripDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* text = GetDlgItem(IDC_EXISTING_STRIP_TEXT)) text->SetWindowText(m_Text.c_str());
    if (CWnd* icon = GetDlgItem(IDC_EXISTING_STRIP_ICON))
        icon->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIcon(nullptr, IDI_QUESTION)));
    return TRUE;
}

// Ending with the button's own id keeps this answer distinct from IDCANCEL.
void CExistingStripDlg::OnAppend() { EndDialog(IDC_APPEND); }

void CExistingStripDlg::OnReplace() { EndDialog(IDC_REPLACE); }
