/*
 * Carries a dialog's normal rectangle and maximized state to and from the program's settings.
 * Keeping changes the settings in memory only; they reach the disk when Settings::Save runs.
 */
#include "ui/WindowPlacement.h"

#include "ui/Settings.h"

namespace {

// Larger than any screen the program meets: a value past it is no size or
// place.
constexpr int kLargestKept = 16384;

}  // namespace

void RestoreWindowPlacement(HWND dialog, const std::string& name) {
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires length to be set beforehand.
    placement.length = sizeof placement;
    if (!GetWindowPlacement(dialog, &placement)) return;
    const RECT opened = placement.rcNormalPosition;
    const int openedWidth = opened.right - opened.left, openedHeight = opened.bottom - opened.top;
    const ui::Settings& settings = ui::ProgramSettings();
    // The opening width is both fallback and lower bound: for a dialog opened 600 wide, a kept 500
    // gives 600 and a kept 800 gives 800.
    const int width = settings.Number(name + ".width", openedWidth, openedWidth, kLargestKept);
    const int height = settings.Number(name + ".height", openedHeight, openedHeight, kLargestKept);
    // Negative places are allowed, since a screen left of the primary one has negative
    // coordinates.
    const int left = settings.Number(name + ".x", opened.left, -kLargestKept, kLargestKept);
    const int top = settings.Number(name + ".y", opened.top, -kLargestKept, kLargestKept);
    RECT kept{left, top, left + width, top + height};
    // Left on a screen that is no longer there: it opens where it would.
    if (!MonitorFromRect(&kept, MONITOR_DEFAULTTONULL))
        kept = {opened.left, opened.top, opened.left + width, opened.top + height};
    // Set even when the dialog opens maximized, so that restoring it brings back the kept
    // rectangle.
    placement.rcNormalPosition = kept;
    placement.showCmd = settings.Flag(name + ".maximized", false) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    SetWindowPlacement(dialog, &placement);
}

void KeepWindowPlacement(HWND dialog, const std::string& name) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(dialog, &placement)) return;
    const RECT& normal = placement.rcNormalPosition;
    ui::Settings& settings = ui::ProgramSettings();
    settings.SetNumber(name + ".x", normal.left);
    settings.SetNumber(name + ".y", normal.top);
    settings.SetNumber(name + ".width", normal.right - normal.left);
    settings.SetNumber(name + ".height", normal.bottom - normal.top);
    // A dialog minimized from the maximized state shows it only in this flag.
    settings.SetFlag(name + ".maximized",
                     placement.showCmd == SW_SHOWMAXIMIZED || (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
}
