#include "app/Velmora.h"

#include "model/VelmoraDlg.h"
#include "sound/SoundPlayer.h"
#include "ui/Settings.h"

BEGIN_MESSAGE_MAP(CVelmoraApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CVelmoraApp::CVelmoraApp() = default;

CVelmoraApp::~CVelmoraApp() = default;

// The program-wide objects, constructed in this order and destroyed in the
// reverse: the application object first, then the sound player
// (g_SoundPlayer, defined right after it in this file), so that the player
// closes its device before the application object goes.
CVelmoraApp theApp;
CSoundPlayer g_SoundPlayer;

BOOL CVelmoraApp::InitInstance() {
    AfxEnableControlContainer();
    Enable3dControls();

    CVelmoraDlg dlg;
    dlg.OpenInEditorAtStart(m_StripsToOpen);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The dialog object goes with this scope; leave no pointer to it behind.
    m_pMainWnd = nullptr;
    ui::ProgramSettings().Save();
    return FALSE;
}
