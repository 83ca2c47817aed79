// The program's About box. It shows its template as it is and closes
// through OK, Escape or the close box.
#pragma once

#include "platform/mfc.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
