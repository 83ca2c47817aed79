// The model dialog's Export: the model's two strips written as one sheet and
// what a game engine reads of it, with the export's own choices.
#pragma once

#include <functional>
#include <string>

#include "export/EngineExport.h"
#include "model/rules/ModelFolder.h"
#include "platform/mfc.h"

// What runs an export; the dialog gives it its progress callback.
using ExportCall = std::function<exports::ExportResult(const exports::ExportRequest& request)>;

class CExportDlg : public CDialog {
public:
    // The files as the model dialog's fields name them (an empty field
    // stands for the folder's own file); the export is named after the
    // model folder.
    CExportDlg(const ModelSources& fields, const std::string& modelFolder, CWnd* pParent = nullptr,
               ExportCall run = exports::ExportAnimations);

    // DoModal gives IDOK once an export was written, IDCANCEL otherwise.
    // The dialog opens with the choices of the last export written (kept in
    // the program's settings, and saved then): choices that wrote nothing,
    // or a Cancel, leave the kept ones as they were.

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Export: checks the choices, runs the export (with a progress box
    // when it takes long) and says what it wrote or why it did not.
    void OnOK() override;

    // The request the choices make, or why they make none.
    std::string Request(exports::ExportRequest& request);
    // Keeps the choices that wrote the export and saves the settings, so a
    // later crash loses none of them.
    void KeepChoices(const exports::ExportRequest& written);

    ModelSources m_Files;
    std::string m_Name;
    ExportCall m_Run;
    CListBox m_Target;
    CListBox m_Sheet;
    CListBox m_Black;
    CEdit m_Folder;
    CEdit m_Fps;
};

// What the progress box says of an export named name at step (total
// frames), or once Cancel was chosen: "Exporting hero\nLaying out 16 frames...".
std::string ExportProgressText(const std::string& name, exports::ExportStep step, std::size_t total, bool cancelling);
