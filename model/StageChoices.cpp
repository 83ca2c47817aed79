/*
 * Carries the Preview's stage choices between the settings, the StageChoices struct and the
 * context menu. Reading starts from the struct's defaults and replaces what the settings name;
 * keeping writes the same keys back. The menu only reports the command picked and changes no
 * choice itself.
 */
#include "model/StageChoices.h"

#include <iterator>

namespace {

// Indexed by Backdrop's value in both directions, so the order must follow the enum. These names
// are stored in the settings: renaming one makes a saved choice unreadable.
constexpr const char* kBackdropNames[] = {"dialog-colour", "checkerboard", "picture"};

UINT Checked(bool checked) { return MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED); }

}  // namespace

StageChoices ReadStageChoices(const ui::Settings& settings) {
    StageChoices choices;
    choices.walkSpeed =
        settings.Number("preview.walkSpeed", choices.walkSpeed, Stage::kSlowestWalk, Stage::kFastestWalk);
    // Any other text, "looped" included, leaves the default.
    if (settings.Text("preview.stepSound", "") == "on-contact") choices.stepSound = StepSound::OnContact;
    choices.groundLine = settings.Flag("preview.groundLine", choices.groundLine);
    choices.footprints = settings.Flag("preview.footprints", choices.footprints);
    const std::string backdrop = settings.Text("preview.backdrop", "");
    // A name not in the table matches nothing and keeps the default backdrop.
    for (std::size_t i = 0; i < std::size(kBackdropNames); ++i)
        if (backdrop == kBackdropNames[i]) choices.backdrop = Backdrop(i);
    choices.picture = settings.Text("preview.picture", "");
    // A picture backdrop without a path has nothing to show, so it falls back to the dialog
    // colour. This must follow both reads.
    if (choices.picture.empty() && choices.backdrop == Backdrop::Picture) choices.backdrop = Backdrop::DialogColour;
    return choices;
}

void KeepStageChoices(const StageChoices& choices, ui::Settings& settings) {
    settings.SetNumber("preview.walkSpeed", choices.walkSpeed);
    settings.Set("preview.stepSound", choices.stepSound == StepSound::OnContact ? "on-contact" : "looped");
    settings.SetFlag("preview.groundLine", choices.groundLine);
    settings.SetFlag("preview.footprints", choices.footprints);
    settings.Set("preview.backdrop", kBackdropNames[std::size_t(choices.backdrop)]);
    settings.Set("preview.picture", choices.picture);
}

// Builds the menu afresh on each call, so the check marks and the recording item's wording match
// the choices passed in. Returns 0 when the user dismisses the menu without picking.
UINT ChooseStageCommand(HWND owner, POINT at, const StageChoices& choices) {
    const HMENU backdrop = CreatePopupMenu();
    AppendMenu(backdrop, Checked(choices.backdrop == Backdrop::DialogColour), kBackdropDialogColour, "Dialog colour");
    AppendMenu(backdrop, Checked(choices.backdrop == Backdrop::Checkerboard), kBackdropCheckerboard, "Checkerboard");
    AppendMenu(backdrop, Checked(choices.backdrop == Backdrop::Picture), kBackdropPicture, "Picture...");
    const HMENU steps = CreatePopupMenu();
    AppendMenu(steps, Checked(choices.stepSound == StepSound::Loop), kStepsLooped, "Looped while walking");
    AppendMenu(steps, Checked(choices.stepSound == StepSound::OnContact), kStepsOnContact, "On each foot down");
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(backdrop), "Backdrop");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(steps), "Step sound");
    AppendMenu(menu, Checked(choices.groundLine), kToggleGroundLine, "Ground line");
    AppendMenu(menu, Checked(choices.footprints), kToggleFootprints, "Footprints");
    AppendMenu(menu, MF_STRING, kFitSpeed, "Fit speed");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kSaveGif, "Save as GIF...");
    AppendMenu(menu, MF_STRING, kRecordGif, choices.recording ? "Stop recording and save..." : "Record a GIF (R)");
    // TPM_RETURNCMD makes the call return the picked id instead of posting WM_COMMAND to the
    // owner.
    const UINT command = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr));
    // Destroys the two submenus as well, since they are attached to this menu.
    DestroyMenu(menu);
    return command;
}
