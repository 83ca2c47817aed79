// The editor's list played as an animation: Preview and its timer, and the
// keys that step, start and zoom it.
#include <algorithm>
#include <cstdint>

#include "editor/KSCreator.h"
#include "editor/PreviewLoop.h"
#include "editor/PreviewView.h"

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
    ShowEntry(index);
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
