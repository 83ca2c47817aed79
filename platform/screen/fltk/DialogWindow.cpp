#include "platform/screen/fltk/DialogWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>

#include "platform/gdi/Gdi.h"
#include "platform/screen/fltk/Controls.h"
#include "platform/screen/fltk/EntryList.h"
#include "platform/screen/fltk/Widget.h"
#include "platform/screen/fltk/X11Stacking.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"

namespace platform::screen {

using fltk::DrawDrawnArea;
using fltk::DrawSurface;
using fltk::EntryList;
using fltk::GroupFrame;
using fltk::HandleOf;
using fltk::kFontSize;
using fltk::kLabelFontSize;
using fltk::OwnedImage;
using fltk::PathField;
using fltk::StaticText;
using win::FindWindow;
using win::Window;

FltkScreen::DialogWindow::DialogWindow(FltkScreen& screen, Window& model)
    : Fl_Double_Window(model.rect.left, model.rect.top, std::max(model.Width(), 1), std::max(model.Height(), 1)),
      m_screen(screen), m_hwnd(model.handle) {
    user_data(m_hwnd);
    copy_label(model.text.c_str());
    callback([](Fl_Widget* window, void*) { win::input::Close(HandleOf(window)); });
    begin();
    for (HWND child : model.children) AddControl(*FindWindow(child));
    end();
    UpdateIcon();
    // FLTK would scale the widgets with the window: the model places them.
    resizable(nullptr);
    if (model.style & WS_THICKFRAME)
        size_range(std::max<int>(model.minimumSize.cx, 1), std::max<int>(model.minimumSize.cy, 1));
    else
        size_range(w(), h(), w(), h());
}

void FltkScreen::DialogWindow::resize(int x, int y, int w, int h) {
    const bool moved = x != this->x() || y != this->y();
    const bool resized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    if (!shown()) return;
    win::input::SetMaximized(m_hwnd, ShownMaximized(*this));
    if (moved) win::input::Move(m_hwnd, {x, y});
    if (resized) win::input::Resize(m_hwnd, w, h);
}

Fl_Widget* FltkScreen::DialogWindow::WidgetOf(HWND control) const {
    for (int index = 0; index < children(); ++index)
        if (HandleOf(child(index)) == control) return child(index);
    return nullptr;
}

void FltkScreen::DialogWindow::UpdateControl(HWND control, Change change) {
    Fl_Widget* widget = WidgetOf(control);
    const Window* model = FindWindow(control);
    if (!widget || !model) return;
    switch (change) {
        case Change::Text:
            if (auto* input = dynamic_cast<PathField*>(widget)) {
                if (model->text != input->value()) input->ShowText(model->text.c_str());
            } else {
                SetLabel(*widget, *model);
            }
            break;
        case Change::Enabled: model->enabled ? widget->activate() : widget->deactivate(); break;
        case Change::Visible: model->visible ? widget->show() : widget->hide(); break;
        case Change::Geometry:
            widget->resize(model->rect.left, model->rect.top, model->Width(), model->Height());
            break;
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
        case Change::Minimized:
        case Change::Maximized: break;
    }
    redraw();
}

void FltkScreen::DialogWindow::UpdateIcon() {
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

int FltkScreen::DialogWindow::handle(int event) {
    // Under a modal window, what the user aims here goes to that window,
    // which comes forward: this one neither takes the focus nor rises.
    if (const HWND modal = win::ModalWindowAbove(m_hwnd)) {
        switch (event) {
            case FL_KEYBOARD:
            case FL_SHORTCUT:
                m_screen.BringForward(modal);
                RouteKey(modal);
                return 1;
            case FL_PUSH: m_screen.BringForward(modal); return 1;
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

void FltkScreen::DialogWindow::draw() {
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

void FltkScreen::DialogWindow::Close() {
    m_closing = true;
    hide();
}

std::optional<std::string> FltkScreen::DialogWindow::FirstTextThatDoesNotFit() const {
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

void FltkScreen::DialogWindow::AddControl(const Window& control) {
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
            auto* input = new PathField(x, y, w, h);
            input->textsize(kFontSize);
            input->ShowText(control.text.c_str());
            input->when(FL_WHEN_CHANGED);
            input->callback([](Fl_Widget* edit, void*) {
                win::input::EditText(HandleOf(edit), static_cast<PathField*>(edit)->value());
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
                const win::input::Modifiers held{Fl::event_state(FL_SHIFT) != 0, false, Fl::event_state(FL_CTRL) != 0};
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

void FltkScreen::DialogWindow::SetLabel(Fl_Widget& widget, const Window& control) {
    if (control.windowClass == win::WindowClass::Edit || control.windowClass == win::WindowClass::ListBox) return;
    if (control.windowClass == win::WindowClass::Static && (control.style & SS_TYPEMASK) == SS_ICON) return;
    std::string text;
    for (char c : control.text) text += c == '@' ? std::string("@@") : std::string(1, c);
    widget.copy_label(text.c_str());
}

void FltkScreen::DialogWindow::FillList(Fl_Widget& widget, const Window& control) {
    if (auto* list = dynamic_cast<EntryList*>(&widget)) list->ShowEntries(control);
}

const Fl_Widget* FltkScreen::DialogWindow::ControlWithContextMenu() const {
    for (int index = 0; index < children(); ++index) {
        const Fl_Widget* c = child(index);
        if (c->visible() && Fl::event_inside(c) &&
            (dynamic_cast<const GroupFrame*>(c) || dynamic_cast<const EntryList*>(c)))
            return c;
    }
    return nullptr;
}

bool FltkScreen::DialogWindow::ControlUnderMouse() const {
    for (int index = 0; index < children(); ++index) {
        Fl_Widget* c = child(index);
        if (c->visible() && Fl::event_inside(c) && !dynamic_cast<Fl_Box*>(c) && !dynamic_cast<GroupFrame*>(c))
            return true;
    }
    return false;
}

UINT FltkScreen::DialogWindow::ArrowKey(int key) {
    switch (key) {
        case FL_Left: return VK_LEFT;
        case FL_Right: return VK_RIGHT;
        case FL_Up: return VK_UP;
        case FL_Down: return VK_DOWN;
        default: return 0;
    }
}

bool FltkScreen::DialogWindow::RouteKey(HWND target) {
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
        case '[': key = VK_OEM_4; break;
        case ']': key = VK_OEM_6; break;
        case '=': key = VK_OEM_PLUS; break;
        default:
            // Letters and digits that reach the window are access keys: the
            // model's dialog manager answers them, never FLTK's label shortcuts.
            if (const int typed = Fl::event_key(); typed < 128 && std::isalnum(typed) && !Fl::event_state(FL_CTRL))
                key = UINT(std::toupper(typed));
            break;
    }
    if (!key) return false;
    // The model's focus follows FLTK's, which the mouse may have moved.
    if (Fl_Widget* focus = Fl::focus(); target == m_hwnd && focus && focus->window() == this)
        win::input::FocusControl(HandleOf(focus));
    return win::input::Key(target, key, modifiers) || !ArrowKey(Fl::event_key());
}

}  // namespace platform::screen
