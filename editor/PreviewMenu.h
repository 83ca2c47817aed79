// The preview's choices in a menu (the picture frame's, the list's): speed,
// zoom, background, loop mode and onion skin, each choice checked as it stands.
#pragma once

#include "editor/PreviewView.h"
#include "platform/win32.h"

// Appends the submenus "Speed", "Zoom", "Background", "Play" (how the
// animation loops) and "Onion skin" to menu.
void AppendPreviewChoices(HMENU menu, const PreviewChoices& choices);

// Takes a command of those submenus into choices; false for any other.
bool ApplyPreviewCommand(UINT command, PreviewChoices& choices);
