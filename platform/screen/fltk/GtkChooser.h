// The file chooser of the desktop's toolkit, GTK 3, run modally from the
// screen's loop with the caller's filters under their own names. Apart from
// the FLTK files: GTK's headers and FLTK's must not meet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/screen/fltk/FileChooser.h"

namespace platform::screen {

// Shows GTK's chooser until the user answers: the paths chosen, none when
// cancelled. nullopt when GTK cannot start here (no display it can open):
// another chooser is then to be shown.
std::optional<std::vector<std::string>> ChooseWithGtk(const ChooserRequest& request);

}  // namespace platform::screen
