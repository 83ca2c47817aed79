#include "platform/screen/fltk/FltkScreen.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/screen/fltk/X11Stacking.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/TextLayout.h"
#include "platform/win/UriList.h"
#include "platform/win/Window.h"

namespace platform::screen {
namespace {

using win::FindWindow;
using win::Window;

// 8-point MS Sans Serif is about 11 pixels high: FLTK's text must fit the
// same rectangles, laid out at that font's base units (6 × 13). Helvetica's
// widths (URW's Nimbus Sans) come nearest it; DejaVu Sans, fontconfig's
// usual sans, runs past "Select" and the labels.
constexpr const char* kDialogFace = " Nimbus Sans";  // FLTK's leading ' ': the regular style
constexpr Fl_Fontsize kFontSize = 11;
// Labels sit in rectangles cut to the narrower dialog font.
constexpr Fl_Fontsize kLabelFontSize = 10;

HWND HandleOf(const Fl_Widget* widget) { return static_cast<HWND>(widget->user_data()); }

// RGB bytes of a surface, as fl_draw_image and Fl_RGB_Image want them.
std::vector<unsigned char> BytesOf(const gdi::Surface& surface, bool withAlpha) {
    const int depth = withAlpha ? 4 : 3;
    std::vector<unsigned char> bytes(std::size_t(surface.Width()) * std::size_t(surface.Height()) * std::size_t(depth));
    std::size_t at = 0;
    for (const gdi::Pixel p : surface.Pixels()) {
        bytes[at++] = gdi::Red(p);
        bytes[at++] = gdi::Green(p);
        bytes[at++] = gdi::Blue(p);
        if (withAlpha) bytes[at++] = gdi::Alpha(p);
    }
    return bytes;
}

// A rectangle of one colour, for a surface or a part of it that holds no
// pixels: no image to convert and send to the server.
void DrawSolid(gdi::Pixel colour, int x, int y, int width, int height) {
    fl_color(gdi::Red(colour), gdi::Green(colour), gdi::Blue(colour));
    fl_rectf(x, y, width, height);
}

void DrawSurface(const gdi::Surface& surface, int x, int y) {
    if (surface.Width() == 0 || surface.Height() == 0) return;
    if (const auto colour = surface.Solid()) return DrawSolid(*colour, x, y, surface.Width(), surface.Height());
    const std::vector<unsigned char> bytes = BytesOf(surface, false);
    fl_draw_image(bytes.data(), x, y, surface.Width(), surface.Height(), 3);
}

// Only the part of a control's surface that the program drew into, so the
// control shows around it; the rest of the surface was never painted.
void DrawDrawnArea(const Window& control) {
    const gdi::Surface& surface = *control.surface;
    const int left = std::max(int(control.drawnArea.left), 0), top = std::max(int(control.drawnArea.top), 0);
    const int right = std::min(int(control.drawnArea.right), surface.Width());
    const int bottom = std::min(int(control.drawnArea.bottom), surface.Height());
    if (left >= right || top >= bottom) return;
    if (const auto colour = surface.Solid())
        return DrawSolid(*colour, control.rect.left + left, control.rect.top + top, right - left, bottom - top);
    std::vector<unsigned char> bytes(std::size_t(right - left) * std::size_t(bottom - top) * 3);
    unsigned char* out = bytes.data();
    for (int y = top; y < bottom; ++y)
        for (const gdi::Pixel p : surface.Row(y).subspan(std::size_t(left), std::size_t(right - left))) {
            *out++ = gdi::Red(p);
            *out++ = gdi::Green(p);
            *out++ = gdi::Blue(p);
        }
    fl_draw_image(bytes.data(), control.rect.left + left, control.rect.top + top, right - left, bottom - top, 3);
}

// An image that owns its pixels.
class OwnedImage {
public:
    explicit OwnedImage(const gdi::Surface& surface)
        : m_bytes(BytesOf(surface, true)), m_image(m_bytes.data(), surface.Width(), surface.Height(), 4) {}
    Fl_RGB_Image* Get() { return &m_image; }

private:
    std::vector<unsigned char> m_bytes;
    Fl_RGB_Image m_image;
};

// Static text, drawn from the very edge of its rectangle as the desktop
// draws it (FLTK keeps a left-aligned label 3 pixels in from each side).
class StaticText : public Fl_Box {
public:
    StaticText(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override {
        draw_box();
        draw_label(x(), y(), w(), h());
    }
};

// A group box: the frame line with the caption on it, as the desktop draws it.
class GroupFrame : public Fl_Widget {
public:
    GroupFrame(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
    void draw() override {
        fl_font(labelfont(), kFontSize);
        const int lineY = y() + kFontSize / 2;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), FL_BACKGROUND_COLOR);
        if (!label() || !*label()) return;
        int textWidth = 0, textHeight = 0;
        fl_measure(label(), textWidth, textHeight, 0);
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x() + 6, y(), textWidth + 4, kFontSize + 2);
        fl_color(active_r() ? FL_FOREGROUND_COLOR : fl_inactive(FL_FOREGROUND_COLOR));
        fl_draw(label(), x() + 8, y() + kFontSize - 1);
    }
};

// A list box of the model. Its entries are paths: one wider than the list
// shows with the middle of its folder left out, and the entry under the
// mouse tells its whole path as a tooltip.
class EntryList : public Fl_Browser {
public:
    // Extended selection is FLTK's multi browser, single its hold browser.
    EntryList(int x, int y, int w, int h, bool selectsMany) : Fl_Browser(x, y, w, h) {
        type(selectsMany ? FL_MULTI_BROWSER : FL_HOLD_BROWSER);
    }
    ~EntryList() override {
        Fl::remove_timeout(ShowPendingEntries, this);
        Fl::remove_timeout(ScrollWhileDragging, this);
    }
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    // The line the user chose: under the mouse for a click, else the one
    // the keyboard moved to. 0 for none.
    int LineChosen() {
        if (Fl::event() == FL_PUSH || Fl::event() == FL_RELEASE || Fl::event() == FL_DRAG) {
            void* item = find_item(Fl::event_y());
            return item ? lineno(item) : 0;
        }
        return value();
    }

    // A list that changes entry by entry (a thousand files chosen at once)
    // is shown again once, when the program next waits for input, not once
    // per entry: each showing lays out every entry.
    void ShowEntriesSoon() {
        if (m_showPending) return;
        m_showPending = true;
        Fl::add_timeout(0.0, ShowPendingEntries, this);
    }

    void ShowEntries(const Window& control) {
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
        m_tipLine = -1;
    }

    int handle(int event) override {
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
            case FL_PASTE:
                if (!m_dropping) break;
                m_dropping = false;
                DropPaths(win::PathsOfUriList(std::string_view(Fl::event_text(), std::size_t(Fl::event_length()))));
                return 1;
            default: break;
        }
        const int used = Fl_Browser::handle(event);
        switch (event) {
            case FL_ENTER:
            case FL_MOVE:
                TellPathUnderMouse();
                return 1;  // FL_MOVE comes only to a widget that took FL_ENTER
            case FL_LEAVE: m_tipLine = -1; break;
            default: break;
        }
        return used;
    }

private:
    // A press on a selected entry that then moves drags the selection; let
    // go, it moves before the entry under the mouse. A press that does not
    // move is a click on that entry.
    bool DragOfTheSelection(int event) {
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

    // The entry that the dragged ones would go before, for the mouse at y:
    // the one under it; above the list, the first one in sight; below the
    // entries in sight, the one after them (the end when the list ends there).
    int DropBefore(int y) {
        const Rows rows = RowsInSight();
        if (size() == 0) return 0;
        if (y < rows.top) return topline() - 1;
        void* item = find_item(std::min(y, rows.bottom - 1));
        if (!item) return size();
        const int line = lineno(item);
        return y >= rows.bottom ? line : line - 1;
    }

    // Where the entries show: the box inside the frame.
    struct Rows {
        int left = 0, top = 0, width = 0, bottom = 0;
    };
    Rows RowsInSight() {
        int x = 0, y = 0, w = 0, h = 0;
        bbox(x, y, w, h);
        return Rows{x, y, w, y + h};
    }
    int LineHeight() { return size() > 0 ? full_height() / size() : 0; }  // every line has the one font

    bool Marking() const { return m_dragging || m_filesOver; }

    // Entries dragged, or files from a file manager, are over y now: the
    // mark moves there, and the list scrolls while they wait at its edge.
    void FollowDrag(int y) {
        m_dragY = y;
        if (ScrollStep() != 0 && !Fl::has_timeout(ScrollWhileDragging, this))
            Fl::add_timeout(kDragScrollSeconds, ScrollWhileDragging, this);
        redraw();
    }

    // Lines to scroll while something dragged waits above (-1) or below (1)
    // the entries in sight, so that a place out of sight can be reached; 0
    // elsewhere, or where the list cannot scroll further that way. Entries
    // dragged may go past the list; files from elsewhere are the list's only
    // while over it, so for them its first and last few pixels count.
    int ScrollStep() {
        const Rows rows = RowsInSight();
        const int edge = m_filesOver ? kFilesScrollEdge : 0;
        if (m_dragY < rows.top + edge) return position() > 0 ? -1 : 0;
        if (m_dragY >= rows.bottom - edge) return position() < LowestPosition() ? 1 : 0;
        return 0;
    }

    // How far the list scrolls: until its last line is at the bottom.
    int LowestPosition() {
        const Rows rows = RowsInSight();
        return std::max(0, full_height() - (rows.bottom - rows.top));
    }

    static void ScrollWhileDragging(void* data) {
        auto* list = static_cast<EntryList*>(data);
        const int step = list->Marking() ? list->ScrollStep() : 0;
        if (step == 0) return;
        list->position(std::clamp(list->position() + step * list->LineHeight(), 0, list->LowestPosition()));
        list->redraw();
        Fl::repeat_timeout(kDragScrollSeconds, ScrollWhileDragging, data);
    }

    // While entries or files are dragged over it, a bar marks where they would go.
    void draw() override {
        Fl_Browser::draw();
        if (!Marking() || size() == 0) return;
        const Rows rows = RowsInSight();
        const int y = rows.top - position() + DropBefore(m_dragY) * LineHeight();
        fl_push_clip(rows.left, rows.top, rows.width, rows.bottom - rows.top);
        fl_color(FL_FOREGROUND_COLOR);
        fl_rectf(rows.left, std::clamp(y - 1, rows.top, rows.bottom - 2), rows.width, 2);
        fl_pop_clip();
    }

    // Hands the dropped files to the model at the entry under the drop, in
    // its unscrolled coordinates: entry i at i × kListItemHeight.
    void DropPaths(const std::vector<std::string>& paths) {
        const int entry = DropBefore(m_dropAt);
        win::input::DropFiles(HandleOf(this), paths, POINT{2, entry * win::kListItemHeight + 1});
    }

    // The list stays scrolled where it was, as the desktop's does when its
    // entries or selection change, unless that would leave the caret (the
    // entry last chosen) out of sight: then it scrolls just far enough.
    void KeepInView(int scrolledTo, int caretLine) {
        if (caretLine < 1 || caretLine > size()) {
            position(scrolledTo);
            return;
        }
        bottomline(caretLine);
        const int lowest = position();
        topline(caretLine);
        const int highest = std::max(lowest, position());
        position(std::clamp(scrolledTo, lowest, highest));
    }

    static void ShowPendingEntries(void* data) {
        auto* list = static_cast<EntryList*>(data);
        list->m_showPending = false;
        if (const Window* model = FindWindow(HandleOf(list))) list->ShowEntries(*model);
    }

    // Keys go to the model, which hands them to the dialog first (a
    // preview's Space, arrows and zoom keys, the editor's Delete and Ctrl
    // with an arrow), then to the list itself.
    bool RouteListKey() {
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
            default:
                if (Fl::event_text()[0] == '+') key = VK_OEM_PLUS;
                if (Fl::event_text()[0] == '-') key = VK_OEM_MINUS;
                break;
        }
        if (!key || Fl::event_state(FL_ALT) || (ctrl && key != VK_UP && key != VK_DOWN)) return false;
        const Window* top = win::TopLevelOf(HandleOf(this));
        if (!top) return false;
        win::input::FocusControl(HandleOf(this));
        win::input::Key(top->handle, key, {Fl::event_state(FL_SHIFT) != 0, false, ctrl});
        return true;
    }

    void TellPathUnderMouse() {
        void* item = find_item(Fl::event_y());
        const int line = item ? lineno(item) : 0;
        if (line == m_tipLine) return;
        m_tipLine = line;
        const Window* model = FindWindow(HandleOf(this));
        const bool onEntry = model && line > 0 && line <= int(model->listEntries.size());
        copy_tooltip(onEntry ? model->listEntries[std::size_t(line - 1)].c_str() : nullptr);
        Fl_Tooltip::enter(this);
    }

    int m_tipLine = -1;
    bool m_showPending = false;
    bool m_dropping = false;  // a drop was released here; its paste comes next
    int m_dragFrom = 0;       // the selected line pressed on, while the button is down
    int m_pressY = 0;
    int m_dragY = 0;  // where the mouse is, while entries or files are dragged
    bool m_dragging = false;
    bool m_filesOver = false;  // files from a file manager are dragged over the list
    int m_dropAt = 0;
    static constexpr double kDragScrollSeconds = 0.05;  // a line scrolled each time
    static constexpr int kFilesScrollEdge = 6;          // pixels
};

}  // namespace

// One shown top-level window.
class FltkScreen::DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(FltkScreen& screen, Window& model)
        : Fl_Double_Window(model.rect.left, model.rect.top, std::max(model.Width(), 1), std::max(model.Height(), 1)),
          m_screen(screen),
          m_hwnd(model.handle) {
        user_data(m_hwnd);
        copy_label(model.text.c_str());
        callback([](Fl_Widget* window, void*) { win::input::Close(HandleOf(window)); });
        begin();
        for (HWND child : model.children) AddControl(*FindWindow(child));
        end();
        UpdateIcon();
    }

    Fl_Widget* WidgetOf(HWND control) const {
        for (int index = 0; index < children(); ++index)
            if (HandleOf(child(index)) == control) return child(index);
        return nullptr;
    }

    void UpdateControl(HWND control, Change change) {
        Fl_Widget* widget = WidgetOf(control);
        const Window* model = FindWindow(control);
        if (!widget || !model) return;
        switch (change) {
            case Change::Text:
                if (auto* input = dynamic_cast<Fl_Input*>(widget)) {
                    if (model->text != input->value()) input->value(model->text.c_str());
                } else {
                    SetLabel(*widget, *model);
                }
                break;
            case Change::Enabled: model->enabled ? widget->activate() : widget->deactivate(); break;
            case Change::Visible: model->visible ? widget->show() : widget->hide(); break;
            case Change::Geometry: widget->resize(model->rect.left, model->rect.top, model->Width(), model->Height()); break;
            case Change::Focus: widget->take_focus(); break;
            case Change::List:
                if (auto* list = dynamic_cast<EntryList*>(widget)) list->ShowEntriesSoon();
                break;
            case Change::Surface:
                // Only what was drawn is drawn again: a stage stepped ten times a
                // second must not redraw every control and label of the window.
                damage(FL_DAMAGE_ALL, model->rect.left + model->drawnArea.left, model->rect.top + model->drawnArea.top,
                       model->drawnArea.right - model->drawnArea.left, model->drawnArea.bottom - model->drawnArea.top);
                return;
            case Change::Icon:
            case Change::Minimized: break;
        }
        redraw();
    }

    void UpdateIcon() {
        const Window* model = FindWindow(m_hwnd);
        const gdi::Icon* icon = model ? gdi::FindIcon(model->bigIcon ? model->bigIcon : model->smallIcon) : nullptr;
        if (!icon) return;
        OwnedImage big(icon->big);
        if (icon->small.Width() > 0) {
            OwnedImage small(icon->small);
            const Fl_RGB_Image* both[2] = {big.Get(), small.Get()};
            // FLTK keeps copies of the images it is given.
            icons(both, 2);
        } else {
            const Fl_RGB_Image* one[1] = {big.Get()};
            icons(one, 1);
        }
    }

    int handle(int event) override {
        // Under a modal window, what the user aims here goes to that window,
        // which comes forward: this one neither takes the focus nor rises.
        if (const HWND modal = win::ModalWindowAbove(m_hwnd)) {
            switch (event) {
                case FL_KEYBOARD:
                case FL_SHORTCUT:
                    m_screen.BringForward(modal);
                    RouteKey(modal);
                    return 1;
                case FL_PUSH:
                    m_screen.BringForward(modal);
                    return 1;
                default: break;
            }
        }
        switch (event) {
            case FL_KEYBOARD:
                if (RouteKey(m_hwnd)) return 1;
                break;
            // With no widget focused, FLTK offers keys to the window as
            // shortcuts; one this window does not use is still its own, not
            // to be offered to the other windows.
            case FL_SHORTCUT:
                if (!RouteKey(m_hwnd)) Fl_Double_Window::handle(event);
                return 1;
            case FL_KEYUP:
                if (const UINT arrow = ArrowKey(Fl::event_key())) {
                    win::input::KeyUp(m_hwnd, arrow);
                    return 1;
                }
                break;
            case FL_PUSH:
                if (Fl::event_button() == FL_RIGHT_MOUSE) {
                    // A frame or a list has a menu of its dialog's; the
                    // background has the system menu.
                    if (const Fl_Widget* owner = ControlWithContextMenu()) {
                        win::input::ContextMenu(HandleOf(owner), POINT{Fl::event_x_root(), Fl::event_y_root()});
                        return 1;
                    }
                    if (!ControlUnderMouse()) {
                        win::input::ContextClick(m_hwnd);
                        return 1;
                    }
                }
                break;
            case FL_HIDE:
                if (!m_closing) win::input::SetMinimized(m_hwnd, true);
                break;
            case FL_SHOW: win::input::SetMinimized(m_hwnd, false); break;
            default: break;
        }
        return Fl_Double_Window::handle(event);
    }

    void draw() override {
        // Focus shown whatever FLTK's preferences say; set at the first
        // drawing, as setting it reads (and writes back) FLTK's preference
        // files, which the first window need not wait for.
        [[maybe_unused]] static const bool focusShown = (Fl::visible_focus(1), true);
        const Window* model = FindWindow(m_hwnd);
        if (!model) return;
        if (model->surface) {
            // A widget that redraws only what changed in it (an edit drawing
            // its caret) finds the rest of itself in the back buffer: the
            // surface below goes over it only when the whole window is drawn.
            if (damage() & ~FL_DAMAGE_CHILD) DrawSurface(*model->surface, 0, 0);
            draw_children();
        } else {
            Fl_Double_Window::draw();
        }
        // What the program drew into a control lies over the control.
        for (HWND child : model->children) {
            const Window* control = FindWindow(child);
            if (control && control->visible && control->drawn && control->surface) DrawDrawnArea(*control);
        }
    }

    void Close() {
        m_closing = true;
        hide();
    }

    // The first control whose text is wider (or, wrapped, taller) than the
    // room its widget draws it in, as "text" needs ... pixels.
    std::optional<std::string> FirstTextThatDoesNotFit() const {
        for (int index = 0; index < children(); ++index) {
            const Fl_Widget& widget = *child(index);
            const Window* control = FindWindow(HandleOf(&widget));
            if (!control || control->text.empty() || !widget.label()) continue;
            const bool button = dynamic_cast<const Fl_Button*>(&widget) != nullptr;
            std::string text;
            for (std::size_t at = 0; at < control->text.size(); ++at) {
                // A button's '&' marks its mnemonic and takes no room.
                if (button && control->text[at] == '&' && ++at == control->text.size()) break;
                text += control->text[at];
            }
            // As the widgets lay a label out: within the box's edges; a group
            // box's caption on its frame line from 8 pixels in.
            const bool group = dynamic_cast<const GroupFrame*>(&widget) != nullptr;
            const int room = group ? widget.w() - 16 : widget.w() - Fl::box_dw(widget.box());
            const bool wraps = (widget.align() & FL_ALIGN_WRAP) != 0;
            fl_font(widget.labelfont(), group ? kFontSize : widget.labelsize());
            int width = wraps ? room : 0, height = 0;
            fl_measure(text.c_str(), width, height, 0);
            const int tallest = widget.h() - Fl::box_dh(widget.box());
            if (width > room || (wraps && height > tallest))
                return "\"" + control->text + "\" needs " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels, has " + std::to_string(room) + " x " + std::to_string(tallest);
        }
        return std::nullopt;
    }

private:
    void AddControl(const Window& control) {
        const int x = control.rect.left, y = control.rect.top, w = control.Width(), h = control.Height();
        Fl_Widget* widget = nullptr;
        switch (control.windowClass) {
            case win::WindowClass::Button:
                if (control.IsGroupBox()) {
                    widget = new GroupFrame(x, y, w, h);
                } else {
                    auto* button = new Fl_Button(x, y, w, h);
                    button->callback([](Fl_Widget* b, void*) { win::input::Click(HandleOf(b)); });
                    if ((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) button->box(FL_BORDER_BOX);
                    widget = button;
                }
                break;
            case win::WindowClass::Edit: {
                auto* input = new Fl_Input(x, y, w, h);
                input->textsize(kFontSize);
                input->value(control.text.c_str());
                input->when(FL_WHEN_CHANGED);
                input->callback([](Fl_Widget* edit, void*) {
                    win::input::EditText(HandleOf(edit), static_cast<Fl_Input*>(edit)->value());
                });
                widget = input;
                break;
            }
            case win::WindowClass::ListBox: {
                auto* list = new EntryList(x, y, w, h, (control.style & LBS_EXTENDEDSEL) != 0);
                list->textsize(kFontSize);
                list->format_char(0);  // entries are file names, shown as they are, '@' and all
                list->callback([](Fl_Widget* l, void*) {
                    // The line clicked, with the keys held: the model selects as the desktop does.
                    const int line = static_cast<EntryList*>(l)->LineChosen();
                    const win::input::Modifiers held{Fl::event_state(FL_SHIFT) != 0, false,
                                                     Fl::event_state(FL_CTRL) != 0};
                    if (line > 0) win::input::SelectListEntry(HandleOf(l), line - 1, held);
                });
                widget = list;
                break;
            }
            case win::WindowClass::Static:
            case win::WindowClass::Dialog: {
                const bool showsIcon = (control.style & SS_TYPEMASK) == SS_ICON;
                Fl_Box* box = showsIcon ? new Fl_Box(x, y, w, h) : new StaticText(x, y, w, h);
                if (showsIcon) {
                    if (const gdi::Icon* icon = gdi::FindIcon(control.image)) {
                        m_images.push_back(std::make_unique<OwnedImage>(icon->big));
                        box->image(m_images.back()->Get());
                        box->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);
                    }
                } else {
                    // FLTK's sans face is wider than the dialog font: a one-line
                    // label may run past its rectangle rather than lose its end.
                    const bool oneLine = h < 2 * kFontSize || (control.style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP;
                    box->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT | (oneLine ? 0 : FL_ALIGN_WRAP | FL_ALIGN_CLIP));
                }
                box->labelsize(kLabelFontSize);
                widget = box;
                break;
            }
        }
        widget->user_data(control.handle);
        if (widget->labelsize() != kLabelFontSize) widget->labelsize(kFontSize);
        SetLabel(*widget, control);
        if (!control.enabled) widget->deactivate();
        if (!control.visible) widget->hide();
        if (control.windowClass == win::WindowClass::ListBox) FillList(*widget, control);
        // Only tab stops take the keyboard focus, as in a desktop dialog.
        widget->visible_focus((control.style & WS_TABSTOP) != 0);
    }

    // Buttons read '&' as a mnemonic, as on the desktop; boxes show it as
    // it is. '@' would start a symbol in any FLTK label.
    static void SetLabel(Fl_Widget& widget, const Window& control) {
        if (control.windowClass == win::WindowClass::Edit || control.windowClass == win::WindowClass::ListBox) return;
        if (control.windowClass == win::WindowClass::Static && (control.style & SS_TYPEMASK) == SS_ICON) return;
        std::string text;
        for (char c : control.text) text += c == '@' ? std::string("@@") : std::string(1, c);
        widget.copy_label(text.c_str());
    }

    static void FillList(Fl_Widget& widget, const Window& control) {
        if (auto* list = dynamic_cast<EntryList*>(&widget)) list->ShowEntries(control);
    }

    const Fl_Widget* ControlWithContextMenu() const {
        for (int index = 0; index < children(); ++index) {
            const Fl_Widget* c = child(index);
            if (c->visible() && Fl::event_inside(c) && (dynamic_cast<const GroupFrame*>(c) || dynamic_cast<const EntryList*>(c)))
                return c;
        }
        return nullptr;
    }

    bool ControlUnderMouse() const {
        for (int index = 0; index < children(); ++index) {
            Fl_Widget* c = child(index);
            if (c->visible() && Fl::event_inside(c) && !dynamic_cast<Fl_Box*>(c) && !dynamic_cast<GroupFrame*>(c))
                return true;
        }
        return false;
    }

    static UINT ArrowKey(int key) {
        switch (key) {
            case FL_Left: return VK_LEFT;
            case FL_Right: return VK_RIGHT;
            case FL_Up: return VK_UP;
            case FL_Down: return VK_DOWN;
            default: return 0;
        }
    }

    // Hands the key of the event to a top-level window of the model; false
    // for a key the dialog manager leaves to the widgets, and for an arrow
    // the dialog does not take, which FLTK then moves the focus with.
    bool RouteKey(HWND target) {
        UINT key = ArrowKey(Fl::event_key());
        win::input::Modifiers modifiers{Fl::event_state(FL_SHIFT) != 0, Fl::event_state(FL_ALT) != 0};
        switch (key ? 0 : Fl::event_key()) {
            case FL_Tab: key = VK_TAB; break;
            case FL_Enter:
            case FL_KP_Enter: key = VK_RETURN; break;
            case FL_Escape: key = VK_ESCAPE; break;
            case FL_Menu: key = VK_APPS; break;
            case ' ':
                if (modifiers.alt) key = VK_SPACE;
                break;
            default: break;
        }
        if (!key) return false;
        // The model's focus follows FLTK's, which the mouse may have moved.
        if (Fl_Widget* focus = Fl::focus(); target == m_hwnd && focus && focus->window() == this)
            win::input::FocusControl(HandleOf(focus));
        return win::input::Key(target, key, modifiers) || !ArrowKey(Fl::event_key());
    }

    FltkScreen& m_screen;
    HWND m_hwnd;
    bool m_closing = false;
    std::vector<std::unique_ptr<OwnedImage>> m_images;
};

FltkScreen::FltkScreen() {
    if (HasScreen()) throw std::logic_error("another screen backend is installed");
    FL_NORMAL_SIZE = kFontSize;
    Fl::set_font(FL_HELVETICA, kDialogFace);
    Fl::background(gdi::Red(gdi::kButtonFace), gdi::Green(gdi::kButtonFace), gdi::Blue(gdi::kButtonFace));
    // Lets Fl::awake from other threads end a wait.
    Fl::lock();
    InstallScreen(this);
}

FltkScreen::~FltkScreen() {
    for (auto& [hwnd, window] : m_windows) {
        window->Close();
        Fl::delete_widget(window);
    }
    InstallScreen(nullptr);
    Fl::unlock();
}

void FltkScreen::Show(HWND hwnd) {
    Window* model = FindWindow(hwnd);
    if (!model) return;
    if (auto it = m_windows.find(hwnd); it != m_windows.end()) {
        it->second->show();
        // Shown again under a modal window: that one stays in front.
        if (const HWND modal = win::ModalWindowAbove(hwnd)) BringForward(modal);
        return;
    }
    auto* window = new DialogWindow(*this, *model);
    // An owned window stays above its owner: FLTK makes a non-modal window
    // transient for the first window of its list.
    if (model->owner) {
        window->set_non_modal();
        if (auto owner = m_windows.find(model->owner); owner != m_windows.end() && owner->second->shown())
            Fl::first_window(owner->second);
    }
    m_windows.emplace(hwnd, window);
    window->show();
    // The map goes to the server now, not with whatever comes next: the
    // first focus has FLTK read and write back its preference files.
    FlushDisplay();
    if (Fl_Widget* focus = window->WidgetOf(model->focus)) focus->take_focus();
}

void FltkScreen::BringForward(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    const Window* model = FindWindow(hwnd);
    if (it == m_windows.end() || !model) return;
    DialogWindow* window = it->second;
    RaiseAndFocus(*window);
    // FLTK's keyboard focus too, which it keeps across windows: a window
    // whose only button takes no focus gets the keys itself.
    if (Fl_Widget* focus = window->WidgetOf(model->focus); focus && focus->visible_focus())
        focus->take_focus();
    else if (!Fl::focus() || Fl::focus()->window() != window)
        Fl::focus(window);
}

void FltkScreen::ModalLoopStarted(HWND hwnd) { BringForward(hwnd); }

std::optional<std::string> FltkScreen::FirstTextThatDoesNotFit(HWND dialog) {
    Window* model = FindWindow(dialog);
    if (!model) return std::nullopt;
    // Laid out, never shown.
    const DialogWindow window(*this, *model);
    return window.FirstTextThatDoesNotFit();
}

void FltkScreen::Hide(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end()) return;
    it->second->Close();
    // Deleted by FLTK once no callback of it runs any more.
    Fl::delete_widget(it->second);
    m_windows.erase(it);
}

void FltkScreen::WindowDestroyed(HWND hwnd) { Hide(hwnd); }

void FltkScreen::WindowChanged(HWND hwnd, Change change) {
    Window* model = FindWindow(hwnd);
    if (!model) return;
    if (model->IsTopLevel()) {
        auto it = m_windows.find(hwnd);
        switch (change) {
            case Change::Visible:
                model->visible ? Show(hwnd) : Hide(hwnd);
                return;
            default: break;
        }
        if (it == m_windows.end()) return;
        DialogWindow* window = it->second;
        switch (change) {
            case Change::Text: window->copy_label(model->text.c_str()); break;
            case Change::Icon: window->UpdateIcon(); break;
            case Change::Geometry: window->resize(model->rect.left, model->rect.top, model->Width(), model->Height()); break;
            case Change::Minimized: model->minimized ? window->iconize() : window->show(); break;
            case Change::Enabled:
                // Back from under a modal window: it gets the keyboard again.
                if (model->enabled) BringForward(hwnd);
                break;
            default: window->redraw(); break;
        }
        return;
    }
    const Window* top = win::TopLevelOf(hwnd);
    if (!top) return;
    if (auto it = m_windows.find(top->handle); it != m_windows.end()) it->second->UpdateControl(hwnd, change);
}

void FltkScreen::WaitForInput(std::optional<std::uint64_t> deadlineMs) {
    double seconds = 1e6;
    if (deadlineMs) {
        const std::uint64_t now = NowMs();
        seconds = *deadlineMs > now ? double(*deadlineMs - now) / 1000.0 : 0.0;
    }
    Fl::wait(seconds);
}

void FltkScreen::Wake() { Fl::awake(); }

std::uint64_t FltkScreen::NowMs() {
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

// A model menu as FLTK's item array: a submenu's items follow its title and
// end with an empty item.
void AddMenuItems(const win::Menu& menu, std::vector<Fl_Menu_Item>& items) {
    for (const win::MenuItem& item : menu.items) {
        if (item.flags & MF_SEPARATOR) {
            if (!items.empty()) items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        Fl_Menu_Item entry{};
        entry.text = item.text.c_str();
        if (item.flags & (MF_GRAYED | MF_DISABLED)) entry.flags |= FL_MENU_INACTIVE;
        if (item.flags & MF_CHECKED) entry.flags |= FL_MENU_RADIO | FL_MENU_VALUE;
        const win::Menu* submenu = item.submenu ? win::FindMenu(item.submenu) : nullptr;
        if (submenu) {
            entry.flags |= FL_SUBMENU;
            items.push_back(entry);
            AddMenuItems(*submenu, items);
            items.push_back(Fl_Menu_Item{});
            continue;
        }
        entry.user_data_ = reinterpret_cast<void*>(std::uintptr_t(item.id));
        items.push_back(entry);
    }
}

}  // namespace

void FltkScreen::OpenSystemMenu(HWND hwnd) {
    const Window* model = FindWindow(hwnd);
    const win::Menu* menu = model ? win::FindMenu(model->systemMenu) : nullptr;
    auto it = m_windows.find(hwnd);
    if (!menu || it == m_windows.end()) return;
    std::vector<Fl_Menu_Item> items;
    AddMenuItems(*menu, items);
    items.push_back(Fl_Menu_Item{});
    DialogWindow* window = it->second;
    const bool fromMouse = Fl::event_inside(0, 0, window->w(), window->h());
    const Fl_Menu_Item* chosen = items.front().popup(fromMouse ? Fl::event_x() : 0, fromMouse ? Fl::event_y() : 0);
    if (chosen) win::input::ChooseSystemCommand(hwnd, UINT(reinterpret_cast<std::uintptr_t>(chosen->user_data_)));
}

UINT FltkScreen::TrackPopupMenu(HMENU hmenu, HWND owner, POINT at) {
    const win::Menu* menu = win::FindMenu(hmenu);
    const Window* top = win::TopLevelOf(owner);
    auto it = top ? m_windows.find(top->handle) : m_windows.end();
    if (!menu || it == m_windows.end()) return 0;
    std::vector<Fl_Menu_Item> items;
    AddMenuItems(*menu, items);
    if (items.empty()) return 0;
    items.push_back(Fl_Menu_Item{});
    // FLTK places a popup in the coordinates of the window of the last event.
    const int originX = Fl::event_x_root() - Fl::event_x(), originY = Fl::event_y_root() - Fl::event_y();
    const Fl_Menu_Item* chosen = items.front().popup(at.x - originX, at.y - originY);
    return chosen ? UINT(reinterpret_cast<std::uintptr_t>(chosen->user_data_)) : 0;
}

std::string FltkFilterPattern(const std::string& pattern) {
    // The desktop's "*.*" takes every file, a name without a dot too;
    // FLTK's matcher would want the dot.
    auto one = [](std::string_view alternative) { return alternative == "*.*" ? std::string("*") : std::string(alternative); };
    if (pattern.find(';') == std::string::npos) return one(pattern);
    std::string alternatives;
    for (std::size_t start = 0; start <= pattern.size();) {
        const std::size_t end = std::min(pattern.find(';', start), pattern.size());
        if (!alternatives.empty()) alternatives += ',';
        alternatives += one(std::string_view(pattern).substr(start, end - start));
        start = end + 1;
    }
    return "{" + alternatives + "}";
}

// A chooser opens where the program asks, else where the desktop's dialogs
// open when it names no folder: in the folder of the file last chosen in this
// run, at first in the current folder. The toolkit's own default (its list
// of files used recently) would send the user looking for the folder again
// every time.
std::vector<std::string> FltkScreen::ShowChooser(const FileRequest& request, int type) {
    Fl_Native_File_Chooser chooser;
    chooser.type(type);
    if (!request.title.empty()) chooser.title(request.title.c_str());
    std::string folder = !request.initialFolder.empty() ? request.initialFolder : m_lastChosenFolder;
    if (folder.empty()) {
        std::error_code unknown;
        folder = std::filesystem::current_path(unknown).string();
    }
    // A whole path given (a name refused, offered again) opens in its folder
    // when there is one; FLTK takes the name alone, in the folder it opens in.
    std::string name = request.initialName;
    if (const std::filesystem::path given(name); given.is_absolute()) {
        std::error_code unknown;
        if (std::filesystem::is_directory(given.parent_path(), unknown)) folder = given.parent_path().string();
        name = given.filename().string();
    }
    if (!folder.empty()) chooser.directory(folder.c_str());
    if (!name.empty()) chooser.preset_file(name.c_str());
    std::string filter;
    for (const auto& [description, pattern] : request.filters) filter += description + "\t" + FltkFilterPattern(pattern) + "\n";
    if (!filter.empty()) chooser.filter(filter.c_str());
    chooser.filter_value(std::max(request.filterIndex - 1, 0));
    std::vector<std::string> chosen;
    SyncDisplay();  // a window raised just now (a warning's owner) stays under the chooser
    if (chooser.show() != 0) return chosen;
    for (int i = 0; i < chooser.count(); ++i)
        if (const char* path = chooser.filename(i)) chosen.emplace_back(path);
    // A typed name may lie in no folder at all: such a name is refused, and
    // its folder is no place to open in.
    if (!chosen.empty()) {
        std::error_code unknown;
        const std::filesystem::path chosenFolder = std::filesystem::path(chosen.front()).parent_path();
        if (std::filesystem::is_directory(chosenFolder, unknown)) m_lastChosenFolder = chosenFolder.string();
    }
    return chosen;
}

std::optional<std::string> FltkScreen::ChooseFile(const FileRequest& request) {
    std::vector<std::string> chosen = ShowChooser(
        request, request.save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE : Fl_Native_File_Chooser::BROWSE_FILE);
    if (chosen.empty()) return std::nullopt;
    return std::move(chosen.front());
}

std::vector<std::string> FltkScreen::ChooseFiles(const FileRequest& request) {
    return ShowChooser(request, Fl_Native_File_Chooser::BROWSE_MULTI_FILE);
}

}  // namespace platform::screen
