// Asked before Make puts chosen files over files the model folder already
// holds: replace them, keep them, or make nothing.
#pragma once

#include <string>

#include "res/Resources.h"
#include "ui/QuestionDlg.h"

class CReplaceFilesDlg : public CQuestionDlg {
public:
    // text: the question, naming the folder and the files it holds. DoModal
    // gives IDC_REPLACE, IDC_KEEP or IDCANCEL.
    explicit CReplaceFilesDlg(std::string text, CWnd* pParent = nullptr)
        : CQuestionDlg(IDD_REPLACE_MODEL_FILES, IDC_REPLACE_MODEL_FILES_ICON, IDC_REPLACE_MODEL_FILES_TEXT,
                       std::move(text), {IDC_REPLACE, IDC_KEEP}, pParent) {}
};
