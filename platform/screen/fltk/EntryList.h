// The list box of a shown dialog. Its entries are paths: one wider than the
// list shows with the middle of its folder left out, and the entry under the
// mouse tells its whole path as a tooltip. The user's clicks and keys, the
// drag of its selection and files dropped from a file manager go to the
// model; the model's entries and selection are shown.
#pragma once

#include <FL/Fl_Browser.H>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/UriList.h"
#include "platform/win/Window.h"

namespace platform::screen::fltk {

class EntryList : public Fl_Browser {
public:
    // Extended selection is FLTK's multi browser, single its hold browser.
    EntryList(int x, int y, int w, int h, bool selectsMany);
    ~EntryList() override;
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    // The line the user chose: under the mouse for a click, else the one
    // the keyboard moved to. 0 for none.
    int LineChosen();

    // A list that changes entry by entry (a thousand files chosen at once)
    // is shown again once, when the program next waits for input, not once
    // per entry: each showing lays out every entry.
    void ShowEntriesSoon();

    // Shows the model's entries and selection now.
    void ShowEntries(const win::Window& control);

    int handle(int event) override;

    // Taller or shorter, it shows more or fewer rows: the model is told;
    // wider or narrower, its entries are shortened again to the new width.
    void resize(int x, int y, int w, int h) override;

private:
    // A press on a selected entry that then moves drags the selection; let
    // go, it moves before the entry under the mouse. A press that does not
    // move is a click on that entry.
    bool DragOfTheSelection(int event);

    // The entry that the dragged ones would go before, for the mouse at y:
    // the one under it; above the list, the first one in sight; below the
    // entries in sight, the one after them (the end when the list ends there).
    int DropBefore(int y);

    // Where the entries show: the box inside the frame.
    struct Rows {
        int left = 0, top = 0, width = 0, bottom = 0;
    };
    Rows RowsInSight();
    int LineHeight() { return size() > 0 ? full_height() / size() : 0; }  // every line has the one font

    bool Marking() const { return m_dragging || m_filesOver; }

    // Entries dragged, or files from a file manager, are over y now: the
    // mark moves there, and the list scrolls while they wait at its edge.
    void FollowDrag(int y);

    // Lines to scroll while something dragged waits above (-1) or below (1)
    // the entries in sight, so that a place out of sight can be reached; 0
    // elsewhere, or where the list cannot scroll further that way. Entries
    // dragged may go past the list; files from elsewhere are the list's only
    // while over it, so for them its first and last few pixels count.
    int ScrollStep();

    // How far the list scrolls: until its last line is at the bottom.
    int LowestPosition();

    static void ScrollWhileDragging(void* data);

    // While entries or files are dragged over it, a bar marks where they would go.
    void draw() override;

    // Hands the dropped items to the model at the entry under the drop, in
    // its unscrolled coordinates: entry i at i × kListItemHeight.
    static void DeliverDrop(void* data);

    // This computer's name, as a file manager may write it in a file's URI.
    static std::string HostName();

    // The list stays scrolled where it was, as the desktop's does when its
    // entries or selection change, unless that would leave the caret (the
    // entry last chosen) out of sight, or rows below the last entry empty
    // while entries above are hidden: then it scrolls just far enough.
    void KeepInView(int scrolledTo, int caretLine);

    // The model keeps the entry at the top and how many rows show: what
    // the list shows now, after a scroll of its own (its bar, the wheel, a
    // drag at its edge) too, is told to it.
    void TellTopLine();

    static void ShowPendingEntries(void* data);

    // Keys go to the model, which hands them to the dialog first (a
    // preview's Space, arrows and zoom keys, the editor's Delete and Ctrl
    // with an arrow), then to the list itself.
    bool RouteListKey();

    void TellPathUnderMouse();

    int m_tipLine = -1;
    int m_toldPosition = -1;  // the scroll position and entries the model was last told of
    int m_toldSize = -1;
    bool m_showPending = false;
    bool m_dropping = false;  // a drop was released here; its paste comes next
    int m_dragFrom = 0;       // the selected line pressed on, while the button is down
    int m_pressY = 0;
    int m_dragY = 0;  // where the mouse is, while entries or files are dragged
    bool m_dragging = false;
    bool m_filesOver = false;  // files from a file manager are dragged over the list
    int m_dropAt = 0;
    std::optional<win::UriListItems> m_pendingDrop;     // dropped, not yet handed to the model
    static constexpr double kDragScrollSeconds = 0.05;  // a line scrolled each time
    static constexpr int kFilesScrollEdge = 6;          // pixels
};

}  // namespace platform::screen::fltk
