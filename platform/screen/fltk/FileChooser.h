// The FLTK screen's file chooser: GTK's (GtkChooser.h), or FLTK's own where
// GTK cannot start, opened for a file dialog of the model, in the folder the
// dialog names or the last one chosen from. FileChooser.cpp holds the
// screen's ChooseFile and ChooseFiles; this header, what a chooser is asked
// to show and how a filter is given.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::screen {

// What a chooser shows, worked out from the model's file dialog.
struct ChooserRequest {
    enum class Kind { Open, OpenSeveral, Save };
    Kind kind = Kind::Open;
    std::string title;   // the dialog's, else "Open" or "Save As" as on the desktop
    std::string folder;  // where it opens
    std::string name;    // offered in the name field (a save), selected (an open)
    // (name, pattern) as the dialog gives them ("Bitmap and PNG Files",
    // "*.bmp;*.png"); the one of index `filter` is chosen at first.
    std::vector<std::pair<std::string, std::string>> filters;
    int filter = 0;
};

// The alternatives of a file dialog's pattern list: "*.bmp;*.png" gives
// "*.bmp" and "*.png".
std::vector<std::string> PatternAlternatives(const std::string& pattern);

// Whether a file name is one a pattern list takes, as the desktop matches:
// case does not matter, and "*.*" takes a name without a dot too.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// A file dialog's pattern list as FLTK's chooser reads it: the platform's
// "*.bmp;*.png" becomes "{*.bmp,*.png}", and "*.*" (every file) "*".
std::string FltkFilterPattern(const std::string& pattern);

// The name a filter shows by in FLTK's chooser, which writes the pattern
// after it itself ("Kinestrip Files(*.ks)"): the description without the
// pattern that the desktop's filters often end it with ("Kinestrip Files *.ks").
std::string FltkFilterName(const std::string& description, const std::string& pattern);

}  // namespace platform::screen
