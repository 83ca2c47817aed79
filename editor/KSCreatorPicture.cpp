// The editor's picture frame: the entry it shows, zoomed, panned and with
// the onion skin as the preview's choices say, the drag and the keys that
// pan it, and its menu of those choices.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/AnimationExport.h"
#include "editor/KSCreator.h"
#include "editor/OnionSkin.h"
#include "editor/PreviewMenu.h"
#include "editor/PreviewSettings.h"
#include "editor/PreviewView.h"
#include "kinestrip/FrameHeader.h"
#include "ui/FrameDrawing.h"
#include "ui/Settings.h"

using kinestrip::FrameSource;
using kinestrip::MakeFrameHeader;

namespace {

// The frame's caption as the template has it.
constexpr const char* kFrameCaption = "Picture :";

// Where a picture of that size stands, 1:1, centred on the frame: each half
// on its own, truncated toward zero (332 and 101 give 166 - 50).
POINT CentredOn(const CWnd& frame, LONG width, LONG height) {
    RECT rect;
    frame.GetWindowRect(&rect);
    return {(rect.right - rect.left) / 2 - width / 2, (rect.bottom - rect.top) / 2 - height / 2};
}

}  // namespace

void CKSCreator::ShowEntry(int index) {
    if (OnionShows()) {
        ShowWithOnionSkin(index);
    } else {
        // A smaller picture must not show in the margins of the one before.
        ClearPicture();
        ShowSource(SourceOf(index));
    }
    ShowViewCorner(index);
    DrawFrameCounter(m_PictureFrame.m_hWnd, FrameCounterText(index, m_List.Count()));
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

void CKSCreator::ClearPicture() {
    m_PictureFrame.Invalidate();
    m_PictureFrame.UpdateWindow();
}

void CKSCreator::ShowNoEntry() {
    ClearPicture();
    SetFrameCaption(kFrameCaption);
}

void CKSCreator::SetFrameCaption(const std::string& caption) {
    CString shown;
    m_PictureFrame.GetWindowText(shown);
    if (shown.Str() != caption) m_PictureFrame.SetWindowText(caption.c_str());
}

RECT CKSCreator::FrameArea() const {
    RECT frame{};
    m_PictureFrame.GetClientRect(&frame);
    return PictureArea(frame.right, frame.bottom);
}

std::optional<SIZE> CKSCreator::EntrySize(int index) {
    const std::shared_ptr<const bmp::Frame> picture = m_EntryPixels.PixelsOf(SourceOf(index));
    if (!picture) return std::nullopt;
    return SIZE{picture->width, picture->rows()};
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

void CKSCreator::ShowViewCorner(int index) {
    // The frame's caption says which pixel of the picture its corner shows
    // while the picture is larger than the frame.
    std::string caption = kFrameCaption;
    const std::optional<SIZE> size = EntrySize(index);
    const SIZE room = size ? PanRoom(size->cx, size->cy, FrameArea(), g_PreviewChoices.zoom) : SIZE{};
    if (room.cx > 0 || room.cy > 0) {
        RECT frame{};
        m_PictureFrame.GetClientRect(&frame);
        const POINT corner = PannedCorner(size->cx, size->cy, frame.right, frame.bottom, FrameArea(),
                                          g_PreviewChoices.zoom, g_PreviewChoices.pan);
        caption += " " + std::to_string(corner.x) + ", " + std::to_string(corner.y);
    }
    SetFrameCaption(caption);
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
        if (shown != LB_ERR) ShowEntry(shown);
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
