// The peer of bench/window_up: a bare FLTK window of the model dialog's
// size, and nothing else.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

int main() {
    Fl_Window window(365, 248, "Bare");
    window.show();
    return Fl::run();
}
