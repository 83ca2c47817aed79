// The Preview dialog: a frame, a hint and Close. It shows its template as
// it is and closes through OK, Escape or the close box.
#pragma once

#include "platform/mfc.h"

class CPreview : public CDialog {
public:
    explicit CPreview(CWnd* pParent = nullptr);
    ~CPreview() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
