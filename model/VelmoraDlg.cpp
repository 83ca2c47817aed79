/*
 * Runs the program's main window, where five edits name a model folder and its four files and the
 * buttons act on them. Handlers read the edits afresh at each click, through Sources and
 * WholeText, so no copy of the fields is kept that could go stale. Making a model runs in stages:
 * the sources are checked, the folder is created if wanted, files in the way are asked about, and
 * only then is anything copied. Previewing, exporting and describing hand the same field texts on.
 * Both sounds play through the one shared g_SoundPlayer, which the Stop button also acts on.
 */
#include "model/VelmoraDlg.h"

#include <utility>

#include "editor/KSCreator.h"
#include "model/AboutDlg.h"
#include "model/ExportDlg.h"
#include "model/Preview.h"
#include "model/ReplaceFilesDlg.h"
#include "model/rules/ModelCheck.h"
#include "model/rules/ModelFolder.h"
#include "sound/SoundPlayer.h"
#include "ui/FileSelection.h"
#include "ui/WindowText.h"

// No window exists yet at this point, so the icon is only loaded here and OnInitDialog gives it to
// the window. LoadIcon returns a shared icon, which must not be destroyed.
CVelmoraDlg::CVelmoraDlg(CWnd* pParent) : CDialog(IDD_VELMORA_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

// The first call, made from CDialog::OnInitDialog, attaches the five members to their controls.
// Before that they have no window, and reading them would fail.
void CVelmoraDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MODEL_FOLDER, m_ModelFolder);
    DDX_Control(pDX, IDC_JUMP_SOUND, m_JumpSound);
    DDX_Control(pDX, IDC_MOVE_SOUND, m_MoveSound);
    DDX_Control(pDX, IDC_MOVE_FRAMES, m_MoveFrames);
    DDX_Control(pDX, IDC_JUMP_FRAMES, m_JumpFrames);
}

BEGIN_MESSAGE_MAP(CVelmoraDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_ABOUT, OnAbout)
    ON_BN_CLICKED(IDC_SELECT_JUMP_FRAMES, OnSelectJumpFrames)
    ON_BN_CLICKED(IDC_SELECT_MOVE_FRAMES, OnSelectMoveFrames)
    ON_BN_CLICKED(IDC_PREVIEW, OnPreview)
    ON_BN_CLICKED(IDC_SELECT_MOVE_SOUND, OnSelectMoveSound)
    ON_BN_CLICKED(IDC_SELECT_JUMP_SOUND, OnSelectJumpSound)
    ON_BN_CLICKED(IDC_PLAY_MOVE_SOUND, OnPlayMoveSound)
    ON_BN_CLICKED(IDC_PLAY_JUMP_SOUND, OnPlayJumpSound)
    ON_BN_CLICKED(IDC_STOP, OnStop)
    ON_BN_CLICKED(IDC_MAKE, OnMake)
    ON_BN_CLICKED(IDC_EXPORT, OnExport)
    ON_BN_CLICKED(IDC_DESCRIPTION, OnDescription)
    ON_BN_CLICKED(IDC_KINESTRIP_EDITOR, OnKinestripEditor)
END_MESSAGE_MAP()

BOOL CVelmoraDlg::OnInitDialog() {
    // The base call must come first: it runs DoDataExchange, which attaches the edits.
    CDialog::OnInitDialog();

    // The About entry goes at the end of the system menu. Its id keeps the
    // low four bits clear and stays below the system's own commands.
    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX && IDM_ABOUTBOX < 0xF000);
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        // The text stays empty when the string resource cannot be loaded; the menu then gets
        // neither separator nor a blank entry.
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // Posted, so that the editor opens over a main window that is up.
    if (!m_StripsToOpen.empty()) PostMessage(WM_COMMAND, MAKEWPARAM(IDC_KINESTRIP_EDITOR, BN_CLICKED), 0);
    return TRUE;
}

void CVelmoraDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system command's id internally, so they are masked off
    // before comparing. Other commands must reach the base class, or moving, sizing and closing
    // the window would stop working.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CVelmoraDlg::OnPaint() {
    if (IsIconic()) {
        // CPaintDC has to be made even for this small drawing: it validates the window's update
        // region, without which WM_PAINT would keep coming.
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        // Centre the icon in the client rectangle; C++ division truncates toward zero.
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        // The added 1 rounds an odd remainder up: a client width of 37 with a 32 pixel icon gives
        // (37 - 32 + 1) / 2 = 3, while a width of 36 gives 5 / 2 = 2.
        const int x = (rect.right - rect.left - cxIcon + 1) / 2;
        const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CVelmoraDlg::OnQueryDragIcon() { return m_hIcon; }

void CVelmoraDlg::OnAbout() {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}

void CVelmoraDlg::OnPreview() {
    CPreview dlgPreview(Sources(), WholeText(m_ModelFolder), nullptr);
    dlgPreview.DoModal();
}

void CVelmoraDlg::OnKinestripEditor() {
    CKSCreator dlgEditor(nullptr);
    // The exchange hands the strips over and leaves the member empty, so they open once only; a
    // later click on the button starts the editor without them.
    dlgEditor.OpenStrips(std::exchange(m_StripsToOpen, {}));
    dlgEditor.DoModal();
}

void CVelmoraDlg::OnSelectJumpFrames() {
    SelectFileInto(*this, m_JumpFrames, FileDialogKind::Open, {"Kinestrip Files *.ks", "*.ks", "Any Files *.*", "*.*"});
}

void CVelmoraDlg::OnSelectMoveFrames() {
    SelectFileInto(*this, m_MoveFrames, FileDialogKind::Open, {"Kinestrip Files *.ks", "*.ks", "Any Files *.*", "*.*"});
}

void CVelmoraDlg::OnSelectMoveSound() {
    SelectFileInto(*this, m_MoveSound, FileDialogKind::Open,
                   {"Waveaudio Files *.wav", "*.wav", "Any Files *.*", "*.*"});
}

void CVelmoraDlg::OnSelectJumpSound() {
    SelectFileInto(*this, m_JumpSound, FileDialogKind::Open,
                   {"Waveaudio Files *.wav", "*.wav", "Any Files *.*", "*.*"});
}

// Stops at the first stage that fails or is declined. Up to the call of MakeModelFolder no file
// has been copied; the most that can have changed is that the folder now exists.
void CVelmoraDlg::OnMake() {
    const std::string folder = WholeText(m_ModelFolder);
    if (folder.empty()) {
        // Without a folder the files would land wherever the program was started.
        MessageBox("Cannot find model folder", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    const ModelSources sources = Sources();
    // Nothing is copied unless all four can go into a model.
    if (const std::vector<std::string> refusals = CheckModelSources(sources, folder); !refusals.empty()) {
        std::string report = "Cannot make the model:";
        for (const std::string& refusal : refusals) report += "\n" + refusal;
        MessageBox(report.c_str(), "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // The folder is asked about only after the sources have passed, so a refused model leaves no
    // empty folder behind. A path taken by something other than a folder also skips this question,
    // and the copying then reports its failures.
    if (!FolderPathTaken(folder)) {
        const std::string question = "The model folder " + folder + " does not exist. Create it?";
        if (MessageBox(question.c_str(), "Message.", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (const std::string why = CreateModelFolder(folder); !why.empty()) {
            MessageBox(("Cannot create the model folder " + folder + ": " + why).c_str(), "Error",
                       MB_OK | MB_ICONERROR);
            return;
        }
    }
    // Keep stands unless the user agrees to replace. It also covers a file that turns up in the
    // folder after the look below: the copy refuses it instead of overwriting it.
    ExistingModelFile existing = ExistingModelFile::Keep;
    if (const std::vector<std::string> held = ModelFilesInTheWay(folder, sources); !held.empty()) {
        // One held file reads "hero already holds move.ks. Replace it with the chosen file?"; two
        // read "hero already holds move.ks and jump.ks. Replace them with the chosen files?".
        const bool one = held.size() == 1;
        CReplaceFilesDlg question(HeldFilesText(folder, held) + ". Replace " + (one ? "it" : "them") +
                                      " with the chosen file" + (one ? "?" : "s?"),
                                  this);
        const INT_PTR answer = question.DoModal();
        if (answer == IDCANCEL) return;
        // An answer other than Cancel or Replace goes on with Keep: files not in the way are still
        // copied, and the held ones come back as failures in the report below.
        if (answer == IDC_REPLACE) existing = ExistingModelFile::Replace;
    }
    const std::vector<ModelFileFailure> failures = MakeModelFolder(folder, sources, existing);
    if (failures.empty()) {
        MessageBox("Created!", "Message.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // MakeModelFolder carries on past a failure, so this report can follow a partly filled folder;
    // it names just the files that were not made.
    std::string report = "Cannot make the model:";
    for (const ModelFileFailure& failure : failures) report += "\n" + failure.destination + ": " + failure.reason;
    MessageBox(report.c_str(), "Error", MB_OK | MB_ICONERROR);
}

void CVelmoraDlg::OnExport() {
    CExportDlg dlgExport(Sources(), WholeText(m_ModelFolder), this);
    dlgExport.DoModal();
}

ModelSources CVelmoraDlg::Sources() const {
    // The values are matched by position to the members of ModelSources, sounds before strips. All
    // four are strings, so a changed order would still compile and mix the files up.
    return {WholeText(m_JumpSound), WholeText(m_MoveSound), WholeText(m_JumpFrames), WholeText(m_MoveFrames)};
}

void CVelmoraDlg::OnDescription() {
    MessageBox(DescribeModel(Sources(), WholeText(m_ModelFolder)).c_str(), "Description", MB_OK | MB_ICONINFORMATION);
}

// The index follows the order of kModelFields: 2 is move.wav and 3, used for the jump sound, is
// jump.wav. Reordering that table means changing both calls.
void CVelmoraDlg::OnPlayMoveSound() { PlaySoundOf(m_MoveSound, kModelFields[2].fixedName); }

void CVelmoraDlg::OnPlayJumpSound() { PlaySoundOf(m_JumpSound, kModelFields[3].fixedName); }

void CVelmoraDlg::PlaySoundOf(const CEdit& edit, const char* fixedName) {
    // The notifications that Open asks for come to this dialog.
    g_SoundPlayer.SetNotifyWindow(m_hWnd);
    // With an empty edit and the folder "/models/hero" the move sound becomes
    // "/models/hero/move.wav". With the folder empty too the path is empty.
    const std::string path = ModelFileOf(WholeText(edit), WholeText(m_ModelFolder), fixedName);
    // Without an output device every Play fails: that is the machine, not the sound.
    const bool played =
        g_SoundPlayer.Open(path.c_str(), true) && (g_SoundPlayer.Play(true, false) || waveOutGetNumDevs() == 0);
    if (!played) MessageBox(("Cannot play " + path).c_str(), "Error", MB_OK | MB_ICONERROR);
}

void CVelmoraDlg::OnStop() { g_SoundPlayer.Stop(false); }

// Sees keys before the dialog handling turns Enter into the default button's command. Returning
// TRUE swallows the key, but only while one of the five edits has the focus; on a button Enter
// works as usual.
BOOL CVelmoraDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        for (const CEdit* edit : {&m_ModelFolder, &m_JumpSound, &m_MoveSound, &m_MoveFrames, &m_JumpFrames})
            if (focus == edit->m_hWnd) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
