// The editor's dialog: its controls, keys and buttons, its layout as it is
// resized, and the list kept when it closes.
#include "editor/KSCreator.h"

#include <string>
#include <vector>

#include "editor/AboutKS.h"
#include "editor/KeptList.h"
#include "editor/PreviewSettings.h"
#include "editor/PreviewView.h"
#include "res/Resources.h"
#include "ui/FileSelection.h"
#include "ui/Settings.h"
#include "ui/WindowPlacement.h"
#include "ui/WindowText.h"

std::int32_t g_PreviewIndex = 0;
bool g_PreviewBackwards = false;
// True from OnPreview's SetTimer to the matching KillTimer. As a global it outlives the dialog, so
// OnDestroy has to clear it.
bool g_PreviewRunning = false;

namespace {

// Posted to the editor by OnInitDialog: read the strips it was given.
constexpr UINT kOpenGivenStrips = WM_APP + 17;

}  // namespace

CKSCreator::CKSCreator(CWnd* pParent) : CDialog(IDD_KSCREATOR, pParent) {}

CKSCreator::~CKSCreator() = default;

void CKSCreator::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PREVIEW, m_PreviewButton);
    DDX_Control(pDX, IDC_PICTURE_FRAME, m_PictureFrame);
    DDX_Control(pDX, IDC_FILE_LIST, m_FileList);
    DDX_Control(pDX, IDC_PICTURE_PATH, m_PicturePath);
    DDX_Control(pDX, IDC_OUTPUT_PATH, m_OutputPath);
    DDX_Text(pDX, IDC_OUTPUT_PATH, m_OutputText);
}

BOOL CKSCreator::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Layout.Capture(m_hWnd, GrowthRule());
    RestoreWindowPlacement(m_hWnd, "editor");
    g_PreviewChoices = PreviewChoicesFrom(ui::ProgramSettings(), g_PreviewChoices);
    if (std::optional<KeptList> kept = ReadKeptList()) {
        m_List.Restore(std::move(kept->entries), kept->selection);
        m_OutputPath.SetWindowText(kept->output.c_str());
        ShowList();
        if (const int shown = m_FileList.GetCurSel(); shown != LB_ERR) ShowEntry(shown);
    }
    // Over the editor's window, a long reading's progress box has an owner to stand on.
    if (!m_StripsToOpen.empty()) PostMessage(kOpenGivenStrips);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CKSCreator, CDialog)
    ON_BN_CLICKED(IDC_SELECT_OUTPUT, OnSelectOutput)
    ON_BN_CLICKED(IDC_SELECT_PICTURE, OnSelectPicture)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_LBN_SELCHANGE(IDC_FILE_LIST, OnSelchangeFileList)
    ON_BN_CLICKED(IDC_MAKE, OnMake)
    ON_BN_CLICKED(IDC_ABOUT, OnAbout)
    ON_BN_CLICKED(IDC_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_PREVIEW, OnPreview)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DROPFILES, OnDropFiles)
    ON_MESSAGE(kOpenGivenStrips, OnOpenGivenStrips)
    ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
END_MESSAGE_MAP()

BOOL CKSCreator::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && ::GetFocus() == m_FileList.m_hWnd && PreviewKey(UINT(pMsg->wParam))) return TRUE;
    if (pMsg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && HistoryKey(UINT(pMsg->wParam))) return TRUE;
    if (pMsg->message == WM_KEYDOWN && ::GetFocus() == m_FileList.m_hWnd) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (pMsg->wParam == VK_DELETE) {
            OnRemove();
            return TRUE;
        }
        if (ctrl && pMsg->wParam == 'A') {
            TakeListFromView();
            m_List.SelectAll();
            ShowList();
            return TRUE;
        }
        if (ctrl && (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN)) {
            MoveSelection(pMsg->wParam == VK_UP ? -1 : 1);
            return TRUE;
        }
    }
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        // Enter in the picture field adds what it names and makes room for the next.
        if (focus == m_PicturePath.m_hWnd) {
            if (AddFromPictureField()) m_PicturePath.SetWindowText("");
            return TRUE;
        }
        for (const HWND control : {m_PicturePath.m_hWnd, m_OutputPath.m_hWnd, m_FileList.m_hWnd})
            if (focus == control) return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

bool CKSCreator::HistoryKey(UINT key) {
    // In a field the keys are the field's own.
    const HWND focus = ::GetFocus();
    if (focus == m_PicturePath.m_hWnd || focus == m_OutputPath.m_hWnd) return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (key == 'Z' && !shift) {
        UndoOrRedo(false);
        return true;
    }
    if ((key == 'Z' && shift) || key == 'Y') {
        UndoOrRedo(true);
        return true;
    }
    return false;
}

void CKSCreator::OnSelectOutput() {
    SelectFileInto(*this, m_OutputPath, FileDialogKind::Save, {"Kinestrip Files *.ks", "*.ks", "Any Files", "*.*"},
                   "editor.folder.output");
}

void CKSCreator::OnSelchangeFileList() {
    TakeListFromView();
    const int selected = m_FileList.GetCurSel();
    if (selected == LB_ERR) return;
    ShowEntry(selected);
}

void CKSCreator::OnAbout() {
    CAboutKS dlgAbout(nullptr);
    dlgAbout.DoModal();
}

GrowingLayout::Rule CKSCreator::GrowthRule() {
    const RECT list = PlaceInDialog(m_FileList.m_hWnd), frame = PlaceInDialog(m_PictureFrame.m_hWnd);
    const RECT pictureSelect = PlaceInDialog(::GetDlgItem(m_hWnd, IDC_SELECT_PICTURE));
    // The list takes a third of the width gained, the picture frame the rest,
    // and both all of the height; what lies under them moves down, the
    // Output group and the buttons under the frame's right part to the right.
    constexpr double kListShare = 1.0 / 3;
    return [=](const RECT& r) {
        auto same = [&r](const RECT& other) {
            return r.left == other.left && r.top == other.top && r.right == other.right && r.bottom == other.bottom;
        };
        if (same(list)) return Growth{0, 0, kListShare, 1};
        if (same(frame)) return Growth{kListShare, 0, 1 - kListShare, 1};
        if (r.top >= list.bottom) return Growth{r.left >= pictureSelect.right ? 1.0 : 0.0, 1, 0, 0};
        return Growth{};
    };
}

void CKSCreator::OnSize(UINT, int cx, int cy) {
    m_Layout.Apply(cx, cy);
    // The frame's picture is drawn again where the frame now is.
    ClearPicture();
    if (const int shown = m_FileList.GetCurSel(); shown != LB_ERR) ShowEntry(shown);
}

void CKSCreator::OnDestroy() {
    KeepWindowPlacement(m_hWnd, "editor");
    if (g_PreviewRunning) {
        KillTimer(kPreviewTimer);
        g_PreviewRunning = false;
    }
    TakeListFromView();
    KeptList kept{{}, m_List.Selection(), WholeText(m_OutputPath)};
    for (int i = 0; i < m_List.Count(); ++i) kept.entries.push_back(m_List.At(i));
    WriteKeptList(kept);
    ui::ProgramSettings().Save();
    CDialog::OnDestroy();
}
