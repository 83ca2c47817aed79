// The preview's choices as the program's settings keep them between runs.
#pragma once

#include "editor/PreviewView.h"
#include "ui/Settings.h"

// The choices the settings hold; where a value is missing or is not one of
// the choices, the choice stays as it is in current.
PreviewChoices PreviewChoicesFrom(const ui::Settings& settings, PreviewChoices current);
void KeepPreviewChoices(ui::Settings& settings, const PreviewChoices& choices);
