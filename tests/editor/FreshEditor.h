// What every editor test starts from: the program-wide state of the editor
// as a fresh program has it, with nothing kept between runs.
#pragma once

#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "editor/PreviewView.h"
#include "platform/win/ResourceModule.h"
#include "res/Resources.h"
#include "ui/Settings.h"

inline void StartAsAFreshEditor() {
    platform::win::UseResources(res::VelmoraResources());
    g_PreviewIndex = 0;
    g_PreviewBackwards = false;
    g_PreviewRunning = false;
    g_PreviewChoices = {};
    KeepEditorListIn("");
    ui::KeepProgramSettingsIn("");
}
