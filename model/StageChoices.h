// What the user chose for the Preview's stage: the walk speed, how the step
// sound goes, the ground line, the footprints and the backdrop. They are
// kept between runs with the program's other settings and offered in the
// stage's menu.
#pragma once

#include <string>

#include "model/Stage.h"
#include "platform/win32.h"
#include "ui/Settings.h"

enum class Backdrop { DialogColour, Checkerboard, Picture };

struct StageChoices {
    int walkSpeed = Stage::kDefaultWalkSpeed;  // frame pixels a frame
    StepSound stepSound = StepSound::Loop;
    bool groundLine = true;
    bool footprints = true;
    Backdrop backdrop = Backdrop::DialogColour;
    std::string picture;     // the file of the Picture backdrop
    bool recording = false;  // a recording is under way (not kept)
};

// The choices kept in settings; a value that is missing or not one of its
// kind leaves the default.
StageChoices ReadStageChoices(const ui::Settings& settings);
void KeepStageChoices(const StageChoices& choices, ui::Settings& settings);

// The commands of the stage's menu.
enum StageCommand : UINT {
    kBackdropDialogColour = 0x7700,
    kBackdropCheckerboard,
    kBackdropPicture,  // asks for the picture
    kStepsLooped,
    kStepsOnContact,
    kToggleGroundLine,
    kToggleFootprints,
    kFitSpeed,
    kSaveGif,
    kRecordGif,   // the key R: starts a recording, or ends it and saves it
    kSlowerWalk,  // the keys [ and ]
    kFasterWalk,
};

// Shows the stage's menu at a point of the screen, each choice checked as it
// stands; returns the command chosen, 0 for none.
UINT ChooseStageCommand(HWND owner, POINT at, const StageChoices& choices);
