/*
 * Lets the user choose how a model's strips are exported, runs the export behind a progress box
 * and reports the outcome. The lists and fields start from the saved settings; OK turns them into
 * a request, which is handed to the callback given at construction. The export's progress calls
 * leave its step and total in two atomics, from which the progress box builds its text. Choices
 * are saved only after an export succeeds, and until then the dialog stays open.
 */
#include "model/ExportDlg.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <stdexcept>

#include "decoding/SizeText.h"
#include "editor/MakeProgress.h"
#include "res/Resources.h"
#include "res/Version.h"
#include "ui/Settings.h"
#include "ui/WindowText.h"

using exports::ExportStep;

namespace {

// List rows, request values and settings names are matched by position alone, so kTargets,
// kTargetOf and kTargetNames must keep one order; a new target also has to be added to the list
// filled in OnInitDialog.
constexpr const char* kTargets[] = {"Godot 4", "Godot 3", "Aseprite JSON"};
constexpr exports::Target kTargetOf[] = {exports::Target::Godot4, exports::Target::Godot3, exports::Target::Aseprite};
// Each list's entries as the settings name them, in the list's order.
constexpr const char* kTargetNames[] = {"godot4", "godot3", "aseprite"};
// Request and KeepChoices count on position 1 being packed here and opaque in the next array.
constexpr const char* kSheetNames[] = {"grid", "packed"};
constexpr const char* kBlackNames[] = {"transparent", "opaque"};

// Fills the list and selects the entry the settings keep under key; the
// first when they keep none, or a name that is not one of the list's.
template <std::size_t N>
void FillChoices(CListBox& list, std::initializer_list<const char*> choices, const char* key,
                 const char* const (&names)[N]) {
    // The list boxes must not sort their entries: a row number is used as an index into the names.
    for (const char* choice : choices) list.AddString(choice);
    const std::string kept = ui::ProgramSettings().Text(key, "");
    const auto found = std::find(std::begin(names), std::end(names), kept);
    // A kept "godot3" is found at position 1 and selects the second row.
    list.SetCurSel(found == std::end(names) ? 0 : int(found - std::begin(names)));
}

}  // namespace

// Cancelling takes precedence over the step. The total shows only while laying out: 1 gives
// "Laying out 1 frame...", 12 gives "Laying out 12 frames...".
std::string ExportProgressText(const std::string& name, ExportStep step, std::size_t total, bool cancelling) {
    const std::string text = "Exporting " + name + "\n";
    if (cancelling) return text + "Cancelling...";
    switch (step) {
        case ExportStep::Reading: return text + "Reading the strips...";
        case ExportStep::LayingOut:
            return text + "Laying out " + std::to_string(total) + (total == 1 ? " frame..." : " frames...");
        case ExportStep::Encoding: return text + "Making the sheet a PNG...";
        case ExportStep::Writing: return text + "Writing the files...";
    }
    return text;
}

CExportDlg::CExportDlg(const ModelSources& fields, const std::string& modelFolder, CWnd* pParent, ExportCall run)
    : CDialog(IDD_EXPORT, pParent), m_Files(ModelFilesOf(fields, modelFolder)),
      m_Name(modelFolder.empty() ? "model" : FolderName(modelFolder)), m_Run(std::move(run)) {}

void CExportDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EXPORT_TARGET, m_Target);
    DDX_Control(pDX, IDC_EXPORT_SHEET, m_Sheet);
    DDX_Control(pDX, IDC_EXPORT_BLACK, m_Black);
    DDX_Control(pDX, IDC_EXPORT_FOLDER, m_Folder);
    DDX_Control(pDX, IDC_EXPORT_FPS, m_Fps);
}

BOOL CExportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    FillChoices(m_Target, {kTargets[0], kTargets[1], kTargets[2]}, "export.target", kTargetNames);
    FillChoices(m_Sheet, {"Grid", "Packed"}, "export.sheet", kSheetNames);
    FillChoices(m_Black, {"Transparent", "Opaque"}, "export.black", kBlackNames);
    const ui::Settings& settings = ui::ProgramSettings();
    m_Folder.SetWindowText(settings.Text("export.folder", "").c_str());
    const int fps = settings.Number("export.fps", exports::ExportRequest{}.fps, 1, exports::kMaxFps);
    m_Fps.SetWindowText(std::to_string(fps).c_str());
    return TRUE;
}

// Called with a request that Request filled in, so its target comes from kTargetOf and the search
// finds it.
void CExportDlg::KeepChoices(const exports::ExportRequest& written) {
    ui::Settings& settings = ui::ProgramSettings();
    const auto target = std::find(std::begin(kTargetOf), std::end(kTargetOf), written.target);
    settings.Set("export.target", kTargetNames[target - std::begin(kTargetOf)]);
    settings.Set("export.sheet", kSheetNames[written.kind == exports::SheetKind::Packed ? 1 : 0]);
    settings.Set("export.black", kBlackNames[written.transparency.opaque ? 1 : 0]);
    settings.Set("export.folder", written.folder);
    settings.SetNumber("export.fps", written.fps);
    settings.Save();
}

// Returns an empty string when the request is complete, otherwise the first reason it is not,
// worded to follow "Cannot export: ". A refused request may be partly filled and is not to be run.
std::string CExportDlg::Request(exports::ExportRequest& request) {
    // The same words as Make's check for a strip there is none of.
    if (m_Files.moveFrames.empty()) return kModelFields[0].unchosen;
    if (m_Files.jumpFrames.empty()) return kModelFields[1].unchosen;
    request.folder = WholeText(m_Folder);
    if (request.folder.empty()) return "Choose the folder the export goes to";
    const std::string fps = WholeText(m_Fps);
    try {
        std::size_t used = 0;
        request.fps = std::stoi(fps, &used);
        // stoi stops at the first character that is no digit: "12a" gives 12 with used at 2 of 3
        // characters, and is refused here. Text without a number, or one too big for an int, makes
        // stoi itself throw; those exceptions and this one all derive from logic_error, so one
        // handler words the refusal.
        if (used != fps.size() || request.fps < 1 || request.fps > exports::kMaxFps) throw std::out_of_range(fps);
    } catch (const std::logic_error&) {
        return "The frames a second must be a number from 1 to " + std::to_string(exports::kMaxFps);
    }
    // GetCurSel gives -1 when no row is selected, which max turns into the first target; the two
    // comparisons with 1 below likewise fall back to grid and transparent.
    request.target = kTargetOf[std::max(0, m_Target.GetCurSel())];
    request.kind = m_Sheet.GetCurSel() == 1 ? exports::SheetKind::Packed : exports::SheetKind::Grid;
    request.transparency.opaque = m_Black.GetCurSel() == 1;
    request.model = exports::ModelStrips{m_Files.moveFrames, m_Files.jumpFrames};
    request.name = m_Name;
    request.meta = {"Velmora", res::VersionText()};
    return {};
}

// The base class's OnOK is not called, since it would close the dialog at once; a refusal, a
// cancel or an error returns early and leaves the choices on screen for another try.
void CExportDlg::OnOK() {
    exports::ExportRequest request;
    if (const std::string refusal = Request(request); !refusal.empty()) {
        MessageBox(("Cannot export: " + refusal).c_str(), "Error", MB_OK | MB_ICONERROR);
        return;
    }
    // The export's thread tells its step; the box reads it as it refreshes.
    std::atomic<ExportStep> step{ExportStep::Reading};
    std::atomic<std::size_t> total{0};
    exports::ExportResult result;
    // Both callbacks work on this function's locals, and result is read right after, so the export
    // must have ended when this call returns.
    RunWithProgress(
        *this,
        [&](const kinestrip::ConvertProgress& progress) {
            // The step and total are stored before progress is called. Its stage argument is only
            // a filler, as the text callback ignores what it is passed and reads the atomics; its
            // answer goes back to the export, false asking it to stop.
            request.progress = [&](ExportStep now, std::size_t done, std::size_t of) {
                step = now;
                total = of;
                return progress(kinestrip::MakeStage::Writing, done, of, 0);
            };
            result = m_Run(request);
        },
        [&](kinestrip::MakeStage, std::size_t, std::size_t, std::uint64_t, bool cancelling) {
            return ExportProgressText(m_Name, step, total, cancelling);
        });
    // A cancel is recognised by this exact error text and tested before the general case, which
    // would otherwise show it as a failure.
    if (result.error == "cancelled") {
        MessageBox("The export was cancelled; nothing was written.", "Message.", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!result.error.empty()) {
        MessageBox(("Cannot export: " + result.error).c_str(), "Error", MB_OK | MB_ICONERROR);
        return;
    }
    std::string report = "Exported " + std::to_string(result.animations) + " animations, " +
                         std::to_string(result.frames) + " frames on a sheet of " +
                         decoding::SizeText(result.width, result.height) + ":";
    for (const std::string& file : result.files) report += "\n" + file;
    KeepChoices(request);
    MessageBox(report.c_str(), "Message.", MB_OK | MB_ICONINFORMATION);
    EndDialog(IDOK);
}
