// The model dialog: the program's main window.
#pragma once

#include <string>
#include <vector>

#include "model/rules/ModelFolder.h"
#include "platform/mfc.h"
#include "res/Resources.h"

class CVelmoraDlg : public CDialog {
public:
    explicit CVelmoraDlg(CWnd* pParent = nullptr);

    // Once the dialog runs, the kinestrip editor opens with the frames of
    // these strips; none keeps the start as it is.
    void OpenInEditorAtStart(std::vector<std::string> strips) { m_StripsToOpen = std::move(strips); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // Window chrome: the About entry of the system menu, minimised painting.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnAbout();

    // Choosing the four files and making the model folder from them.
    void OnSelectJumpFrames();
    void OnSelectMoveFrames();
    void OnSelectMoveSound();
    void OnSelectJumpSound();
    void OnMake();
    void OnExport();
    void OnDescription();
    // The four files as the fields name them.
    ModelSources Sources() const;
    void OnPreview();
    void OnKinestripEditor();

    // Auditioning the two sounds.
    void OnPlayMoveSound();
    void OnPlayJumpSound();
    void OnStop();
    // The edit's sound, or when it is empty the model folder's own of that name.
    void PlaySoundOf(const CEdit& edit, const char* fixedName);

    // Enter in an edit would end the program and lose the five fields.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CEdit m_ModelFolder;
    CEdit m_JumpSound;
    CEdit m_MoveSound;
    CEdit m_MoveFrames;
    CEdit m_JumpFrames;
    HICON m_hIcon;
    std::vector<std::string> m_StripsToOpen;

    DECLARE_MESSAGE_MAP()
};
