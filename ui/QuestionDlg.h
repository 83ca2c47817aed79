// A question of a few answers: a dialog of a template whose icon control
// shows the question icon, whose text control shows the question and whose
// answer buttons each end it with their id.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc.h"

class CQuestionDlg : public CDialog {
public:
    // DoModal gives the id of the answer clicked, or IDCANCEL (Cancel,
    // Escape, the close box).
    CQuestionDlg(UINT templateId, int iconId, int textId, std::string text, std::vector<int> answers,
                 CWnd* pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_IconId;
    int m_TextId;
    std::string m_Text;
    std::vector<int> m_Answers;
};
