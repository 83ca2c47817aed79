// A screen of real windows, over FLTK. Each top-level window of the model
// becomes an Fl_Double_Window while it is shown, each control a widget at
// its pixel rectangle. The model stays the one source of truth: widgets
// report what the user did, and show what the model holds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/Screen.h"

namespace platform::screen {

class FltkScreen : public Screen {
public:
    // Connects FLTK to the X display, once; false if there is none (FLTK
    // itself would exit the process).
    static bool ConnectToDisplay();

    FltkScreen();
    ~FltkScreen() override;
    FltkScreen(const FltkScreen&) = delete;
    FltkScreen& operator=(const FltkScreen&) = delete;

    void WindowDestroyed(HWND hwnd) override;
    void WindowChanged(HWND hwnd, Change change) override;
    void WaitForInput(std::optional<std::uint64_t> deadlineMs) override;
    void Wake() override;
    std::uint64_t NowMs() override;
    void OpenSystemMenu(HWND hwnd) override;
    UINT TrackPopupMenu(HMENU menu, HWND owner, POINT at) override;
    void ModalLoopStarted(HWND hwnd) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    std::vector<std::string> ChooseFiles(const FileRequest& request) override;

    // The first control of a dialog whose text does not fit the room its
    // widget gives it in this screen's fonts, told as words; nullopt when
    // every text fits.
    std::optional<std::string> FirstTextThatDoesNotFit(HWND dialog);

    class DialogWindow;

private:
    void Show(HWND hwnd);
    void Hide(HWND hwnd);
    // Raises a shown window and gives it the keyboard.
    void BringForward(HWND hwnd);
    // Shows FLTK's chooser of the given type for the request; every file chosen.
    std::vector<std::string> ShowChooser(const FileRequest& request, int type);

    std::map<HWND, DialogWindow*> m_windows;
    std::string m_lastChosenFolder;  // of the last file a chooser gave, in this run
};

// A file dialog's pattern list as FLTK's chooser reads it: the platform's
// "*.bmp;*.png" becomes "{*.bmp,*.png}", and "*.*" (every file) "*".
std::string FltkFilterPattern(const std::string& pattern);

}  // namespace platform::screen
