// The FLTK screen's file chooser: FLTK's native chooser (GTK's where a GTK
// library is present) opened for a file dialog of the model, in the folder
// the dialog names or the last one chosen from. FileChooser.cpp holds the
// screen's ChooseFile and ChooseFiles; this header, how a filter is given.
#pragma once

#include <string>

namespace platform::screen {

// A file dialog's pattern list as FLTK's chooser reads it: the platform's
// "*.bmp;*.png" becomes "{*.bmp,*.png}", and "*.*" (every file) "*".
std::string FltkFilterPattern(const std::string& pattern);

// The name a filter shows by in FLTK's chooser, which writes the pattern
// after it itself ("Kinestrip Files(*.ks)"): the description without the
// pattern that the desktop's filters often end it with ("Kinestrip Files *.ks").
std::string FltkFilterName(const std::string& description, const std::string& pattern);

}  // namespace platform::screen
