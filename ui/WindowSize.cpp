/*
 * Reads a dialog's width and height from the program's settings when it opens and records its
 * client area's when it closes. Recording changes memory only, until Settings::Save runs.
 */
#include "ui/WindowSize.h"

#include "ui/Settings.h"

namespace {

// Larger than any screen the program meets: a value past it is no size.
constexpr int kLargestKept = 16384;

}  // namespace

void RestoreWindowSize(HWND dialog, const std::string& name) {
    RECT now{};
    if (!GetWindowRect(dialog, &now)) return;
    const int opened = now.right - now.left, openedHeight = now.bottom - now.top;
    const ui::Settings& settings = ui::ProgramSettings();
    const int width = settings.Number(name + ".width", opened, opened, kLargestKept);
    const int height = settings.Number(name + ".height", openedHeight, openedHeight, kLargestKept);
    // The top left corner stays put, and with neither number changed no move is made.
    if (width != opened || height != openedHeight) MoveWindow(dialog, now.left, now.top, width, height, TRUE);
}

void KeepWindowSize(HWND dialog, const std::string& name) {
    RECT client{};
    if (!GetClientRect(dialog, &client)) return;
    ui::Settings& settings = ui::ProgramSettings();
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    settings.SetNumber(name + ".width", client.right);
    settings.SetNumber(name + ".height", client.bottom);
}
