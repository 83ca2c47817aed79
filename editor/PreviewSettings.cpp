#include "editor/PreviewSettings.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace {

template <typename Choice, std::size_t N>
using Names = std::array<std::pair<Choice, const char*>, N>;

constexpr Names<PreviewZoom, 5> kZoomNames{{{PreviewZoom::One, "1"},
                                            {PreviewZoom::Two, "2"},
                                            {PreviewZoom::Four, "4"},
                                            {PreviewZoom::Eight, "8"},
                                            {PreviewZoom::Fit, "fit"}}};
constexpr Names<PreviewBackground, 3> kBackgroundNames{{{PreviewBackground::DialogColour, "dialog"},
                                                        {PreviewBackground::Checkerboard, "checkerboard"},
                                                        {PreviewBackground::BlackAsTransparent, "black-transparent"}}};

constexpr Names<PreviewLoop, 3> kLoopNames{
    {{PreviewLoop::Loop, "loop"}, {PreviewLoop::PingPong, "ping-pong"}, {PreviewLoop::Once, "once"}}};

template <typename Choice, std::size_t N>
Choice Named(const Names<Choice, N>& names, const std::string& name, Choice fallback) {
    for (const auto& [choice, text] : names)
        if (name == text) return choice;
    return fallback;
}

template <typename Choice, std::size_t N>
const char* NameOf(const Names<Choice, N>& names, Choice choice) {
    for (const auto& [each, text] : names)
        if (each == choice) return text;
    return names.front().second;
}

}  // namespace

PreviewChoices PreviewChoicesFrom(const ui::Settings& settings, PreviewChoices current) {
    PreviewChoices choices = current;
    const int speed = settings.Number("preview.speed", choices.framesPerSecond, 1, 1000);
    if (std::find(kPreviewSpeeds.begin(), kPreviewSpeeds.end(), speed) != kPreviewSpeeds.end())
        choices.framesPerSecond = speed;
    choices.zoom = Named(kZoomNames, settings.Text("preview.zoom", ""), choices.zoom);
    choices.background = Named(kBackgroundNames, settings.Text("preview.background", ""), choices.background);
    choices.loop = Named(kLoopNames, settings.Text("preview.loop", ""), choices.loop);
    choices.onionFrames = settings.Number("preview.onion.frames", choices.onionFrames, 0, 3);
    choices.onionTinted = settings.Flag("preview.onion.tinted", choices.onionTinted);
    choices.onionWhilePlaying = settings.Flag("preview.onion.playing", choices.onionWhilePlaying);
    return choices;
}

void KeepPreviewChoices(ui::Settings& settings, const PreviewChoices& choices) {
    settings.SetNumber("preview.speed", choices.framesPerSecond);
    settings.Set("preview.zoom", NameOf(kZoomNames, choices.zoom));
    settings.Set("preview.background", NameOf(kBackgroundNames, choices.background));
    settings.Set("preview.loop", NameOf(kLoopNames, choices.loop));
    settings.SetNumber("preview.onion.frames", choices.onionFrames);
    settings.SetFlag("preview.onion.tinted", choices.onionTinted);
    settings.SetFlag("preview.onion.playing", choices.onionWhilePlaying);
}
