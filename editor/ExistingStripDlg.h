// Asked before Make writes onto a strip that already holds frames: append
// to them, replace them, or write nothing.
#pragma once

#include <string>

#include "platform/mfc.h"

class CExistingStripDlg : public CDialog {
public:
    // text: what the strip holds, as the question shows it.
    CExistingStripDlg(std::string text, CWnd* pParent = nullptr);
    ~CExistingStripDlg() override;

    // DoModal gives IDC_APPEND, IDC_REPLACE or IDCANCEL (Cancel, Escape, the close box).

protected:
    BOOL OnInitDialog() override;
    void OnAppend();
    void OnReplace();

    std::string m_Text;

    DECLARE_MESSAGE_MAP()
};
