// The file chooser of the desktop's toolkit, GTK 3, with the caller's
// filters under their own names, run modally in GTK's loop while the
// screen's waits (as a desktop's file dialog runs a loop of its own). Apart
// from the FLTK files: GTK's headers and FLTK's must not meet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/screen/fltk/FileChooser.h"

namespace platform::screen {

// Shows GTK's chooser until the user answers: the paths chosen, none when
// cancelled. nullopt when GTK cannot start here (no display it can open):
// another chooser is then to be shown. While it is open, and once as it
// closes, drawWindows is called every few hundredths of a second: the
// caller's windows, whose loop stands still meanwhile, are drawn again where
// it uncovers them. When it returns false the chooser closes as cancelled
// (the program is asked to end).
std::optional<std::vector<std::string>> ChooseWithGtk(const ChooserRequest& request, bool (*drawWindows)());

}  // namespace platform::screen
