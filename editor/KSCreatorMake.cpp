// The editor's Make: the questions before it (append or replace, too many
// frames, a missing folder), the strip written with its progress, and what
// is said and selected after.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "editor/ExistingStripDlg.h"
#include "editor/KSCreator.h"
#include "editor/MakeProgress.h"
#include "file/PosixFile.h"
#include "kinestrip/Converter.h"
#include "kinestrip/StripFacts.h"
#include "res/Resources.h"
#include "ui/WindowText.h"

using kinestrip::ConvertProgress;
using kinestrip::ExistingStrip;
using kinestrip::FrameResult;
using kinestrip::FrameSource;
using kinestrip::FrameStatus;
using kinestrip::MakeKinestripFrom;
using kinestrip::StripFacts;
using kinestrip::StripFactsOf;
using kinestrip::StripReport;

namespace {

// The question before writing onto a strip that holds frames.
std::string ExistingStripQuestion(const std::string& output, const StripFacts& facts) {
    return output + " already holds " + std::to_string(facts.frames) + " frames of " + std::to_string(facts.width) +
           " \u00d7 " + std::to_string(facts.height) + ". Append the new frames to them, or replace them?";
}

// "Created!" and what was made: "12 frames of 64 × 64 appended to hero/move.ks."
std::string CreatedText(const std::string& output, const StripReport& report, bool appended) {
    const StripFacts made = StripFactsOf(output);
    return "Created!\n" + std::to_string(report.framesWritten) + (report.framesWritten == 1 ? " frame" : " frames") +
           " of " + std::to_string(made.width) + " \u00d7 " + std::to_string(made.height) +
           (appended ? " appended to " : " written to ") + output + ".";
}

std::string DescribeFailure(const StripReport& report, const std::string& output) {
    std::string text;
    if (!report.refused.empty()) {
        text = "Cannot convert these files:";
        for (const FrameResult& entry : report.refused) text += "\n" + entry.path + ": " + entry.reason;
    }
    if (report.outputStatus != FrameStatus::Written) {
        if (!text.empty()) text += "\n";
        text += "Cannot write " + output + ": " + report.outputReason;
    }
    return text;
}

}  // namespace

void CKSCreator::OnMake() {
    const std::string output = WholeText(m_OutputPath);
    if (output.empty()) {
        MessageBox("Cannot find output filename", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    TakeListFromView();
    if (m_List.Empty()) {
        MessageBox("The file list is empty", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // What the editor has shown and kept is not read again while its file stays as it was.
    std::vector<FrameSource> entries;
    for (int i = 0; i < m_List.Count(); ++i) {
        entries.push_back(SourceOf(i));
        entries.back().known = m_EntryPixels.KnownPixelsOf(entries.back());
    }
    ExistingStrip existing = ExistingStrip::Append;
    const StripFacts facts = StripFactsOf(output);
    if (facts.Usable()) {
        CExistingStripDlg question(ExistingStripQuestion(output, facts), this);
        const INT_PTR answer = question.DoModal();
        if (answer == IDC_REPLACE)
            existing = ExistingStrip::Replace;
        else if (answer != IDC_APPEND)
            return;
    }
    const bool appends = facts.Usable() && existing == ExistingStrip::Append;
    const std::uint64_t framesAfter = entries.size() + (appends ? facts.frames : 0);
    if (framesAfter > kinestrip::kMaxFrames) {
        const std::string question = output + " would hold " + std::to_string(framesAfter) +
                                     " frames; players load only the first " + std::to_string(kinestrip::kMaxFrames) +
                                     ". Make it anyway?";
        if (MessageBox(question.c_str(), "Message", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    if (!OutputFolderReady(output)) return;
    const StripReport report = MakeWithProgress(*this, output, [&](const ConvertProgress& progress) {
        return MakeKinestripFrom(output, entries, existing, progress);
    });
    // The user stopped it: the strip is as it was, and nothing need be said.
    if (report.outputStatus == FrameStatus::Cancelled) return;
    if (report.Succeeded())
        MessageBox(CreatedText(output, report, appends).c_str(), "Message", MB_OK | MB_ICONINFORMATION);
    else
        MessageBox(DescribeFailure(report, output).c_str(), "Error", MB_OK | MB_ICONERROR);
    SelectRefused(report.refused);
}

bool CKSCreator::OutputFolderReady(const std::string& output) {
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return true;
    const std::string question = "The folder " + folder.string() + " does not exist. Create it?";
    if (MessageBox(question.c_str(), "Message", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (std::filesystem::create_directories(folder, error) || !error) return true;
    MessageBox(("Cannot create the folder " + folder.string() + ": " + file::ErrorText(error.value())).c_str(), "Error",
               MB_OK | MB_ICONERROR);
    return false;
}

void CKSCreator::SelectRefused(const std::vector<FrameResult>& refused) {
    if (refused.empty()) return;
    // The refused come in list order: each is the next entry of its path.
    EditorSelection selection;
    int next = 0;
    for (const FrameResult& entry : refused) {
        while (next < m_List.Count() && m_List.At(next).source.path != entry.path) ++next;
        if (next == m_List.Count()) break;
        selection.selected.push_back(next++);
    }
    if (selection.selected.empty()) return;
    // The caret is the first, so the list scrolls to it.
    selection.caret = selection.selected.front();
    m_List.Select(selection);
    ShowList();
}
