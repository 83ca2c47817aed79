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
#include "editor/AnimationExport.h"
#include "editor/ExistingStripDlg.h"
#include "editor/KeptList.h"
#include "editor/MakeProgress.h"
#include "editor/OnionSkin.h"
#include "editor/PictureCheck.h"
#include "editor/PreviewMenu.h"
#include "editor/PreviewSettings.h"
#include "editor/PreviewView.h"
#include "file/NaturalOrder.h"
#include "file/PosixFile.h"
#include "image/ImageFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/StripFacts.h"
#include "res/Resources.h"
#include "ui/FileSelection.h"
#include "ui/FrameDrawing.h"
#include "ui/Settings.h"
#include "ui/WindowSize.h"
#include "ui/WindowText.h"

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
bool g_PreviewBackwards = false;
bool g_PreviewRunning = false;

namespace {

// Posted to the editor by OnInitDialog: read the strips it was given.
constexpr UINT kOpenGivenStrips = WM_APP + 17;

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

// The question before writing onto a strip that holds frames.
std::string ExistingStripQuestion(const std::string& output, const StripFacts& facts) {
    return output + " already holds " + std::to_string(facts.frames) + " frames of " + std::to_string(facts.width) +
           " \u00d7 " + std::to_string(facts.height) + ". Append the new frames to them, or replace them?";
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// "Created!" and what was made: "12 frames of 64 × 64 appended to hero/move.ks."
std::string CreatedText(const std::string& output, const StripReport& report, bool appended) {
    const StripFacts made = StripFactsOf(output);
    return "Created!\n" + std::to_string(report.framesWritten) + (report.framesWritten == 1 ? " frame" : " frames") +
           " of " + std::to_string(made.width) + " \u00d7 " + std::to_string(made.height) +
           (appended ? " appended to " : " written to ") + output + ".";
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
    g_PreviewChoices = PreviewChoicesFrom(ui::ProgramSettings(), g_PreviewChoices);
    if (std::optional<KeptList> kept = ReadKeptList()) {
        m_List.Restore(std::move(kept->entries), kept->selection);
        m_OutputPath.SetWindowText(kept->output.c_str());
        ShowList();
    }
    // Over the editor's window, a long reading's progress box has an owner to stand on.
    if (!m_StripsToOpen.empty()) PostMessage(kOpenGivenStrips);
    return TRUE;
}

void CKSCreator::OpenStripsAsOutput(const std::vector<std::string>& strips) {
    bool outputChosen = false;
    const int first = m_List.Count();
    for (const std::string& path : strips) {
        if (!AddStripFrames(path) || outputChosen) continue;
        m_OutputPath.SetWindowText(path.c_str());
        outputChosen = true;
    }
    if (outputChosen) ShowOpened(first);
}

void CKSCreator::ShowOpened(int first) {
    m_List.SelectAlone(first);
    ShowList();
    ShowEntryWithCounter(first);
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
    std::vector<FrameSource> frames;
    std::string output;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!facts[i].Usable() || (facts[i].frames > kFramesAskedAbout && !addLarge)) continue;
        const std::vector<FrameSource> more = FramesOf(paths[i], facts[i].frames);
        frames.insert(frames.end(), more.begin(), more.end());
        if (output.empty()) output = paths[i];
    }
    if (frames.empty()) return 0;
    // The strips named at the start take the kept list's place; Undo brings it back.
    m_List.Clear();
    InsertEntries(frames, 0, "Open");
    m_OutputPath.SetWindowText(output.c_str());
    // What was opened shows at once.
    ShowOpened(0);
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

void CKSCreator::UndoOrRedo(bool redo) {
    TakeListFromView();
    UndoStack& history = m_List.History();
    if (redo ? !history.CanRedo() : !history.CanUndo()) return;
    redo ? history.Redo() : history.Undo();
    ShowList();
    if (m_List.Caret() >= 0)
        ShowEntryWithCounter(m_List.Caret());
    else
        ClearPicture();
}

void CKSCreator::OnSelectOutput() {
    SelectFileInto(*this, m_OutputPath, FileDialogKind::Save, {"Kinestrip Files *.ks", "*.ks", "Any Files", "*.*"},
                   "editor.folder.output");
}

void CKSCreator::OnSelectPicture() {
    std::vector<std::string> chosen =
        SelectFiles({"Bitmap and PNG Files", "*.bmp;*.png", "Any Files", "*.*"}, "editor.folder.picture");
    if (chosen.size() == 1) {
        m_PicturePath.SetWindowText(chosen.front().c_str());
        UpdateData(TRUE);
        return;
    }
    // Several go to the list at once, as a frame sequence is numbered;
    // those that cannot be read are named.
    SortNaturally(chosen);
    std::vector<FrameSource> entries;
    std::string refused;
    for (const std::string& path : chosen) {
        std::string problem;
        const std::vector<FrameSource> more = EntriesFor(path, problem);
        entries.insert(entries.end(), more.begin(), more.end());
        if (!problem.empty()) refused += (refused.empty() ? "" : "\n") + problem;
    }
    AppendEntries(entries, refused, "Add");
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
    return AppendEntries(entries, problem, "Add");
}

std::vector<FrameSource> CKSCreator::EntriesFor(const std::string& path, std::string& problem) const {
    if (IsKinestripName(path)) return StripFramesOf(path, problem);
    std::vector<FrameSource> entries;
    // A picture that cannot be read would show nothing and fail at Make: it stays out.
    auto addPicture = [&](const std::string& picture) {
        if (const std::string why = PictureFileProblem(picture); !why.empty()) {
            if (!problem.empty()) problem += "\n";
            problem += picture + " cannot be added: " + why;
            return;
        }
        entries.push_back(FrameSource{picture, std::nullopt});
    };
    if (IsFolder(path)) {
        const std::vector<std::string> pictures = image::PicturesInFolder(path);
        for (const std::string& picture : pictures) addPicture(picture);
        if (pictures.empty()) problem = path + " holds no bitmap or PNG file";
    } else if (CanOpenForReading(path)) {
        addPicture(path);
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

void CKSCreator::InsertEntries(const std::vector<FrameSource>& entries, int at, const std::string& action) {
    TakeListFromView();
    if (!m_List.Insert(at, entries, action + " " + EntriesText(entries.size()))) return;
    ShowList();
}

bool CKSCreator::AddStripFrames(const std::string& path) {
    std::string problem;
    const std::vector<FrameSource> frames = StripFramesOf(path, problem);
    return AppendEntries(frames, problem, "Open");
}

bool CKSCreator::AppendEntries(const std::vector<FrameSource>& entries, const std::string& problem,
                               const std::string& action) {
    if (!entries.empty()) InsertEntries(entries, m_List.Count(), action);
    // What was refused is said also when the rest went in.
    if (!problem.empty()) MessageBox(problem.c_str(), "Error", MB_OK | MB_ICONERROR);
    return !entries.empty();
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
        // Named once: most problems start with the path already.
        if (!problem.empty()) refused += "\n" + (problem.starts_with(path) ? problem : path + ": " + problem);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    InsertEntries(entries, insertAt, "Drop");
    if (!refused.empty()) MessageBox(("Cannot add these files:" + refused).c_str(), "Error", MB_OK | MB_ICONERROR);
    return 0;
}

FrameSource CKSCreator::SourceOf(int index) const { return m_List.At(index).source; }

void CKSCreator::ShowEntry(int index) {
    if (OnionShows()) {
        ShowWithOnionSkin(index);
        return;
    }
    // A smaller picture must not show in the margins of the one before.
    ClearPicture();
    const FrameSource source = SourceOf(index);
    ShowSource(source);
    ShowViewCorner(index);
}

void CKSCreator::ShowSource(const FrameSource& source) {
    const std::shared_ptr<const bmp::Frame> picture = m_EntryPixels.PixelsOf(source);
    if (!picture) return;
    if (!g_PreviewChoices.DrawsAsBefore(picture->width, picture->rows(), FrameArea())) {
        // Composed once for each zoom and background, and kept so.
        m_OnionSkin.Draw(m_PictureFrame.m_hWnd, picture, {}, g_PreviewChoices);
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
    TakeListFromView();
    if (!m_List.RemoveSelected()) return;
    ShowList();
    ClearPicture();
}

void CKSCreator::MoveSelection(int step) {
    TakeListFromView();
    if (!m_List.MoveSelected(step)) return;
    ShowList();
    ShowEntry(m_List.Caret());
}

void CKSCreator::ShowList() {
    m_FileList.ResetContent();
    for (int i = 0; i < m_List.Count(); ++i) {
        m_FileList.AddString(m_List.TextOf(i).c_str());
        m_FileList.SetItemData(i, DWORD_PTR(m_List.IdOf(i)));
    }
    for (const int index : m_List.Selection().selected) m_FileList.SetSel(index, TRUE);
    // Setting an entry's state last makes it the caret.
    if (const int caret = m_List.Caret(); caret >= 0) m_FileList.SetSel(caret, m_List.IsSelected(caret));
}

void CKSCreator::TakeListFromView() {
    EditorSelection selection;
    std::vector<std::uint64_t> ids;
    const int count = m_FileList.GetCount();
    for (int i = 0; i < count; ++i) {
        ids.push_back(m_FileList.GetItemData(i));
        if (m_FileList.GetSel(i) > 0) selection.selected.push_back(i);
    }
    selection.caret = m_FileList.GetCurSel();
    if (!m_List.Rearranged(ids, selection)) m_List.Select(selection);
}

void CKSCreator::OnMake() {
    const std::string output = WholeText(m_OutputPath);
    if (output.empty()) {
        MessageBox("Cannot find output filename", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    TakeListFromView();
    if (m_List.Empty()) {
        MessageBox("The file list is empty", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // What the editor has shown and kept is not read again while its file stays as it was.
    std::vector<FrameSource> entries;
    for (int i = 0; i < m_List.Count(); ++i) {
        entries.push_back(SourceOf(i));
        entries.back().known = m_EntryPixels.KnownPixelsOf(entries.back());
    }
    ExistingStrip existing = ExistingStrip::Append;
    const StripFacts facts = StripFactsOf(output);
    if (facts.Usable()) {
        CExistingStripDlg question(ExistingStripQuestion(output, facts), this);
        const INT_PTR answer = question.DoModal();
        if (answer == IDC_REPLACE)
            existing = ExistingStrip::Replace;
        else if (answer != IDC_APPEND)
            return;
    }
    const bool appends = facts.Usable() && existing == ExistingStrip::Append;
    const std::uint64_t framesAfter = entries.size() + (appends ? facts.frames : 0);
    if (framesAfter > kinestrip::kMaxFrames) {
        const std::string question = output + " would hold " + std::to_string(framesAfter) +
                                     " frames; players load only the first " + std::to_string(kinestrip::kMaxFrames) +
                                     ". Make it anyway?";
        if (MessageBox(question.c_str(), "Message", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    if (!OutputFolderReady(output)) return;
    const StripReport report = MakeWithProgress(*this, output, [&](const ConvertProgress& progress) {
        return MakeKinestripFrom(output, entries, existing, progress);
    });
    // The user stopped it: the strip is as it was, and nothing need be said.
    if (report.outputStatus == FrameStatus::Cancelled) return;
    if (report.Succeeded())
        MessageBox(CreatedText(output, report, appends).c_str(), "Message", MB_OK | MB_ICONINFORMATION);
    else
        MessageBox(DescribeFailure(report, output).c_str(), "Error", MB_OK | MB_ICONERROR);
    SelectRefused(report.refused);
}

bool CKSCreator::OutputFolderReady(const std::string& output) {
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return true;
    const std::string question = "The folder " + folder.string() + " does not exist. Create it?";
    if (MessageBox(question.c_str(), "Message", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (std::filesystem::create_directories(folder, error) || !error) return true;
    MessageBox(("Cannot create the folder " + folder.string() + ": " + error.message()).c_str(), "Error",
               MB_OK | MB_ICONERROR);
    return false;
}

void CKSCreator::SelectRefused(const std::vector<FrameResult>& refused) {
    if (refused.empty()) return;
    // The refused come in list order: each is the next entry of its path.
    EditorSelection selection;
    int next = 0;
    for (const FrameResult& entry : refused) {
        while (next < m_List.Count() && m_List.At(next).source.path != entry.path) ++next;
        if (next == m_List.Count()) break;
        selection.selected.push_back(next++);
    }
    if (selection.selected.empty()) return;
    // The caret is the first, so the list scrolls to it.
    selection.caret = selection.selected.front();
    m_List.Select(selection);
    ShowList();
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
    TakeListFromView();
    const int selected = m_FileList.GetCurSel();
    if (selected == LB_ERR) return;
    ShowEntryWithCounter(selected);
}

void CKSCreator::ShowEntryWithCounter(int index) {
    ShowEntry(index);
    DrawFrameCounter(m_PictureFrame.m_hWnd, FrameCounterText(index, m_List.Count()));
}

void CKSCreator::SelectForMenuAt(POINT inList) {
    const LRESULT item = m_FileList.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(WORD(inList.x), WORD(inList.y)));
    if (HIWORD(DWORD(item)) != 0) return;
    const int index = LOWORD(DWORD(item));
    TakeListFromView();
    // The menu acts on what was clicked, as the desktop's lists do.
    if (m_List.IsSelected(index)) return;
    m_List.SelectAlone(index);
    ShowList();
    ShowEntryWithCounter(index);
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
    const int count = m_List.Count();
    if (count == 0) {
        // An empty list has no entry to show, also at index 0.
        g_PreviewIndex = 0;
    } else {
        const PreviewStep step = NextPreviewStep(g_PreviewChoices.loop, {g_PreviewIndex, g_PreviewBackwards}, count);
        g_PreviewIndex = step.place.index;
        g_PreviewBackwards = step.place.backwards;
        ShowStep(g_PreviewIndex);
        // Once: it stands on the last frame; Space starts it again from the first.
        if (step.stops && g_PreviewRunning) OnPreview();
    }
    CDialog::OnTimer(nIDEvent);
}

void CKSCreator::ShowStep(int index) {
    m_FileList.SetCurSel(index);
    ShowEntryWithCounter(index);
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
    KeepPreviewChoices(ui::ProgramSettings(), g_PreviewChoices);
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

namespace {

// The list's menu; its commands follow the preview's blocks.
enum ListCommand : UINT {
    kUndo = 0x7700,
    kRedo,
    kMoveUp,
    kMoveDown,
    kRemoveEntries,
    kReverse,
    kSortByName,
    kDuplicate,
    kOpenStrip,
    kClearList,
    kPinFrame,
    kExportAnimation,
};

}  // namespace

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
    const bool onPicture =
        inFrame.x >= area.left && inFrame.x < area.right && inFrame.y >= area.top && inFrame.y < area.bottom;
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
        RECT list;
        m_FileList.GetWindowRect(&list);
        if (fromKey)
            // From the keyboard: inside the list's top left corner.
            at = {list.left + 8, list.top + 8};
        else
            SelectForMenuAt(POINT{at.x - list.left, at.y - list.top});
        ShowListMenu(at);
        return 0;
    }
    if (fromKey) {
        // From the keyboard: at the frame's top left corner, inside its line.
        RECT frame;
        m_PictureFrame.GetWindowRect(&frame);
        at = {frame.left + 8, frame.top + 16};
    }
    const HMENU menu = CreatePopupMenu();
    AppendPreviewChoices(menu, g_PreviewChoices);
    AppendPinItem(menu);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kExportAnimation, "Export animation...");
    const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    TakePreviewCommand(command);
    return 0;
}

void CKSCreator::AppendPinItem(HMENU menu) {
    const int pinned = PinnedIndex();
    const int shown = m_FileList.GetCurSel();
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    if (pinned >= 0)
        AppendMenu(menu, MF_STRING, kPinFrame, ("Unpin frame " + std::to_string(pinned + 1)).c_str());
    else
        AppendMenu(menu, shown == LB_ERR ? MF_STRING | MF_GRAYED : MF_STRING, kPinFrame, "Pin this frame");
}

void CKSCreator::TakePreviewCommand(UINT command) {
    if (command == kExportAnimation) {
        TakeListFromView();
        std::vector<FrameSource> entries;
        for (int i = 0; i < m_List.Count(); ++i) entries.push_back(SourceOf(i));
        ExportAnimation(*this, entries, g_PreviewChoices, FrameArea());
        return;
    }
    if (command == kPinFrame) {
        TakeListFromView();
        const int shown = m_FileList.GetCurSel();
        if (PinnedIndex() >= 0)
            m_Pinned.reset();
        else if (shown != LB_ERR)
            m_Pinned = m_List.IdOf(shown);
        if (shown != LB_ERR) ShowEntryWithCounter(shown);
        return;
    }
    if (ApplyPreviewCommand(command, g_PreviewChoices)) ApplyPreviewChoices();
}

int CKSCreator::PinnedIndex() const {
    for (int i = 0; m_Pinned && i < m_List.Count(); ++i)
        if (m_List.IdOf(i) == *m_Pinned) return i;
    return -1;
}

bool CKSCreator::OnionShows() const {
    const bool any = g_PreviewChoices.onionFrames > 0 || PinnedIndex() >= 0;
    return any && (!g_PreviewRunning || g_PreviewChoices.onionWhilePlaying);
}

void CKSCreator::ShowWithOnionSkin(int index) {
    ClearPicture();
    const std::shared_ptr<const bmp::Frame> current = m_EntryPixels.PixelsOf(SourceOf(index));
    if (!current) return;
    std::vector<OnionPicture> layers;
    for (const OnionLayer& layer : OnionLayers(index, m_List.Count(), g_PreviewChoices, PinnedIndex()))
        if (std::shared_ptr<const bmp::Frame> frame = m_EntryPixels.PixelsOf(SourceOf(layer.index)))
            layers.push_back({std::move(frame), layer});
    m_OnionSkin.Draw(m_PictureFrame.m_hWnd, current, layers, g_PreviewChoices);
}

void CKSCreator::RearrangeEntries(UINT command) {
    TakeListFromView();
    bool changed = false;
    switch (command) {
        case kReverse: changed = m_List.ReverseSelected(); break;
        case kSortByName: changed = m_List.SortSelectedByName(); break;
        case kDuplicate: changed = m_List.DuplicateSelected(); break;
        case kClearList: changed = m_List.Clear(); break;
        default: break;
    }
    if (!changed) return;
    ShowList();
    if (m_List.Empty()) ClearPicture();
}

void CKSCreator::ShowListMenu(POINT at) {
    TakeListFromView();
    const bool anySelected = m_List.SelectedCount() > 0;
    const UINT ifSelected = anySelected ? MF_STRING : MF_STRING | MF_GRAYED;
    const HMENU menu = CreatePopupMenu();
    const UndoStack& history = m_List.History();
    AppendMenu(menu, history.CanUndo() ? MF_STRING : MF_STRING | MF_GRAYED, kUndo,
               history.CanUndo() ? history.UndoText().c_str() : "Undo");
    AppendMenu(menu, history.CanRedo() ? MF_STRING : MF_STRING | MF_GRAYED, kRedo,
               history.CanRedo() ? history.RedoText().c_str() : "Redo");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, ifSelected, kMoveUp, "Move up");
    AppendMenu(menu, ifSelected, kMoveDown, "Move down");
    AppendMenu(menu, ifSelected, kRemoveEntries, "Remove");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kReverse, "Reverse");
    AppendMenu(menu, MF_STRING, kSortByName, "Sort by name");
    AppendMenu(menu, ifSelected, kDuplicate, "Duplicate");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kOpenStrip, "Open strip...");
    AppendMenu(menu, m_List.Empty() ? MF_STRING | MF_GRAYED : MF_STRING, kClearList, "Clear list");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendPreviewChoices(menu, g_PreviewChoices);
    AppendPinItem(menu);
    const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    switch (command) {
        case kUndo: UndoOrRedo(false); break;
        case kRedo: UndoOrRedo(true); break;
        case kMoveUp: MoveSelection(-1); break;
        case kMoveDown: MoveSelection(1); break;
        case kRemoveEntries: OnRemove(); break;
        case kReverse:
        case kSortByName:
        case kDuplicate:
        case kClearList: RearrangeEntries(command); break;
        case kOpenStrip: {
            const std::vector<std::string> strips =
                SelectFiles({"Kinestrip Files *.ks", "*.ks", "Any Files", "*.*"}, "editor.folder.strip");
            // Into an empty list, a strip is opened to be edited and made again.
            if (m_List.Empty())
                OpenStripsAsOutput(strips);
            else
                for (const std::string& strip : strips) AddStripFrames(strip);
            break;
        }
        default: TakePreviewCommand(command); break;
    }
}

void CKSCreator::OnDestroy() {
    KeepWindowSize(m_hWnd, "editor");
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
