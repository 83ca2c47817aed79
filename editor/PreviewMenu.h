// The picture frame's menu: the preview's speed, zoom and background, each
// choice checked as it stands.
#pragma once

#include "editor/PreviewView.h"
#include "platform/win32.h"

// Appends the submenus "Speed", "Zoom", "Background" and "Play" (how the
// animation loops) to menu, so that another menu can offer them too.
void AppendPreviewChoices(HMENU menu, const PreviewChoices& choices);

// Takes a command of those submenus into choices; false for any other.
bool ApplyPreviewCommand(UINT command, PreviewChoices& choices);

// Shows the menu at a point of the screen and takes the user's choice;
// true when a choice was made.
bool ChoosePreviewChoices(HWND owner, POINT at, PreviewChoices& choices);
