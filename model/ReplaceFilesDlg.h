// Asked before Make puts chosen files over files the model folder already
// holds: replace them, keep them, or make nothing.
#pragma once

#include <string>

#include "platform/mfc.h"

class CReplaceFilesDlg : public CDialog {
public:
    // text: the question, naming the folder and the files it holds.
    CReplaceFilesDlg(std::string text, CWnd* pParent = nullptr);
    ~CReplaceFilesDlg() override;

    // DoModal gives IDC_REPLACE, IDC_KEEP or IDCANCEL (Cancel, Escape, the close box).

protected:
    BOOL OnInitDialog() override;
    void OnReplace();
    void OnKeep();

    std::string m_Text;

    DECLARE_MESSAGE_MAP()
};
