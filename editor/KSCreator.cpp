#include "editor/KSCreator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/AboutKS.h"
#include "ui/FileSelection.h"
#include "ui/FrameDrawing.h"
#include "ui/WindowSize.h"
#include "ui/WindowText.h"
#include "editor/ExistingStripDlg.h"
#include "editor/MakeProgress.h"
#include "editor/PreviewMenu.h"
#include "editor/PreviewView.h"
#include "image/ImageFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/StripFacts.h"
#include "file/NaturalOrder.h"
#include "file/PosixFile.h"
#include "res/Resources.h"

using file::NaturalLess;
using file::OpenRegularFile;
using file::SortNaturally;
using kinestrip::ConvertProgress;
using kinestrip::ExistingStrip;
using kinestrip::FrameResult;
using kinestrip::FrameSource;
using kinestrip::FrameStatus;
using kinestrip::MakeFrameHeader;
using kinestrip::MakeKinestripFrom;
using kinestrip::MakeStage;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;
using kinestrip::StripReport;

std::int32_t g_PreviewIndex = 0;
bool g_PreviewRunning = false;

namespace {

// Posted to the editor by OnInitDialog: read the strips it was given.
constexpr UINT kOpenGivenStrips = WM_APP + 17;

std::string EntryOf(const CListBox& list, int index) {
    CString text;
    list.GetText(index, text);
    return text.Str();
}

// Where a picture of that size stands, 1:1, centred on the frame: each half
// on its own, truncated toward zero (332 and 101 give 166 - 50).
POINT CentredOn(const CWnd& frame, LONG width, LONG height) {
    RECT rect;
    frame.GetWindowRect(&rect);
    return {(rect.right - rect.left) / 2 - width / 2, (rect.bottom - rect.top) / 2 - height / 2};
}

// Whether the file can be opened for reading. A folder cannot, as on the
// desktop, although the C library here opens one; a FIFO or a device is
// refused rather than waited on.
bool CanOpenForReading(const std::string& path) {
    int error = 0;
    const int fd = OpenRegularFile(path, O_RDONLY | O_CLOEXEC, error);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool IsKinestripName(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "ks";
}

// "hero.ks, frame 3" for index 2: how a strip frame's entry reads.
std::string StripFrameEntry(const FrameSource& frame) {
    return frame.path + ", frame " + std::to_string(*frame.stripFrame + 1);
}

// The question before writing onto a strip that holds frames.
std::string ExistingStripQuestion(const std::string& output, const StripFacts& facts) {
    return output + " already holds " + std::to_string(facts.frames) + " frames of " + std::to_string(facts.width) +
           " \u00d7 " + std::to_string(facts.height) + ". Append the new frames to them, or replace them?";
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string DescribeFailure(const StripReport& report, const std::string& output) {
    std::string text;
    if (!report.refused.empty()) {
        text = "Cannot convert these files:";
        for (const FrameResult& entry : report.refused) text += "\n" + entry.path + ": " + entry.reason;
    }
    if (report.outputStatus != FrameStatus::Written) {
        if (!text.empty()) text += "\n";
        text += "Cannot write " + output + ": " + report.outputReason;
    }
    return text;
}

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
    RestoreWindowSize(m_hWnd, "editor");
    // Over the editor's window, a long reading's progress box has an owner to stand on.
    if (!m_StripsToOpen.empty()) PostMessage(kOpenGivenStrips);
    return TRUE;
}

LRESULT CKSCreator::OnOpenGivenStrips(WPARAM, LPARAM) {
    const std::vector<std::string> paths = std::exchange(m_StripsToOpen, {});
    std::vector<StripFacts> facts(paths.size());
    bool cancelled = false;
    // The progress reports the strip being read as done of total, and the
    // records read of it so far in place of bytes.
    RunWithProgress(
        *this,
        [&](const ConvertProgress& progress) {
            for (std::size_t i = 0; i < paths.size() && !cancelled; ++i) {
                cancelled = !progress(MakeStage::Checking, i, paths.size(), 0);
                if (cancelled) break;
                facts[i] = StripFactsOf(paths[i], [&](std::uint64_t read) {
                    cancelled = !progress(MakeStage::Checking, i, paths.size(), read);
                    return !cancelled;
                });
            }
        },
        [&paths](MakeStage, std::size_t done, std::size_t, std::uint64_t read, bool cancelling) {
            return ReadingText(paths[std::min(done, paths.size() - 1)], done, paths.size(), read, cancelling);
        });
    if (cancelled) return 0;

    std::string refused, large;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!facts[i].Usable())
            refused += "\n" + paths[i] + " is " + facts[i].problem;
        else if (facts[i].frames > kFramesAskedAbout)
            large += "\n" + paths[i] + ": " + std::to_string(facts[i].frames) + " frames";
    }
    if (!refused.empty()) MessageBox(("Cannot add these files:" + refused).c_str(), "Error", MB_OK | MB_ICONERROR);
    const bool addLarge =
        large.empty() || MessageBox(("These strips hold more than " + std::to_string(kFramesAskedAbout) +
                                     " frames each:" + large + "\n\nAdd all their frames to the list?")
                                        .c_str(),
                                    "Kinestrip Creator", MB_YESNO | MB_ICONQUESTION) == IDYES;
    bool outputChosen = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!facts[i].Usable() || (facts[i].frames > kFramesAskedAbout && !addLarge)) continue;
        InsertEntries(FramesOf(paths[i], facts[i].frames), m_FileList.GetCount());
        if (outputChosen) continue;
        m_OutputPath.SetWindowText(paths[i].c_str());
        outputChosen = true;
    }
    return 0;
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
    if (pMsg->message == WM_KEYDOWN && ::GetFocus() == m_FileList.m_hWnd && PreviewKey(UINT(pMsg->wParam)))
        return TRUE;
    if (pMsg->message == WM_KEYDOWN && ::GetFocus() == m_FileList.m_hWnd) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (pMsg->wParam == VK_DELETE) {
            OnRemove();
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

void CKSCreator::OnSelectOutput() {
    SelectFileInto(*this, m_OutputPath, FileDialogKind::Save, {"Kinestrip Files *.ks", "*.ks", "Any Files", "*.*"});
}

void CKSCreator::OnSelectPicture() {
    std::vector<std::string> chosen = SelectFiles({"Bitmap and PNG Files", "*.bmp;*.png", "Any Files", "*.*"});
    if (chosen.size() == 1) {
        m_PicturePath.SetWindowText(chosen.front().c_str());
        UpdateData(TRUE);
        return;
    }
    // Several go to the list at once, as a frame sequence is numbered.
    SortNaturally(chosen);
    std::vector<FrameSource> entries;
    for (const std::string& path : chosen) entries.push_back(FrameSource{path, std::nullopt});
    InsertEntries(entries, m_FileList.GetCount());
}

void CKSCreator::OnAdd() { AddFromPictureField(); }

bool CKSCreator::AddFromPictureField() {
    const std::string path = WholeText(m_PicturePath);
    if (path.empty()) {
        MessageBox("Cannot find filename", "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    std::string problem;
    const std::vector<FrameSource> entries = EntriesFor(path, problem);
    return AppendEntries(entries, problem);
}

std::vector<FrameSource> CKSCreator::EntriesFor(const std::string& path, std::string& problem) const {
    if (IsKinestripName(path)) return StripFramesOf(path, problem);
    std::vector<FrameSource> entries;
    if (IsFolder(path)) {
        for (const std::string& picture : image::PicturesInFolder(path)) entries.push_back(FrameSource{picture, std::nullopt});
        if (entries.empty()) problem = path + " holds no bitmap or PNG file";
    } else if (CanOpenForReading(path)) {
        // Only whether the file opens is asked here; Make checks the content.
        entries.push_back(FrameSource{path, std::nullopt});
    } else {
        problem = "This is not .bmp file!";
    }
    return entries;
}

std::vector<FrameSource> CKSCreator::StripFramesOf(const std::string& path, std::string& problem) {
    const StripFacts facts = StripFactsOf(path);
    if (facts.Usable()) return FramesOf(path, facts.frames);
    problem = path + " is " + facts.problem;
    return {};
}

std::vector<FrameSource> CKSCreator::FramesOf(const std::string& path, std::uint64_t count) {
    std::vector<FrameSource> frames;
    for (std::uint64_t index = 0; index < count; ++index) frames.push_back(FrameSource{path, index});
    return frames;
}

void CKSCreator::InsertEntries(const std::vector<FrameSource>& entries, int at) {
    for (const FrameSource& entry : entries) {
        if (!entry.IsStripFrame()) {
            m_FileList.InsertString(at++, entry.path.c_str());
            continue;
        }
        m_StripFrames.push_back(entry);
        m_FileList.InsertString(at, StripFrameEntry(entry).c_str());
        m_FileList.SetItemData(at++, m_StripFrames.size());
    }
}

bool CKSCreator::AddStripFrames(const std::string& path) {
    std::string problem;
    const std::vector<FrameSource> frames = StripFramesOf(path, problem);
    return AppendEntries(frames, problem);
}

bool CKSCreator::AppendEntries(const std::vector<FrameSource>& entries, const std::string& problem) {
    if (entries.empty()) {
        MessageBox(problem.c_str(), "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    InsertEntries(entries, m_FileList.GetCount());
    return true;
}

LRESULT CKSCreator::OnDropFiles(WPARAM wParam, LPARAM) {
    const auto drop = reinterpret_cast<HDROP>(wParam);
    auto itemsOf = [drop](UINT (*query)(HDROP, UINT, LPSTR, UINT)) {
        std::vector<std::string> items;
        const UINT count = query(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::string item(query(drop, i, nullptr, 0), '\0');
            query(drop, i, item.data(), UINT(item.size() + 1));
            items.push_back(std::move(item));
        }
        return items;
    };
    const std::vector<std::string> paths = itemsOf(DragQueryFile), notFiles = itemsOf(DragQueryRefused);
    POINT at{};
    DragQueryPoint(drop, &at);
    DragFinish(drop);

    // Before the entry under the point; after the last one below them, or
    // when dropped beside the list.
    int insertAt = m_FileList.GetCount();
    RECT list, dialog;
    m_FileList.GetWindowRect(&list);
    ::GetWindowRect(m_hWnd, &dialog);
    const POINT inList{at.x - (list.left - dialog.left), at.y - (list.top - dialog.top)};
    if (inList.x >= 0 && inList.y >= 0 && inList.x < list.right - list.left && inList.y < list.bottom - list.top) {
        const LRESULT item = m_FileList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(WORD(inList.x), WORD(inList.y)));
        if (HIWORD(DWORD(item)) == 0) insertAt = LOWORD(DWORD(item));
    }
    std::vector<FrameSource> entries;
    std::string refused;
    for (const std::string& item : notFiles) refused += "\n" + item;
    for (const std::string& path : paths) {
        std::string problem;
        std::vector<FrameSource> more = EntriesFor(path, problem);
        if (more.empty()) refused += "\n" + path + ": " + problem;
        entries.insert(entries.end(), more.begin(), more.end());
    }
    InsertEntries(entries, insertAt);
    if (!refused.empty()) MessageBox(("Cannot add these files:" + refused).c_str(), "Error", MB_OK | MB_ICONERROR);
    return 0;
}

FrameSource CKSCreator::SourceOf(int index) const {
    const DWORD_PTR data = m_FileList.GetItemData(index);
    if (data != 0 && data != DWORD_PTR(LB_ERR) && data <= m_StripFrames.size()) return m_StripFrames[data - 1];
    return FrameSource{EntryOf(m_FileList, index), std::nullopt};
}

void CKSCreator::ShowEntry(int index) {
    // A smaller picture must not show in the margins of the one before.
    ClearPicture();
    const FrameSource source = SourceOf(index);
    ShowSource(source);
    ShowViewCorner(index);
}

void CKSCreator::ShowSource(const FrameSource& source) {
    const bool plainView =
        g_PreviewChoices.zoom == PreviewZoom::One && g_PreviewChoices.background == PreviewBackground::DialogColour;
    if (!source.IsStripFrame() && !plainView) {
        // Composed once for each zoom and background, and kept so.
        DrawPictureFileInFrame(m_PictureFrame.m_hWnd, source.path, g_PreviewChoices);
        return;
    }
    const std::shared_ptr<const bmp::Frame> picture = m_EntryPixels.PixelsOf(source);
    if (!picture) return;
    if (!g_PreviewChoices.DrawsAsBefore(picture->width, picture->rows(), FrameArea())) {
        DrawPictureInFrame(m_PictureFrame.m_hWnd, bmp::ViewOf(*picture), g_PreviewChoices);
        return;
    }
    // Placed and drawn as a bitmap of its size always was.
    const POINT at = CentredOn(m_PictureFrame, picture->width, picture->height);
    const HDC dc = ::GetDC(m_PictureFrame.m_hWnd);
    DrawFrameBlock(dc, int(at.x), int(at.y), MakeFrameHeader(picture->width, picture->height), picture->frame.data());
    ::ReleaseDC(m_PictureFrame.m_hWnd, dc);
}

void CKSCreator::OnRemove() {
    // The animation passes over one entry more; its next step wraps the index.
    // The largest index wraps at that step all the same: it need go no further.
    if (g_PreviewIndex < INT32_MAX) ++g_PreviewIndex;
    const std::vector<int> selected = SelectedEntries();
    if (selected.empty()) return;
    // From the last, so the indices of the others still hold.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) m_FileList.DeleteString(UINT(*it));
    ClearPicture();
}

std::vector<int> CKSCreator::SelectedEntries() const {
    std::vector<int> selected(std::size_t(std::max(m_FileList.GetSelCount(), 0)));
    if (!selected.empty()) selected.resize(std::size_t(m_FileList.GetSelItems(int(selected.size()), selected.data())));
    return selected;
}

void CKSCreator::MoveSelection(int step) {
    const std::vector<int> selected = SelectedEntries();
    if (selected.empty()) return;
    const int count = m_FileList.GetCount();
    if ((step < 0 && selected.front() == 0) || (step > 0 && selected.back() == count - 1)) return;
    const int caret = m_FileList.GetCurSel();
    // Each selected entry changes places with its neighbour, nearest the end it moves to first.
    auto move = [&](int index) {
        const std::string text = EntryOf(m_FileList, index);
        const DWORD_PTR data = m_FileList.GetItemData(index);
        m_FileList.DeleteString(UINT(index));
        m_FileList.InsertString(index + step, text.c_str());
        m_FileList.SetItemData(index + step, data);
    };
    if (step < 0)
        for (int index : selected) move(index);
    else
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) move(*it);
    m_FileList.SetSel(-1, FALSE);
    for (int index : selected) m_FileList.SetSel(index + step, TRUE);
    // The entry the user works on stays the caret, and shows.
    const int moved = std::binary_search(selected.begin(), selected.end(), caret) ? caret + step : selected.back() + step;
    m_FileList.SetSel(moved, TRUE);
    ShowEntry(moved);
}

void CKSCreator::OnMake() {
    const std::string output = WholeText(m_OutputPath);
    if (output.empty()) {
        MessageBox("Cannot find output filename", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    if (m_FileList.GetCount() == 0) {
        MessageBox("The file list is empty", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    std::vector<FrameSource> entries;
    for (int i = 0; i < m_FileList.GetCount(); ++i) entries.push_back(SourceOf(i));
    ExistingStrip existing = ExistingStrip::Append;
    if (const StripFacts facts = StripFactsOf(output); facts.Usable()) {
        CExistingStripDlg question(ExistingStripQuestion(output, facts), this);
        const INT_PTR answer = question.DoModal();
        if (answer == IDC_REPLACE)
            existing = ExistingStrip::Replace;
        else if (answer != IDC_APPEND)
            return;
    }
    const StripReport report = MakeWithProgress(*this, output, [&](const ConvertProgress& progress) {
        return MakeKinestripFrom(output, entries, existing, progress);
    });
    // The user stopped it: the strip is as it was, and nothing need be said.
    if (report.outputStatus == FrameStatus::Cancelled) return;
    if (report.Succeeded())
        MessageBox("Created!", "Message", MB_OK | MB_ICONINFORMATION);
    else
        MessageBox(DescribeFailure(report, output).c_str(), "Error", MB_OK | MB_ICONERROR);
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

RECT CKSCreator::FrameArea() const {
    RECT frame{};
    m_PictureFrame.GetClientRect(&frame);
    return PictureArea(frame.right, frame.bottom);
}

void CKSCreator::ClearPicture() {
    m_PictureFrame.Invalidate();
    m_PictureFrame.UpdateWindow();
}

void CKSCreator::OnSelchangeFileList() {
    const int selected = m_FileList.GetCurSel();
    if (selected == LB_ERR) return;
    ShowEntry(selected);
}

void CKSCreator::OnPreview() {
    if (!g_PreviewRunning) {
        SetTimer(kPreviewTimer, PreviewIntervalMs(g_PreviewChoices.framesPerSecond), nullptr);
        m_PreviewButton.SetWindowText("Stop Preview");
        g_PreviewRunning = true;
    } else {
        KillTimer(kPreviewTimer);
        m_PreviewButton.SetWindowText("Preview");
        g_PreviewRunning = false;
    }
}

void CKSCreator::OnTimer(UINT nIDEvent) {
    // Counted wide: the largest index, past every count, steps back to 0.
    const std::int64_t next = std::int64_t(g_PreviewIndex) + 1;
    g_PreviewIndex = next >= m_FileList.GetCount() ? 0 : std::int32_t(next);
    // An empty list has no entry to show, also at index 0.
    if (g_PreviewIndex < m_FileList.GetCount()) ShowStep(g_PreviewIndex);
    CDialog::OnTimer(nIDEvent);
}

void CKSCreator::ShowStep(int index) {
    m_FileList.SetCurSel(index);
    ShowEntry(index);
    DrawFrameCounter(m_PictureFrame.m_hWnd, FrameCounterText(index, m_FileList.GetCount()));
}

void CKSCreator::StepBy(int delta) {
    const int count = m_FileList.GetCount();
    if (count == 0) return;
    // From the entry in view: the one selected, else where the animation stood.
    const int selected = m_FileList.GetCurSel();
    const std::int64_t from = selected != LB_ERR ? selected : std::min<std::int64_t>(g_PreviewIndex, count - 1);
    g_PreviewIndex = std::int32_t(((from + delta) % count + count) % count);
    ShowStep(g_PreviewIndex);
}

bool CKSCreator::PreviewKey(UINT key) {
    if (GetKeyState(VK_SHIFT) < 0 && PanBy(key)) return true;
    switch (key) {
        case VK_SPACE: OnPreview(); return true;
        case VK_LEFT:
        case VK_RIGHT:
            if (!g_PreviewRunning) StepBy(key == VK_LEFT ? -1 : 1);
            return true;
        case VK_ADD:
        case VK_OEM_PLUS:
            g_PreviewChoices.zoom = ZoomedIn(g_PreviewChoices.zoom);
            ApplyPreviewChoices();
            return true;
        case VK_SUBTRACT:
        case VK_OEM_MINUS:
            g_PreviewChoices.zoom = ZoomedOut(g_PreviewChoices.zoom);
            ApplyPreviewChoices();
            return true;
        default: return false;
    }
}

void CKSCreator::ApplyPreviewChoices() {
    // Setting the running timer again gives it the new interval.
    if (g_PreviewRunning) SetTimer(kPreviewTimer, PreviewIntervalMs(g_PreviewChoices.framesPerSecond), nullptr);
    const int selected = m_FileList.GetCurSel();
    const std::optional<SIZE> size = selected != LB_ERR ? EntrySize(selected) : std::nullopt;
    // A pan the new zoom leaves no room for is taken back as far as it must.
    const SIZE room = size ? PanRoom(size->cx, size->cy, FrameArea(), g_PreviewChoices.zoom) : SIZE{};
    POINT& pan = g_PreviewChoices.pan;
    pan = {std::clamp<LONG>(pan.x, -room.cx, room.cx), std::clamp<LONG>(pan.y, -room.cy, room.cy)};
    if (selected != LB_ERR) ShowEntry(selected);
}

void CKSCreator::ShowViewCorner(int index) {
    // The frame's caption says which pixel of the picture its corner shows
    // while the picture is larger than the frame.
    std::string caption = "Picture :";
    const std::optional<SIZE> size = EntrySize(index);
    const SIZE room = size ? PanRoom(size->cx, size->cy, FrameArea(), g_PreviewChoices.zoom) : SIZE{};
    if (room.cx > 0 || room.cy > 0) {
        RECT frame{};
        m_PictureFrame.GetClientRect(&frame);
        const POINT corner = PannedCorner(size->cx, size->cy, frame.right, frame.bottom, FrameArea(),
                                          g_PreviewChoices.zoom, g_PreviewChoices.pan);
        caption += " " + std::to_string(corner.x) + ", " + std::to_string(corner.y);
    }
    CString shown;
    m_PictureFrame.GetWindowText(shown);
    if (shown.Str() != caption) m_PictureFrame.SetWindowText(caption.c_str());
}

void CKSCreator::OnLButtonDown(UINT, POINT point) {
    const int selected = m_FileList.GetCurSel();
    const std::optional<SIZE> size = selected != LB_ERR ? EntrySize(selected) : std::nullopt;
    RECT frame{};
    m_PictureFrame.GetWindowRect(&frame);
    POINT corner{frame.left, frame.top};
    ::ScreenToClient(m_hWnd, &corner);
    const RECT area = FrameArea();
    const POINT inFrame{point.x - corner.x, point.y - corner.y};
    const bool onPicture = inFrame.x >= area.left && inFrame.x < area.right && inFrame.y >= area.top &&
                           inFrame.y < area.bottom;
    if (!size || !onPicture) return;
    const SIZE room = PanRoom(size->cx, size->cy, area, g_PreviewChoices.zoom);
    if (room.cx == 0 && room.cy == 0) return;
    m_Drag = Drag{point, g_PreviewChoices.pan};
}

void CKSCreator::OnMouseMove(UINT flags, POINT point) {
    if (!m_Drag || !(flags & MK_LBUTTON)) return;
    // The picture follows the mouse: the view moves the other way.
    g_PreviewChoices.pan = {m_Drag->panFrom.x - (point.x - m_Drag->from.x),
                            m_Drag->panFrom.y - (point.y - m_Drag->from.y)};
    ApplyPreviewChoices();
}

void CKSCreator::OnLButtonUp(UINT, POINT) { m_Drag.reset(); }

bool CKSCreator::PanBy(UINT key) {
    const int selected = m_FileList.GetCurSel();
    const std::optional<SIZE> size = selected != LB_ERR ? EntrySize(selected) : std::nullopt;
    if (!size) return false;
    const SIZE room = PanRoom(size->cx, size->cy, FrameArea(), g_PreviewChoices.zoom);
    const bool across = key == VK_LEFT || key == VK_RIGHT;
    if ((!across && key != VK_UP && key != VK_DOWN) || (across ? room.cx : room.cy) == 0) return false;
    const int step = key == VK_LEFT || key == VK_UP ? -kPanStep : kPanStep;
    POINT& pan = g_PreviewChoices.pan;
    if (across)
        pan.x = std::clamp<LONG>(pan.x + step, -room.cx, room.cx);
    else
        pan.y = std::clamp<LONG>(pan.y + step, -room.cy, room.cy);
    ApplyPreviewChoices();
    return true;
}

std::optional<SIZE> CKSCreator::EntrySize(int index) {
    const std::shared_ptr<const bmp::Frame> picture = m_EntryPixels.PixelsOf(SourceOf(index));
    if (!picture) return std::nullopt;
    return SIZE{picture->width, picture->rows()};
}

LRESULT CKSCreator::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    const auto target = reinterpret_cast<HWND>(wParam);
    const bool fromKey = lParam == -1;
    if (target != m_PictureFrame.m_hWnd && target != m_FileList.m_hWnd) return Default();
    POINT at{SHORT(LOWORD(UINT_PTR(lParam))), SHORT(HIWORD(UINT_PTR(lParam)))};
    if (target == m_FileList.m_hWnd) {
        if (fromKey) {
            // From the keyboard: inside the list's top left corner.
            RECT list;
            m_FileList.GetWindowRect(&list);
            at = {list.left + 8, list.top + 8};
        }
        ShowListMenu(at);
        return 0;
    }
    if (fromKey) {
        // From the keyboard: at the frame's top left corner, inside its line.
        RECT frame;
        m_PictureFrame.GetWindowRect(&frame);
        at = {frame.left + 8, frame.top + 16};
    }
    if (ChoosePreviewChoices(m_hWnd, at, g_PreviewChoices)) ApplyPreviewChoices();
    return 0;
}

namespace {

// The list's menu; its commands follow the preview's blocks.
enum ListCommand : UINT {
    kMoveUp = 0x7700,
    kMoveDown,
    kRemoveEntries,
    kReverse,
    kSortByName,
    kDuplicate,
    kOpenStrip,
};

}  // namespace

std::vector<CKSCreator::ListEntry> CKSCreator::ReadList() const {
    std::vector<ListEntry> entries;
    for (int i = 0; i < m_FileList.GetCount(); ++i)
        entries.push_back({EntryOf(m_FileList, i), m_FileList.GetItemData(i), m_FileList.GetSel(i) > 0});
    return entries;
}

void CKSCreator::WriteList(const std::vector<ListEntry>& entries) {
    m_FileList.ResetContent();
    for (const ListEntry& entry : entries) {
        const int at = m_FileList.AddString(entry.text.c_str());
        m_FileList.SetItemData(at, entry.data);
        if (entry.selected) m_FileList.SetSel(at, TRUE);
    }
}

void CKSCreator::RearrangeEntries(UINT command) {
    std::vector<ListEntry> entries = ReadList();
    // Several entries selected: those among themselves, in their places;
    // else the whole list.
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].selected) places.push_back(i);
    if (places.size() < 2) {
        places.resize(entries.size());
        for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
    }
    std::vector<ListEntry> chosen;
    for (std::size_t place : places) chosen.push_back(entries[place]);
    if (command == kReverse) {
        std::reverse(chosen.begin(), chosen.end());
    } else {
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const ListEntry& a, const ListEntry& b) { return NaturalLess(a.text, b.text); });
    }
    for (std::size_t i = 0; i < places.size(); ++i) entries[places[i]] = chosen[i];
    WriteList(entries);
}

void CKSCreator::DuplicateSelection() {
    std::vector<ListEntry> entries = ReadList();
    std::vector<ListEntry> copies;
    std::size_t last = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].selected) continue;
        copies.push_back(entries[i]);
        entries[i].selected = false;
        last = i;
    }
    if (copies.empty()) return;
    // The copies follow the last selected entry, and are the selection now.
    entries.insert(entries.begin() + std::ptrdiff_t(last + 1), copies.begin(), copies.end());
    WriteList(entries);
}

void CKSCreator::ShowListMenu(POINT at) {
    const bool anySelected = !SelectedEntries().empty();
    const UINT ifSelected = anySelected ? MF_STRING : MF_STRING | MF_GRAYED;
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, ifSelected, kMoveUp, "Move up");
    AppendMenu(menu, ifSelected, kMoveDown, "Move down");
    AppendMenu(menu, ifSelected, kRemoveEntries, "Remove");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kReverse, "Reverse");
    AppendMenu(menu, MF_STRING, kSortByName, "Sort by name");
    AppendMenu(menu, ifSelected, kDuplicate, "Duplicate");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kOpenStrip, "Open strip...");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendPreviewChoices(menu, g_PreviewChoices);
    const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    switch (command) {
        case kMoveUp: MoveSelection(-1); break;
        case kMoveDown: MoveSelection(1); break;
        case kRemoveEntries: OnRemove(); break;
        case kReverse:
        case kSortByName: RearrangeEntries(command); break;
        case kDuplicate: DuplicateSelection(); break;
        case kOpenStrip: {
            const std::vector<std::string> strips = SelectFiles({"Kinestrip Files *.ks", "*.ks", "Any Files", "*.*"});
            for (const std::string& strip : strips) AddStripFrames(strip);
            break;
        }
        default:
            if (ApplyPreviewCommand(command, g_PreviewChoices)) ApplyPreviewChoices();
            break;
    }
}

void CKSCreator::OnDestroy() {
    KeepWindowSize(m_hWnd, "editor");
    if (g_PreviewRunning) {
        KillTimer(kPreviewTimer);
        g_PreviewRunning = false;
    }
    CDialog::OnDestroy();
}
