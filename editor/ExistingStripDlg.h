// Asked before Make writes onto a strip that already holds frames: append
// to them, replace them, or write nothing.
#pragma once

#include <string>

#include "res/Resources.h"
#include "ui/QuestionDlg.h"

class CExistingStripDlg : public CQuestionDlg {
public:
    // text: what the strip holds, as the question shows it. DoModal gives
    // IDC_APPEND, IDC_REPLACE or IDCANCEL.
    explicit CExistingStripDlg(std::string text, CWnd* pParent = nullptr)
        : CQuestionDlg(IDD_EXISTING_STRIP, IDC_EXISTING_STRIP_ICON, IDC_EXISTING_STRIP_TEXT, std::move(text),
                       {IDC_APPEND, IDC_REPLACE}, pParent) {}
};
