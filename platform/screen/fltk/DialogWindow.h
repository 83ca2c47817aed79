// One shown top-level window of the model: an Fl_Double_Window with a widget
// for each control at its pixel rectangle. It hands what the user does to
// the model (keys to the dialog manager, clicks, the context menus) and
// shows what the model holds, with what GDI drew over it.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/fltk/FltkScreen.h"
#include "platform/screen/fltk/SurfaceDrawing.h"
#include "platform/win/Window.h"

namespace platform::screen {

class FltkScreen::DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(FltkScreen& screen, win::Window& model);

    // The widget of a control of this window; nullptr for none.
    Fl_Widget* WidgetOf(HWND control) const;

    // Shows what changed in a control of the model in its widget.
    void UpdateControl(HWND control, Change change);

    // The window icon, from the model's big and small icons.
    void UpdateIcon();

    int handle(int event) override;

    // A move, resize or maximising by the window manager goes to the model,
    // which lays the dialog out again; the widgets follow the model's
    // controls.
    void resize(int x, int y, int w, int h) override;

    void draw() override;

    // Hides the window for good: not a minimising to tell the model of.
    void Close();

    // The first control whose text is wider (or, wrapped, taller) than the
    // room its widget draws it in, as "text" needs ... pixels.
    std::optional<std::string> FirstTextThatDoesNotFit() const;

private:
    // A widget for a control of the model, at its pixel rectangle.
    void AddControl(const win::Window& control);

    // Buttons read '&' as a mnemonic, as on the desktop; boxes show it as
    // it is. '@' would start a symbol in any FLTK label.
    static void SetLabel(Fl_Widget& widget, const win::Window& control);

    static void FillList(Fl_Widget& widget, const win::Window& control);

    // Under the mouse: a control whose menu is its dialog's (a frame, a
    // list), and whether any control that takes clicks is there.
    const Fl_Widget* ControlWithContextMenu() const;

    bool ControlUnderMouse() const;

    // The virtual key of an FLTK arrow key; 0 for any other key.
    static UINT ArrowKey(int key);

    // Hands the key of the event to a top-level window of the model; false
    // for a key the dialog manager leaves to the widgets, and for an arrow
    // the dialog does not take, which FLTK then moves the focus with. A
    // letter or digit is the model's whether it answers it or not: FLTK's
    // own label shortcuts would press a button on a letter typed in a list.
    bool RouteKey(HWND target);

    FltkScreen& m_screen;
    HWND m_hwnd;
    bool m_closing = false;
    std::vector<std::unique_ptr<fltk::OwnedImage>> m_images;
};

}  // namespace platform::screen
