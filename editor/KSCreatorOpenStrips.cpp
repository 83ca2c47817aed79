// The editor opening strips: those it was given, read with their progress
// once it is on screen, and those the list's menu opens.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "editor/EntrySources.h"
#include "editor/KSCreator.h"
#include "editor/MakeProgress.h"
#include "kinestrip/StripFacts.h"

using kinestrip::ConvertProgress;
using kinestrip::FrameSource;
using kinestrip::MakeStage;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;

// Adds every strip, but only the first one that yields frames becomes the output. If none does,
// the output field and the picture stay as they were.
void CKSCreator::OpenStripsAsOutput(const std::vector<std::string>& strips) {
    bool outputChosen = false;
    // Strips are appended at the end, so the count before the loop is the index of the first new
    // frame: with three entries in the list it is 3.
    const int first = m_List.Count();
    for (const std::string& path : strips) {
        // AddStripFrames stands first in the condition so that it still runs for the later strips,
        // once the output is chosen.
        if (!AddStripFrames(path) || outputChosen) continue;
        m_OutputPath.SetWindowText(path.c_str());
        outputChosen = true;
    }
    if (outputChosen) ShowOpened(first);
}

void CKSCreator::ShowOpened(int first) {
    m_List.SelectAlone(first);
    ShowList();
    ShowEntry(first);
}

// Works in three passes: reading the facts under the progress, sorting out unusable and large
// strips with the user, and building the frames. The list is not touched before the last pass is
// done, so cancelling leaves it alone.
LRESULT CKSCreator::OnOpenGivenStrips(WPARAM, LPARAM) {
    // Emptying the member here keeps a second message from opening the same strips again.
    const std::vector<std::string> paths = std::exchange(m_StripsToOpen, {});
    std::vector<StripFacts> facts(paths.size());
    bool cancelled = false;
    // The progress reports the strip being read as done of total, and the
    // records read of it so far in place of bytes.
    RunWithProgress(
        *this,
        [&](const ConvertProgress& progress) {
            for (std::size_t i = 0; i < paths.size() && !cancelled; ++i) {
                cancelled = !progress(MakeStage::Checking, i, paths.size(), 0);
                if (cancelled) break;
                // The reader's callback returns false to stop, so Cancel also works in the middle
                // of a long strip and not just between two.
                facts[i] = StripFactsOf(paths[i], [&](std::uint64_t read) {
                    cancelled = !progress(MakeStage::Checking, i, paths.size(), read);
                    return !cancelled;
                });
            }
        },
        [&paths](MakeStage, std::size_t done, std::size_t, std::uint64_t read, bool cancelling) {
            return ReadingText(paths[std::min(done, paths.size() - 1)], done, paths.size(), read, cancelling);
        });
    if (cancelled) return 0;

    std::string refused, large;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A strip of exactly 10000 frames is added without asking, one of 10001 is asked about.
        if (!facts[i].Usable())
            refused += "\n" + paths[i] + " is " + facts[i].problem;
        else if (facts[i].frames > kFramesAskedAbout)
            large += "\n" + paths[i] + ": " + std::to_string(facts[i].frames) + " frames";
    }
    if (!refused.empty()) MessageBox(("Cannot add these files:" + refused).c_str(), "Error", MB_OK | MB_ICONERROR);
    // One answer covers all the large strips, and No still lets the smaller ones in.
    const bool addLarge =
        large.empty() || MessageBox(("These strips hold more than " + std::to_string(kFramesAskedAbout) +
                                     " frames each:" + large + "\n\nAdd all their frames to the list?")
                                        .c_str(),
                                    "Kinestrip Creator", MB_YESNO | MB_ICONQUESTION) == IDYES;
    std::vector<FrameSource> frames;
    std::string output;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!facts[i].Usable() || (facts[i].frames > kFramesAskedAbout && !addLarge)) continue;
        const std::vector<FrameSource> more = FramesOfStrip(paths[i], facts[i].frames);
        frames.insert(frames.end(), more.begin(), more.end());
        // The output is the first strip whose frames were taken, so a large strip the user
        // declined cannot become it.
        if (output.empty()) output = paths[i];
    }
    // Leaving before the list is cleared keeps the old entries when no strip gave a frame.
    if (frames.empty()) return 0;
    // The strips named at the start take the kept list's place; Undo brings it back.
    m_List.Clear();
    InsertEntries(frames, 0, "Open");
    m_OutputPath.SetWindowText(output.c_str());
    // What was opened shows at once.
    ShowOpened(0);
    return 0;
}

bool CKSCreator::AddStripFrames(const std::string& path) {
    std::string problem;
    const std::vector<FrameSource> frames = StripFramesOf(path, problem);
    return AppendEntries(frames, problem, "Open");
}
