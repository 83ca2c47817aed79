// "Export animation...": the editor's list written as an animated GIF, WebP
// or APNG to share, as the preview plays it: its speed, zoom, loop mode and
// black-as-transparent background.
#pragma once

#include <string>
#include <vector>

#include "editor/PreviewView.h"
#include "image/AnimationWriter.h"
#include "kinestrip/Converter.h"
#include "platform/mfc.h"

// The writer's options for the preview's choices, for pictures of width ×
// height shown in area: Fit scales by the most whole times that fit, at least 1.
image::AnimationOptions AnimationOptionsOf(const PreviewChoices& choices, int width, int height, const RECT& area);

struct ListAnimation {
    bool cancelled = false;
    std::string problem;  // why it was not written; empty when it was
};

// Writes entries as an animation of format into output whole, as the
// preview shows them with choices in area. progress hears of the entries
// checked, then of the frames written, as a Make's does; its false cancels.
// A cancel or a problem leaves the old file, or none.
ListAnimation WriteListAnimation(const std::string& output, image::AnimationFormat format,
                                 const std::vector<kinestrip::FrameSource>& entries, const PreviewChoices& choices,
                                 const RECT& area, const kinestrip::ConvertProgress& progress);

// Asks for a file in the save dialog and writes entries into it whole (the
// format from its name), the progress box of a long Make shown meanwhile.
// A cancel or a failure leaves the old file, or none; a failure, as entries
// of different sizes (the first that differs named), is told in a box over
// owner, as is the file written.
void ExportAnimation(CWnd& owner, const std::vector<kinestrip::FrameSource>& entries, const PreviewChoices& choices,
                     const RECT& area);
