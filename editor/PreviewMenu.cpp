#include "editor/PreviewMenu.h"

#include <string>

namespace {

// Commands of the menu: a block of ids per submenu, the position inside it.
constexpr UINT kSpeedCommands = 0x7600, kZoomCommands = 0x7610, kBackgroundCommands = 0x7620, kLoopCommands = 0x7630,
               kOnionCommands = 0x7640, kOnionTinted = 0x7648, kOnionWhilePlaying = 0x7649;

constexpr PreviewZoom kZooms[] = {PreviewZoom::One, PreviewZoom::Two, PreviewZoom::Four, PreviewZoom::Eight,
                                  PreviewZoom::Fit};
constexpr const char* kZoomTexts[] = {"1\u00d7", "2\u00d7", "4\u00d7", "8\u00d7", "Fit"};
constexpr PreviewBackground kBackgrounds[] = {PreviewBackground::DialogColour, PreviewBackground::Checkerboard,
                                              PreviewBackground::BlackAsTransparent};
constexpr const char* kBackgroundTexts[] = {"Dialog colour", "Checkerboard", "Black as transparent"};
constexpr PreviewLoop kLoops[] = {PreviewLoop::Loop, PreviewLoop::PingPong, PreviewLoop::Once};
constexpr const char* kLoopTexts[] = {"Loop", "Ping-pong", "Once"};
constexpr const char* kOnionTexts[] = {"Off", "1 frame", "2 frames", "3 frames"};

UINT Checked(bool checked) { return MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED); }

}  // namespace

void AppendPreviewChoices(HMENU menu, const PreviewChoices& choices) {
    const HMENU speed = CreatePopupMenu();
    for (UINT i = 0; i < kPreviewSpeeds.size(); ++i)
        AppendMenu(speed, Checked(choices.framesPerSecond == kPreviewSpeeds[i]), kSpeedCommands + i,
                   (std::to_string(kPreviewSpeeds[i]) + " frames a second").c_str());
    const HMENU zoom = CreatePopupMenu();
    for (UINT i = 0; i < std::size(kZooms); ++i)
        AppendMenu(zoom, Checked(choices.zoom == kZooms[i]), kZoomCommands + i, kZoomTexts[i]);
    const HMENU background = CreatePopupMenu();
    for (UINT i = 0; i < std::size(kBackgrounds); ++i)
        AppendMenu(background, Checked(choices.background == kBackgrounds[i]), kBackgroundCommands + i,
                   kBackgroundTexts[i]);
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(speed), "Speed");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), "Zoom");
    const HMENU play = CreatePopupMenu();
    for (UINT i = 0; i < std::size(kLoops); ++i)
        AppendMenu(play, Checked(choices.loop == kLoops[i]), kLoopCommands + i, kLoopTexts[i]);
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(background), "Background");
    const HMENU onion = CreatePopupMenu();
    for (UINT i = 0; i < std::size(kOnionTexts); ++i)
        AppendMenu(onion, Checked(choices.onionFrames == int(i)), kOnionCommands + i, kOnionTexts[i]);
    AppendMenu(onion, MF_SEPARATOR, 0, nullptr);
    AppendMenu(onion, Checked(choices.onionTinted), kOnionTinted, "Tinted");
    AppendMenu(onion, Checked(choices.onionWhilePlaying), kOnionWhilePlaying, "While playing");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(play), "Play");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(onion), "Onion skin");
}

bool ApplyPreviewCommand(UINT command, PreviewChoices& choices) {
    if (command >= kSpeedCommands && command < kSpeedCommands + kPreviewSpeeds.size()) {
        choices.framesPerSecond = kPreviewSpeeds[command - kSpeedCommands];
    } else if (command >= kZoomCommands && command < kZoomCommands + std::size(kZooms)) {
        choices.zoom = kZooms[command - kZoomCommands];
    } else if (command >= kBackgroundCommands && command < kBackgroundCommands + std::size(kBackgrounds)) {
        choices.background = kBackgrounds[command - kBackgroundCommands];
    } else if (command >= kLoopCommands && command < kLoopCommands + std::size(kLoops)) {
        choices.loop = kLoops[command - kLoopCommands];
    } else if (command >= kOnionCommands && command < kOnionCommands + std::size(kOnionTexts)) {
        choices.onionFrames = int(command - kOnionCommands);
    } else if (command == kOnionTinted) {
        choices.onionTinted = !choices.onionTinted;
    } else if (command == kOnionWhilePlaying) {
        choices.onionWhilePlaying = !choices.onionWhilePlaying;
    } else {
        return false;
    }
    return true;
}
