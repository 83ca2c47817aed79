// The program's About box. It shows its template with the program's version
// and closes through OK, Escape or the close box.
#pragma once

#include "platform/mfc.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Its version line says the version resource's version.
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
