#include "model/VelmoraDlg.h"

#include "app/AboutDlg.h"

CVelmoraDlg::CVelmoraDlg(CWnd* pParent) : CDialog(IDD_VELMORA_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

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
END_MESSAGE_MAP()

BOOL CVelmoraDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The About entry goes at the end of the system menu. Its id keeps the
    // low four bits clear and stays below the system's own commands.
    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX && IDM_ABOUTBOX < 0xF000);
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

void CVelmoraDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CVelmoraDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        // Centre the icon in the client rectangle; C++ division truncates toward zero.
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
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
