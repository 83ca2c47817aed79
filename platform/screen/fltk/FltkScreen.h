// A screen of real windows, over FLTK: the backend's seam, which shows and
// hides the model's top-level windows, passes on the model's changes and
// waits for input. Each shown window is a DialogWindow (DialogWindow.h) with
// a widget for each control, the list box an EntryList (EntryList.h); the
// menus are in PopupMenus.cpp, the file chooser in FileChooser.cpp, and the
// display connection in Display.cpp. The model stays the one source of
// truth: widgets report what the user did, and show what the model holds.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/Screen.h"

struct Fl_Menu_Item;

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
    void WakeFromSignal() override;
    std::uint64_t NowMs() override;
    void OpenSystemMenu(HWND hwnd) override;
    UINT TrackPopupMenu(HMENU menu, HWND owner, POINT at) override;
    void ModalLoopStarted(HWND hwnd) override;
    std::vector<RECT> Monitors() override;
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
    // Shows a shown window maximised, or not, as its model is.
    void ShowMaximized(HWND hwnd);
    // Raises a shown window and gives it the keyboard.
    void BringForward(HWND hwnd);
    // Shows a popup menu of a window at a point of it until the user
    // chooses (the item) or dismisses it (nullptr).
    const Fl_Menu_Item* PopUp(HWND owner, const std::vector<Fl_Menu_Item>& items, int x, int y);
    // Shows a chooser for the request (where several files may be chosen,
    // or one), again in each folder chosen; every file chosen.
    std::vector<std::string> ShowChooser(const FileRequest& request, bool several);
    std::vector<std::string> ShowChooserOnce(const FileRequest& request, bool several);

    std::map<HWND, DialogWindow*> m_windows;
    // A byte written to the second ends the wait FLTK is in: the one wake-up
    // a signal handler may give (Fl::awake takes a lock).
    int m_signalRead = -1;
    std::atomic<int> m_signalWrite{-1};
    std::string m_lastChosenFolder;  // of the last file a chooser gave, in this run
};

}  // namespace platform::screen
