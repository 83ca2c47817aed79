#include "platform/screen/fltk/EntryList.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/screen/fltk/Widget.h"
#include "platform/win/Input.h"
#include "platform/win/TextLayout.h"
#include "platform/win/UriList.h"

namespace platform::screen::fltk {

using win::FindWindow;
using win::Window;

EntryList::EntryList(int x, int y, int w, int h, bool selectsMany) : Fl_Browser(x, y, w, h) {
    type(selectsMany ? FL_MULTI_BROWSER : FL_HOLD_BROWSER);
}

EntryList::~EntryList() {
    Fl::remove_timeout(ShowPendingEntries, this);
    Fl::remove_timeout(ScrollWhileDragging, this);
    Fl::remove_timeout(DeliverDrop, this);
}

int EntryList::LineChosen() {
    if (Fl::event() == FL_PUSH || Fl::event() == FL_RELEASE || Fl::event() == FL_DRAG) {
        void* item = find_item(Fl::event_y());
        return item ? lineno(item) : 0;
    }
    return value();
}

void EntryList::ShowEntriesSoon() {
    if (m_showPending) return;
    m_showPending = true;
    Fl::add_timeout(0.0, ShowPendingEntries, this);
}

void EntryList::ShowEntries(const Window& control) {
    const int scrolledTo = position();
    clear();
    fl_font(textfont(), textsize());
    const int barWidth = scrollbar_size() ? scrollbar_size() : Fl::scrollbar_size();
    // What a line leaves for its text: the box (a browser without one
    // is drawn in FLTK's sunken box), the scroll bar, and a few pixels
    // FLTK keeps at each end. Any wider, and a horizontal scroll bar
    // comes up over the last line.
    const int room = w() - Fl::box_dw(box() ? box() : FL_DOWN_BOX) - barWidth - 6;
    auto measure = [](std::string_view text) { return int(fl_width(text.data(), int(text.size()))); };
    for (const std::string& entry : control.listEntries) add(win::ElidePath(entry, room, measure).c_str());
    const int caret = control.listSelection + 1;  // 0: none
    if (type() == FL_MULTI_BROWSER) {
        for (std::size_t i = 0; i < control.listSelected.size(); ++i)
            if (control.listSelected[i]) select(int(i) + 1);
        // FLTK draws its focus box on the line last selected: the caret's.
        if (caret >= 1 && caret <= size()) select(caret, selected(caret));
    } else {
        value(caret >= 1 && caret <= size() ? caret : 0);
    }
    KeepInView(scrolledTo, caret);
    TellTopLine();
    m_tipLine = -1;
}

int EntryList::handle(int event) {
    if (event == FL_KEYBOARD && RouteListKey()) return 1;
    if (type() == FL_MULTI_BROWSER && DragOfTheSelection(event)) return 1;
    // Files dragged from a file manager: FLTK speaks XDND, and the
    // release brings the text/uri-list as a paste.
    switch (event) {
        case FL_DND_ENTER:
        case FL_DND_DRAG:
            m_filesOver = true;
            FollowDrag(Fl::event_y());
            return 1;
        case FL_DND_LEAVE:
            m_filesOver = false;
            redraw();
            return 1;
        case FL_DND_RELEASE:
            m_filesOver = false;
            redraw();
            m_dropAt = Fl::event_y();
            m_dropping = true;
            return 1;
        case FL_PASTE: {
            if (!m_dropping) break;
            m_dropping = false;
            // FLTK tells the source the drop is done once this returns: the
            // items go to the model after that, so that a box they bring up
            // does not keep the source waiting.
            win::UriListItems items =
                win::ItemsOfUriList(std::string_view(Fl::event_text(), std::size_t(Fl::event_length())), HostName());
            if (!m_pendingDrop) {
                m_pendingDrop.emplace();
                Fl::add_timeout(0.0, DeliverDrop, this);
            }
            m_pendingDrop->paths.insert(m_pendingDrop->paths.end(), items.paths.begin(), items.paths.end());
            m_pendingDrop->refused.insert(m_pendingDrop->refused.end(), items.refused.begin(), items.refused.end());
            return 1;
        }
        default: break;
    }
    const int used = Fl_Browser::handle(event);
    TellTopLine();  // the bar, the wheel or a key may have scrolled it
    switch (event) {
        case FL_ENTER:
        case FL_MOVE: TellPathUnderMouse(); return 1;  // FL_MOVE comes only to a widget that took FL_ENTER
        case FL_LEAVE: m_tipLine = -1; break;
        default: break;
    }
    return used;
}

bool EntryList::DragOfTheSelection(int event) {
    switch (event) {
        case FL_PUSH: {
            m_dragFrom = 0;
            m_dragging = false;
            if (Fl::event_button() != FL_LEFT_MOUSE || Fl::event_state(FL_SHIFT | FL_CTRL)) return false;
            const Window* model = FindWindow(HandleOf(this));
            void* item = find_item(Fl::event_y());
            const int line = item ? lineno(item) : 0;
            if (!model || line < 1 || line > int(model->listSelected.size()) ||
                !model->listSelected[std::size_t(line - 1)])
                return false;
            m_dragFrom = line;
            m_pressY = Fl::event_y();
            return true;
        }
        case FL_DRAG:
            if (!m_dragFrom) return false;
            if (std::abs(Fl::event_y() - m_pressY) > 3) m_dragging = true;
            if (m_dragging) FollowDrag(Fl::event_y());
            return true;
        case FL_RELEASE: {
            if (!m_dragFrom) return false;
            const int from = std::exchange(m_dragFrom, 0);
            if (!m_dragging) {
                win::input::SelectListEntry(HandleOf(this), from - 1);
                return true;
            }
            m_dragging = false;
            Fl::remove_timeout(ScrollWhileDragging, this);
            redraw();
            win::input::DragListSelection(HandleOf(this), DropBefore(Fl::event_y()));
            return true;
        }
        default: return false;
    }
}

int EntryList::DropBefore(int y) {
    const Rows rows = RowsInSight();
    if (size() == 0) return 0;
    if (y < rows.top) return topline() - 1;
    void* item = find_item(std::min(y, rows.bottom - 1));
    if (!item) return size();
    const int line = lineno(item);
    return y >= rows.bottom ? line : line - 1;
}

EntryList::Rows EntryList::RowsInSight() {
    int x = 0, y = 0, w = 0, h = 0;
    bbox(x, y, w, h);
    return Rows{x, y, w, y + h};
}

void EntryList::FollowDrag(int y) {
    m_dragY = y;
    if (ScrollStep() != 0 && !Fl::has_timeout(ScrollWhileDragging, this))
        Fl::add_timeout(kDragScrollSeconds, ScrollWhileDragging, this);
    redraw();
}

int EntryList::ScrollStep() {
    const Rows rows = RowsInSight();
    const int edge = m_filesOver ? kFilesScrollEdge : 0;
    if (m_dragY < rows.top + edge) return position() > 0 ? -1 : 0;
    if (m_dragY >= rows.bottom - edge) return position() < LowestPosition() ? 1 : 0;
    return 0;
}

int EntryList::LowestPosition() {
    const Rows rows = RowsInSight();
    return std::max(0, full_height() - (rows.bottom - rows.top));
}

void EntryList::ScrollWhileDragging(void* data) {
    auto* list = static_cast<EntryList*>(data);
    const int step = list->Marking() ? list->ScrollStep() : 0;
    if (step == 0) return;
    list->position(std::clamp(list->position() + step * list->LineHeight(), 0, list->LowestPosition()));
    list->TellTopLine();
    list->redraw();
    Fl::repeat_timeout(kDragScrollSeconds, ScrollWhileDragging, data);
}

void EntryList::draw() {
    Fl_Browser::draw();
    if (!Marking() || size() == 0) return;
    const Rows rows = RowsInSight();
    const int y = rows.top - position() + DropBefore(m_dragY) * LineHeight();
    fl_push_clip(rows.left, rows.top, rows.width, rows.bottom - rows.top);
    fl_color(FL_FOREGROUND_COLOR);
    fl_rectf(rows.left, std::clamp(y - 1, rows.top, rows.bottom - 2), rows.width, 2);
    fl_pop_clip();
}

void EntryList::DeliverDrop(void* data) {
    auto* list = static_cast<EntryList*>(data);
    const win::UriListItems items = std::move(*list->m_pendingDrop);
    list->m_pendingDrop.reset();
    const int entry = list->DropBefore(list->m_dropAt);
    win::input::DropFiles(HandleOf(list), items.paths, POINT{2, entry * win::kListItemHeight + 1}, items.refused);
}

std::string EntryList::HostName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

void EntryList::KeepInView(int scrolledTo, int caretLine) {
    // Fewer entries than before leave the list no lower than its last line
    // at the bottom: scrolled further, it would show nothing.
    if (caretLine < 1 || caretLine > size()) {
        position(std::clamp(scrolledTo, 0, LowestPosition()));
        return;
    }
    bottomline(caretLine);
    const int lowest = position();
    topline(caretLine);
    const int highest = std::max(lowest, position());
    position(std::clamp(scrolledTo, lowest, highest));
}

void EntryList::resize(int x, int y, int w, int h) {
    // The entries were shortened to the width they had.
    if (w != this->w()) ShowEntriesSoon();
    Fl_Browser::resize(x, y, w, h);
    m_toldPosition = -1;
    TellTopLine();
}

void EntryList::TellTopLine() {
    const int lineHeight = LineHeight();
    if (lineHeight <= 0 || (position() == m_toldPosition && size() == m_toldSize)) return;
    m_toldPosition = position();
    m_toldSize = size();
    const Rows rows = RowsInSight();
    // Whole lines: a line cut at the top is not the one in sight.
    win::input::ListShown(HandleOf(this), (position() + lineHeight - 1) / lineHeight,
                          (rows.bottom - rows.top) / lineHeight);
}

void EntryList::ShowPendingEntries(void* data) {
    auto* list = static_cast<EntryList*>(data);
    list->m_showPending = false;
    if (const Window* model = FindWindow(HandleOf(list))) list->ShowEntries(*model);
}

bool EntryList::RouteListKey() {
    const bool ctrl = Fl::event_state(FL_CTRL) != 0;
    UINT key = 0;
    switch (Fl::event_key()) {
        case ' ': key = VK_SPACE; break;
        case FL_Menu: key = VK_APPS; break;
        case FL_Left: key = VK_LEFT; break;
        case FL_Right: key = VK_RIGHT; break;
        case FL_Delete: key = VK_DELETE; break;
        case FL_KP + '+': key = VK_ADD; break;
        case FL_KP + '-': key = VK_SUBTRACT; break;
        // The model's list moves its selection with these, as the
        // desktop's does (FLTK's list of many selections would move its
        // focus box only); with Ctrl the arrows are the dialog's.
        case FL_Up: key = VK_UP; break;
        case FL_Down: key = VK_DOWN; break;
        case FL_Home: key = VK_HOME; break;
        case FL_End: key = VK_END; break;
        case FL_Page_Up: key = VK_PRIOR; break;
        case FL_Page_Down: key = VK_NEXT; break;
        // Ctrl+A selects every entry; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y undo and redo.
        case 'a': key = 'A'; break;
        case 'y': key = 'Y'; break;
        case 'z': key = 'Z'; break;
        default:
            if (Fl::event_text()[0] == '+') key = VK_OEM_PLUS;
            if (Fl::event_text()[0] == '-') key = VK_OEM_MINUS;
            break;
    }
    if (!key || Fl::event_state(FL_ALT)) return false;
    // The letters are the list's with Ctrl only; with Ctrl, so are the arrows up and down alone.
    const bool letter = key == 'A' || key == 'Y' || key == 'Z';
    if (letter ? !ctrl : ctrl && key != VK_UP && key != VK_DOWN) return false;
    const Window* top = win::TopLevelOf(HandleOf(this));
    if (!top) return false;
    win::input::FocusControl(HandleOf(this));
    win::input::Key(top->handle, key, {Fl::event_state(FL_SHIFT) != 0, false, ctrl});
    return true;
}

void EntryList::TellPathUnderMouse() {
    void* item = find_item(Fl::event_y());
    const int line = item ? lineno(item) : 0;
    if (line == m_tipLine) return;
    m_tipLine = line;
    const Window* model = FindWindow(HandleOf(this));
    const bool onEntry = model && line > 0 && line <= int(model->listEntries.size());
    ShowTooltip(*this, onEntry ? model->listEntries[std::size_t(line - 1)].c_str() : nullptr);
}

}  // namespace platform::screen::fltk
