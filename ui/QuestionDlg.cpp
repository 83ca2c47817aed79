/*
 * Fills a question dialog's text and icon when it opens, then ends it with the id of the answer
 * clicked.
 */
#include "ui/QuestionDlg.h"

#include <algorithm>

CQuestionDlg::CQuestionDlg(UINT templateId, int iconId, int textId, std::string text, std::vector<int> answers,
                           CWnd* pParent)
    : CDialog(templateId, pParent), m_IconId(iconId), m_TextId(textId), m_Text(std::move(text)),
      m_Answers(std::move(answers)) {}

BOOL CQuestionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* text = GetDlgItem(m_TextId)) text->SetWindowText(m_Text.c_str());
    // LoadIcon with a null instance gives a shared system icon, so nothing has to destroy it.
    if (CWnd* icon = GetDlgItem(m_IconId))
        icon->SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(::LoadIcon(nullptr, IDI_QUESTION)));
    return TRUE;
}

BOOL CQuestionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Other commands, such as an IDCANCEL not listed, go on to CDialog.
    if (HIWORD(wParam) == BN_CLICKED && std::find(m_Answers.begin(), m_Answers.end(), id) != m_Answers.end()) {
        EndDialog(id);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
