/*
 * Plays a model on a small stage inside a dialog: keys move the figure, a timer advances it, and
 * sounds follow. OnInitDialog loads strips, sounds and kept choices, then LayOutStage fits
 * everything to the window and builds the Stage. Key presses and ticks go to that Stage, which
 * answers with sound cues for Perform and a state that Render draws over the backdrop. Menu and
 * letter keys meet in ApplyCommand, which keeps the choices and refreshes note and picture.
 * SaveGif replays a walk on a Stage of its own through the same DrawStage.
 */
#include "model/Preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/PreviewView.h"
#include "image/ImageFile.h"
#include "kinestrip/FrameHeader.h"
#include "kinestrip/StripFacts.h"
#include "model/StageFit.h"
#include "model/WalkGif.h"
#include "model/rules/SoundFacts.h"
#include "res/Resources.h"
#include "ui/BitmapInfoHeader.h"
#include "ui/FileSelection.h"
#include "ui/FrameDrawing.h"
#include "ui/WindowPlacement.h"

using kinestrip::CFramePlayer;
using kinestrip::kMaxFrames;
using kinestrip::OpenedStrip;
using kinestrip::OpenStrip;
using kinestrip::StripFacts;

namespace {

// The ground line and the footprints on it, 0xRRGGBB.
constexpr std::uint32_t kGroundLine = 0x404040;
constexpr std::uint32_t kFootprint = 0xE03C14;
// LayOutStage places the ground line this far above the stage's bottom edge, which leaves the
// footprints their room.
constexpr int kGroundDepth = 14;  // pixels below the ground line
// Inside the group box: its frame lines, and its caption and note above.
constexpr int kFrameInset = 3;
constexpr int kStageTop = 30;

// The part after the last slash: "walk/move.ks" gives "move.ks", and a path without a slash comes
// back whole.
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The stage has one line for what could not be used: each file with the
// first words of why (Description tells the rest).
void AddProblem(std::string& problems, const std::string& name, const std::string& what) {
    if (!problems.empty()) problems += "; ";
    // Without a colon find gives npos and substr keeps the whole text.
    problems += name + ": " + what.substr(0, what.find(':'));
}

// A 32-bit block of width × height pixels, top row first.
BITMAPINFO TopDownBlock(int width, int height) {
    // The negative height is what tells GDI that the top row comes first.
    BITMAPINFO info{};
    info.bmiHeader = BitmapInfoHeader(width, -height, 32);
    return info;
}

// Rows [first, first + count) of a canvas, 0xRRGGBB.
std::vector<std::uint32_t> ReadRows(const CCanvas& canvas, int first, int count) {
    // At 32 bits a pixel rows need no padding, so width × count values hold them exactly.
    std::vector<std::uint32_t> pixels(std::size_t(canvas.Width()) * std::size_t(count));
    BITMAPINFO info = TopDownBlock(canvas.Width(), canvas.Height());
    GetDIBits(canvas.Dc(), canvas.Bitmap(), UINT(first), UINT(count), pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

void WriteRows(const CCanvas& canvas, int first, int count, const std::vector<std::uint32_t>& pixels) {
    // The header describes the band alone, count rows high, because pixels holds no other rows of
    // the canvas.
    const BITMAPINFO info = TopDownBlock(canvas.Width(), count);
    StretchDIBits(canvas.Dc(), 0, first, canvas.Width(), count, 0, 0, canvas.Width(), count, pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

// Blends two colours channel by channel, rounding to the nearest. With weight 1 of 4, a channel of
// 224 over one of 64 gives (224 + 192 + 2) / 4 = 104. The weight must not exceed `of`, or the
// unsigned subtraction wraps.
std::uint32_t Mix(std::uint32_t over, std::uint32_t under, unsigned weight, unsigned of) {
    std::uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        mixed |= std::uint32_t((a * weight + b * (of - weight) + of / 2) / of) << shift;
    }
    return mixed;
}

// Makes the frame current; NextFrame is the player's only way to move.
void ShowFrame(CFramePlayer& player, UINT index) {
    // The step count bounds the search: an index the player does not reach ends the loop after
    // FrameCount() moves instead of hanging the dialog.
    for (UINT steps = 0; player.CurrentFrame() != index && steps < player.FrameCount(); ++steps) player.NextFrame();
}

}  // namespace

// Settles the paths and no more. The files are loaded in OnInitDialog, when the window exists that
// LoadSound names as the receiver of notifications.
CPreview::CPreview(const ModelSources& fields, const std::string& modelFolder, CWnd* pParent)
    : CDialog(IDD_PREVIEW, pParent), m_Files(ModelFilesOf(fields, modelFolder)) {}

CPreview::~CPreview() = default;

void CPreview::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // CDialog::OnInitDialog runs this exchange, so the box has its window by the time the layout
    // is captured and the stage measured.
    DDX_Control(pDX, IDC_STAGE, m_StageBox);
}

BEGIN_MESSAGE_MAP(CPreview, CDialog)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
    ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
END_MESSAGE_MAP()

void CPreview::LoadStrip(Strip& strip, const std::string& path, const char* fixedName) {
    // Unchosen files are gathered apart from the problems, so that OnInitDialog can name them
    // together in one entry.
    if (path.empty()) {
        m_Unchosen.push_back(fixedName);
        return;
    }
    // One walk over the strip tells what it is and what the player loads.
    const OpenedStrip opened = OpenStrip(path, kMaxFrames);
    const StripFacts& facts = opened.facts;
    // The problem is noted but does not end the load: what decides is whether there are frames to
    // play.
    if (!facts.Usable()) AddProblem(m_Problems, NameOf(path), facts.problem);
    // A strip cut short still plays the whole records before the cut.
    if (facts.frames == 0) return;
    strip.player.Load(opened.file, opened.index);
    if (strip.player.FrameCount() == 0) return;
    const int width = strip.player.Header().width;
    // The header's height may be negative for a block stored top row first, so the row count comes
    // from FrameRows.
    const int height = int(kinestrip::FrameRows(strip.player.Header()));
    // Later code tells a strip it cannot draw by a frame count of 0, so when either canvas fails
    // the frames are given up too.
    if (!strip.plain.Create(width, height) || !strip.mirrored.Create(width, height)) {
        AddProblem(m_Problems, NameOf(path), "no memory to draw its frames");
        strip.player.FreeFrames();
        return;
    }
    FindFooting(strip);
}

// Finds the row the strip stands on and, for the walk, where its feet touch in each frame. The
// masks are built twice, once for the lowest row of the whole strip and once to measure contacts
// against it, since no frame can be measured before that row is known.
void CPreview::FindFooting(Strip& strip) {
    const kinestrip::FrameHeader& header = strip.player.Header();
    auto maskOf = [&](UINT frame) {
        return model::MaskOfFrameBlock(header.width, header.height,
                                       {strip.player.GetFrame(frame), std::size_t(header.imageSize)});
    };
    // One mask at a time: the lowest row first, then each frame against it.
    std::optional<int> lowest;
    for (UINT frame = 0; frame < strip.player.FrameCount(); ++frame) {
        const model::FrameMask mask = maskOf(frame);
        // The largest row wins, as rows count from the top: lowest rows of 60, 62 and 61 in three
        // frames give 62.
        if (const std::optional<int> row = model::GroundRow(std::span(&mask, 1)); row && (!lowest || *row > *lowest))
            lowest = row;
    }
    // A strip that is wholly black has no lowest row and stands on its bottom row instead.
    strip.feetRow = lowest.value_or(int(kinestrip::FrameRows(header)) - 1);
    // The jump needs no more than its feet row. Without a lowest row the contacts stay empty, and
    // kFitSpeed then finds no foot to fit.
    if (&strip != &m_Move || !lowest) return;
    for (UINT frame = 0; frame < strip.player.FrameCount(); ++frame)
        m_MoveContacts.push_back(model::ContactsOf(maskOf(frame), *lowest));
    // Entry i of both vectors belongs to move frame i; MakeStage hands them on as a pair.
    m_FootDown = model::FootDownFrames(m_MoveContacts);
}

void CPreview::LoadSound(CSoundPlayer& player, const std::string& path, const char* fixedName) {
    if (path.empty()) {
        m_Unchosen.push_back(fixedName);
        return;
    }
    const SoundFacts facts = SoundFactsOf(path);
    if (!facts.Playable()) {
        AddProblem(m_Problems, NameOf(path), facts.problem);
        return;
    }
    player.SetNotifyWindow(m_hWnd);
    // A sound that passes SoundFactsOf can still be refused by the player, so both are asked.
    if (!player.Open(path.c_str(), true)) AddProblem(m_Problems, NameOf(path), "not a sound the player can play");
}

BOOL CPreview::OnInitDialog() {
    CDialog::OnInitDialog();
    // Captured before RestoreWindowPlacement resizes the window, because the growth is reckoned
    // from the places the controls have now.
    m_Layout.Capture(m_hWnd, [stage = PlaceInDialog(m_StageBox.m_hWnd)](const RECT& r) {
        // The stage takes the room; the note above it widens with it, and
        // what lies under it moves down, the Close button to the right.
        if (r.left == stage.left && r.top == stage.top && r.right == stage.right && r.bottom == stage.bottom)
            return Growth{0, 0, 1, 1};
        // What lies under the stage moves down by the full growth, and to the right as well if it
        // starts in the right half. With a stage from 10 to 410 the middle is 210: a control at
        // 340 moves right, one at 20 keeps its column.
        if (r.top >= stage.bottom) return Growth{r.left > (stage.left + stage.right) / 2 ? 1.0 : 0.0, 1, 0, 0};
        if (r.top > stage.top) return Growth{0, 0, 1, 0};
        return Growth{};
    });
    LoadStrip(m_Move, m_Files.moveFrames, kModelFileNames[3]);
    LoadStrip(m_Jump, m_Files.jumpFrames, kModelFileNames[2]);
    LoadSound(m_MoveSound, m_Files.moveSound, kModelFileNames[1]);
    LoadSound(m_JumpSound, m_Files.jumpSound, kModelFileNames[0]);
    // The choices must be read before LoadPicture and LayOutStage, which take the backdrop, walk
    // speed and step sound from them.
    m_Choices = ReadStageChoices(ui::ProgramSettings());
    LoadPicture();
    if (!m_Unchosen.empty()) {
        std::string names;
        // Joined into one entry, such as "not chosen: move.ks, jump.wav".
        for (const char* name : m_Unchosen) names += (names.empty() ? "" : ", ") + std::string(name);
        AddProblem(m_Problems, "not chosen", names);
    }
    RestoreWindowPlacement(m_hWnd, "preview");
    LayOutStage();
    // Started last, when the stage that a tick advances has been built.
    SetTimer(kStageTimer, kStageIntervalMs, nullptr);
    return TRUE;
}

void CPreview::OnSize(UINT, int cx, int cy) {
    // The controls move first, since LayOutStage measures the stage's box as it stands.
    m_Layout.Apply(cx, cy);
    LayOutStage();
}

// Measures the box and rebuilds what depends on its size: canvases, ground line, scale and the
// Stage. The Stage is a new one, so a walk under way starts over when the window is resized.
void CPreview::LayOutStage() {
    RECT box;
    m_StageBox.GetClientRect(&box);
    m_StageRect = {box.left + kFrameInset, box.top + kStageTop, box.right - kFrameInset, box.bottom - kFrameInset};
    const int stageWidth = std::max(1, int(m_StageRect.right - m_StageRect.left));
    // The minimum of 16 rows keeps m_GroundY at 2 or more however small the window gets; a stage
    // 200 high has its ground at 186.
    const int stageHeight = std::max(kGroundDepth + 2, int(m_StageRect.bottom - m_StageRect.top));
    m_GroundY = stageHeight - kGroundDepth;
    m_Back.Create(stageWidth, stageHeight);
    PaintBackdrop(stageWidth, stageHeight);

    // One scale for both strips, so that a jump is as big as a walk: the
    // largest frame of either fits, with room for its jump.
    int widest = 0, tallest = 0;
    for (const Strip* strip : {&m_Move, &m_Jump}) {
        if (strip->player.FrameCount() == 0) continue;
        widest = std::max(widest, strip->plain.Width());
        tallest = std::max(tallest, strip->plain.Height());
    }
    // The height offered is m_GroundY and not the full stage, because the figure stands above the
    // ground line.
    m_Fit = FitOnStage(widest, tallest, stageWidth, m_GroundY);
    for (Strip* strip : {&m_Move, &m_Jump}) {
        strip->drawnWidth = m_Fit.Scaled(strip->plain.Width());
        strip->drawnHeight = m_Fit.Scaled(strip->plain.Height());
    }

    m_StageLayout.width = stageWidth;
    m_StageLayout.moveWidth = m_Move.drawnWidth;
    m_StageLayout.jumpWidth = m_Jump.drawnWidth;
    // Reckoned from the taller strip, since a model without jump frames is drawn with its move
    // frames in the air.
    m_StageLayout.jumpHeight = JumpHeightOnStage(std::max(m_Move.drawnHeight, m_Jump.drawnHeight), m_GroundY);
    m_StageLayout.moveFrames = m_Move.player.FrameCount();
    m_StageLayout.jumpFrames = m_Jump.player.FrameCount();
    m_StageLayout.fit = m_Fit;
    // MakeStage copies m_StageLayout, so the layout has to be complete by here.
    m_Stage = MakeStage();
    ShowNote();
    Render();
}

// Builds a fresh Stage from the current layout and choices. LayOutStage makes the live one with
// it, and the fixed GIF starts from one of its own, whatever the live one is doing.
std::unique_ptr<Stage> CPreview::MakeStage() const {
    auto stage = std::make_unique<Stage>(m_StageLayout);
    stage->SetWalkSpeed(m_Choices.walkSpeed);
    stage->SetStepSound(m_Choices.stepSound);
    // The contacts as drawn: each run covers the stage columns its frame columns land on.
    std::vector<std::vector<model::Contact>> drawn;
    for (const std::vector<model::Contact>& frame : m_MoveContacts) {
        // A frame without contacts still adds its empty list, or the later frames would slip
        // against m_FootDown.
        std::vector<model::Contact>& runs = drawn.emplace_back();
        for (const model::Contact& run : frame) {
            const int left = m_Fit.Position(run.left);
            // The right edge is the column before the one where the next frame column lands: if
            // Position doubles, the run 3 to 5 becomes 6 to 11. Where shrinking puts that edge
            // left of the start, max keeps the run one column wide.
            runs.push_back({left, std::max(left, m_Fit.Position(run.right + 1) - 1)});
        }
    }
    stage->SetFooting(std::move(drawn), m_FootDown);
    return stage;
}

void CPreview::LoadPicture() {
    // Both are cleared first, so that neither an old picture nor its problem outlives a change of
    // backdrop.
    m_BackdropProblem.clear();
    m_Picture.Release();
    if (m_Choices.backdrop != Backdrop::Picture) return;
    decoding::Problem problem{};
    const std::optional<image::Picture> picture = image::ReadImageFile(m_Choices.picture, problem);
    if (!picture) {
        AddProblem(m_BackdropProblem, NameOf(m_Choices.picture), problem.reason);
        return;
    }
    if (!m_Picture.Create(picture->width, picture->rows())) {
        AddProblem(m_BackdropProblem, NameOf(m_Choices.picture), "no memory to draw it");
        return;
    }
    DrawFrameBlock(m_Picture.Dc(), 0, 0, kinestrip::MakeFrameHeader(picture->width, picture->height),
                   picture->frame.data());
}

void CPreview::PaintBackdrop(int width, int height) {
    if (!m_Backdrop.Create(width, height)) return;
    // A chosen picture that could not be loaded has no Dc, and the stage falls back to the dialog
    // colour below.
    if (m_Choices.backdrop == Backdrop::Picture && m_Picture.Dc()) {
        // The picture fills the whole stage and is stretched to its shape, whatever its own
        // proportions.
        StretchBlt(m_Backdrop.Dc(), 0, 0, width, height, m_Picture.Dc(), 0, 0, m_Picture.Width(), m_Picture.Height(),
                   SRCCOPY);
        return;
    }
    // The editor's own backgrounds, so that the program has one checkerboard.
    const std::vector<std::uint32_t> pixels =
        ComposeFrame({}, width, height, {0, 0, width, height}, PreviewZoom::One,
                     m_Choices.backdrop == Backdrop::Checkerboard ? PreviewBackground::Checkerboard
                                                                  : PreviewBackground::DialogColour);
    WriteRows(m_Backdrop, 0, height, pixels);
}

// Writes the line above the stage: the answer to the last command, the standing settings, then the
// problems. A fit of 2.6 within the speed limits begins "fitted 2.6 px/frame; 3 px/frame".
void CPreview::ShowNote() {
    char speed[32];
    std::snprintf(speed, sizeof speed, "%d px/frame", m_Choices.walkSpeed);
    std::string note = m_Said.empty() ? "" : m_Said + "; ";
    note += std::string(speed) + " \u00b7 " + m_Fit.Text() + " \u00b7 steps " +
            (m_Choices.stepSound == StepSound::Loop ? "looped" : "on contact");
    for (const std::string* problems : {&m_BackdropProblem, &m_Problems})
        if (!problems->empty()) note += "; " + *problems;
    if (CWnd* noteLine = GetDlgItem(IDC_STAGE_NOTE)) noteLine->SetWindowText(note.c_str());
}

// Turns a key into the command the menu would give and tells whether it was one.
// PreTranslateMessage offers the other keys to the Stage.
bool CPreview::ApplyKey(UINT key) {
    switch (key) {
        // On a US keyboard these two are the [ and ] keys.
        case VK_OEM_4: return ApplyCommand(kSlowerWalk);
        case VK_OEM_6: return ApplyCommand(kFasterWalk);
        case VK_OEM_PLUS: return ApplyCommand(kFitSpeed);
        case 'G': return ApplyCommand(kToggleGroundLine);
        case 'R': return ApplyCommand(kRecordGif);
        case 'F': return ApplyCommand(kToggleFootprints);
        // The menu has a command for each mode; the key picks the one not in force.
        case 'S': return ApplyCommand(m_Choices.stepSound == StepSound::Loop ? kStepsOnContact : kStepsLooped);
        default: return false;
    }
}

// Carries out a command from the menu, a key or the recording's time limit. False means an unknown
// command, which leaves the choices unsaved; a handled one falls through to the common end that
// keeps the choices, writes the note and draws.
bool CPreview::ApplyCommand(UINT command) {
    m_Said.clear();
    switch (command) {
        case kSlowerWalk:
        case kFasterWalk:
            // At either limit the speed stays where it is.
            m_Choices.walkSpeed = std::clamp(m_Choices.walkSpeed + (command == kFasterWalk ? 1 : -1),
                                             Stage::kSlowestWalk, Stage::kFastestWalk);
            m_Stage->SetWalkSpeed(m_Choices.walkSpeed);
            break;
        case kFitSpeed:
            if (const std::optional<double> fitted = model::FittedWalkSpeed(m_MoveContacts)) {
                // The Stage takes whole pixels, so 2.6 becomes 3 while the note tells the
                // unrounded value. A strip whose feet move forward fits a negative speed, which
                // the clamp brings up to at least kSlowestWalk.
                m_Choices.walkSpeed = std::clamp(int(std::lround(*fitted)), Stage::kSlowestWalk, Stage::kFastestWalk);
                m_Stage->SetWalkSpeed(m_Choices.walkSpeed);
                char said[48];
                std::snprintf(said, sizeof said, "fitted %.1f px/frame", *fitted);
                m_Said = said;
            } else {
                m_Said = "no foot stays down: the speed is kept";
            }
            break;
        case kStepsLooped:
        case kStepsOnContact: {
            const StepSound mode = command == kStepsLooped ? StepSound::Loop : StepSound::OnContact;
            // Choosing the mode in force must not cut off a loop that is playing and start it
            // again.
            if (mode == m_Choices.stepSound) break;
            // A looping sound would play on unheeded: the walk starts it anew.
            if (m_Stage->State().walking && m_Choices.stepSound == StepSound::Loop) Perform({SoundCue::StopMove});
            m_Choices.stepSound = mode;
            m_Stage->SetStepSound(mode);
            if (m_Stage->State().walking && mode == StepSound::Loop) Perform({SoundCue::LoopMove});
            break;
        }
        case kToggleGroundLine: m_Choices.groundLine = !m_Choices.groundLine; break;
        case kToggleFootprints: m_Choices.footprints = !m_Choices.footprints; break;
        case kBackdropDialogColour:
        case kBackdropCheckerboard:
        case kBackdropPicture: {
            if (command == kBackdropPicture) {
                const std::optional<std::string> chosen =
                    SelectFile(FileDialogKind::Open, {"Pictures (*.png, *.bmp)", "*.png;*.bmp", "Any Files", "*.*"});
                // Returns before a choice is touched, so a cancelled selection keeps the backdrop
                // as it was.
                if (!chosen) return true;
                m_Choices.picture = *chosen;
            }
            m_Choices.backdrop = command == kBackdropDialogColour   ? Backdrop::DialogColour
                                 : command == kBackdropCheckerboard ? Backdrop::Checkerboard
                                                                    : Backdrop::Picture;
            // Loaded before painting, because PaintBackdrop draws from m_Picture.
            LoadPicture();
            PaintBackdrop(m_Back.Width(), m_Back.Height());
            break;
        }
        case kSaveGif: SaveGif(*MakeStage(), FixedWalk(), kRecordedTicks); break;
        case kRecordGif: ToggleRecording(); break;
        default: return false;
    }
    KeepStageChoices(m_Choices, ui::ProgramSettings());
    ShowNote();
    Render();
    return true;
}

LRESULT CPreview::OnContextMenu(WPARAM wParam, LPARAM lParam) {
    // The menu key asks for it wherever the focus is: the stage is what the
    // dialog shows.
    const bool fromKey = lParam == -1;
    // A right click outside the stage's box goes on to the default handling, as does a call that
    // comes before the stage exists.
    if ((!fromKey && reinterpret_cast<HWND>(wParam) != m_StageBox.m_hWnd) || !m_Stage) return Default();
    // The casts through SHORT keep the sign: on a monitor left of or above the main one, screen
    // coordinates are negative.
    POINT at{SHORT(LOWORD(UINT_PTR(lParam))), SHORT(HIWORD(UINT_PTR(lParam)))};
    if (fromKey) {
        // From the keyboard: inside the stage's top left corner.
        RECT stage;
        m_StageBox.GetWindowRect(&stage);
        at = {stage.left + m_StageRect.left + 8, stage.top + m_StageRect.top + 8};
    }
    // A menu closed without a choice gives 0, and nothing is applied.
    if (const UINT command = ChooseStageCommand(m_hWnd, at, m_Choices)) ApplyCommand(command);
    return 0;
}

void CPreview::ToggleRecording() {
    if (!m_Recording) {
        // The start is a copy of the live Stage, so the replay sets out from the very place and
        // pose in which the recording began.
        m_Recording = Recording{std::make_unique<Stage>(*m_Stage), {}, 0};
        m_Choices.recording = true;
        m_Said = "recording: walk and jump, then R to save";
        return;
    }
    // Taken out and reset before the file dialog opens. That dialog runs its own message loop, in
    // which the stage timer goes on ticking; a recording still in place would grow there and could
    // reach its limit a second time.
    const Recording recording = std::move(*m_Recording);
    m_Recording.reset();
    m_Choices.recording = false;
    // A recording ended at once still shows the stage as it stood.
    SaveGif(*recording.start, recording.keys, std::max(recording.ticks, 1u));
}

// Replays keys from a copy of start and writes the given number of ticks as frames. The outcome
// goes into m_Said, which ApplyCommand shows after the call.
void CPreview::SaveGif(const Stage& start, const std::vector<WalkKey>& keys, unsigned ticks) {
    const std::optional<std::string> chosen =
        SelectFile(FileDialogKind::Save, {"GIF Files (*.gif)", "*.gif", "Any Files", "*.*"});
    if (!chosen) return;
    // The walk starts over on a stage of its own, drawn off screen.
    std::unique_ptr<Stage> walk;
    unsigned ticked = 0;
    std::size_t nextKey = 0;
    CCanvas canvas;
    // Same size as the live canvas, because the Stage's positions and m_GroundY were laid out for
    // it.
    if (!canvas.Create(m_Back.Width(), m_Back.Height())) {
        m_Said = "no memory to draw the walk";
        return;
    }
    std::string error;
    const bool written = WriteWalkGif(
        *chosen, canvas.Width(), canvas.Height(), ticks,
        [&](unsigned frame, std::vector<std::uint32_t>& pixels) {
            // Frame n shows the walk after n + 1 ticks. The walk cannot go back, so a request for
            // an earlier frame begins it anew: after frame 9, with 10 ticks done, frame 0 restarts
            // and ticks once. Asking for the same frame again just redraws it.
            if (!walk || ticked > frame + 1) walk = std::make_unique<Stage>(start), ticked = 0, nextKey = 0;
            while (ticked < frame + 1) StepWalk(*walk, keys, ticked++, nextKey);
            // Draws with the strips the live stage uses too; their shown indexes tell DrawStage
            // when the other walk left a different frame there.
            DrawStage(*walk, canvas);
            pixels = ReadRows(canvas, 0, canvas.Height());
            return true;
        },
        error);
    m_Said = written ? "saved " + NameOf(*chosen) : "not saved: " + error;
}

BOOL CPreview::PreTranslateMessage(MSG* pMsg) {
    // The stage takes the arrows, so they do not move the focus, and the
    // keys of its choices.
    if (m_Stage && pMsg->message == WM_KEYDOWN && ApplyKey(UINT(pMsg->wParam))) return TRUE;
    if (m_Stage && pMsg->message == WM_KEYDOWN) {
        std::vector<SoundCue> cues;
        // Kept to compare with the state after the press.
        const StageState before = m_Stage->State();
        if (m_Stage->Press(UINT(pMsg->wParam), cues)) {
            // Keys the Stage took are recorded with the tick count so far, the time at which the
            // replay hands them over again.
            if (m_Recording) m_Recording->keys.push_back({m_Recording->ticks, true, UINT(pMsg->wParam)});
            Perform(cues);
            // A held key repeats: only a press that changed the stage (a jump) draws it now.
            if (!(m_Stage->State() == before)) Render();
            return TRUE;
        }
    }
    // Release stands last in the condition because it acts on the Stage and must run for key
    // releases alone.
    if (m_Stage && pMsg->message == WM_KEYUP && m_Stage->Release(UINT(pMsg->wParam))) {
        if (m_Recording) m_Recording->keys.push_back({m_Recording->ticks, false, UINT(pMsg->wParam)});
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CPreview::OnPaint() {
    // The base class comes first: Render draws straight onto the box's window and would be painted
    // over otherwise.
    CDialog::OnPaint();
    Render();
}

void CPreview::OnTimer(UINT nIDEvent) {
    if (nIDEvent == kStageTimer && m_Stage) {
        std::vector<SoundCue> cues;
        const StageState before = m_Stage->State();
        // Asked before the tick, so that the tick which removes the last mark still redraws the
        // stage without it.
        const bool marksFade = m_Choices.footprints && !m_Stage->Footprints().empty();
        m_Stage->Tick(cues);
        Perform(cues);
        // Counted after the tick, so a key pressed from now on belongs to the next one. At the
        // limit the recording ends through the same command as the R key and goes on to be saved.
        if (m_Recording && ++m_Recording->ticks >= kLongestRecording) ApplyCommand(kRecordGif);
        // Standing still, with no mark fading, the stage stays as drawn.
        if (!(m_Stage->State() == before) || marksFade) Render();
    } else if (nIDEvent == kFadeTimer && m_FadeTicksLeft > 0) {
        m_MoveSound.FadeStep(kFadeTimer);
        // The last step of the fade also stops the sound and brings the volume back.
        if (--m_FadeTicksLeft == 0) EndFade();
    } else {
        CDialog::OnTimer(nIDEvent);
    }
}

// Carries out the Stage's cues in order. Cues that start a sound end a running fade first, since
// its next steps would quiet the new sound and its end would stop the move sound.
void CPreview::Perform(const std::vector<SoundCue>& cues) {
    for (const SoundCue cue : cues) {
        switch (cue) {
            case SoundCue::LoopMove:
                if (m_FadeTicksLeft > 0) EndFade();
                // Set before playing, as OnMciNotify repeats the sound while this holds.
                m_MoveLooping = true;
                // With notify: its end comes back here and starts it again.
                m_MoveSound.Play(true, true);
                break;
            case SoundCue::FadeMove:
                // Cleared first, or the sound reaching its end during the fade would be started
                // again.
                m_MoveLooping = false;
                // The fade lowers the volume of the whole output, so it
                // runs only while nothing else plays.
                m_FadeTicksLeft = kFadeTicks;
                // Stays set after the fade, so that OnDestroy knows the volume was touched.
                m_VolumeFaded = true;
                // The + 1 makes up for the rounded division, so that kFadeTicks steps cover the
                // whole range: with 10 ticks the step is 6554, and ten of them make 65540, past
                // 0xFFFF. If the fade cannot start, the sound is ended at once.
                if (!m_MoveSound.StartFade(kFadeTimer, LONG(0xFFFF / kFadeTicks + 1))) EndFade();
                break;
            case SoundCue::StopMove:
                m_MoveLooping = false;
                if (m_FadeTicksLeft > 0) EndFade();
                m_MoveSound.Stop(false);
                break;
            case SoundCue::PlayJump:
                if (m_FadeTicksLeft > 0) EndFade();
                m_JumpSound.Play(true, false);
                break;
            case SoundCue::PlayStep:
                if (m_FadeTicksLeft > 0) EndFade();
                // Played once and without a notification, so it does not repeat.
                m_MoveSound.Play(true, false);
                break;
        }
    }
}

// Ends a fade early or at its last step. The count goes to 0 first, so a late fade message is left
// to CDialog::OnTimer, and the sound stops before the volume returns, or its rest would be heard
// at full strength.
void CPreview::EndFade() {
    m_FadeTicksLeft = 0;
    m_MoveSound.StopFade();
    m_MoveSound.Stop(false);
    RestoreWaveVolume();
}

LRESULT CPreview::OnMciNotify(WPARAM code, LPARAM device) {
    // A play that was stopped or replaced reports another code, so this repeats the sound just
    // when it ran to its end. The device is compared because more than one sound may report to
    // this window.
    if (code == MCI_NOTIFY_SUCCESSFUL && m_MoveLooping && MCIDEVICEID(device) == m_MoveSound.DeviceID())
        m_MoveSound.Play(true, true);
    return 0;
}

void CPreview::OnDestroy() {
    KeepWindowPlacement(m_hWnd, "preview");
    KillTimer(kStageTimer);
    // Cleared before the sounds are stopped, so that a notification still on its way does not
    // start the loop again.
    m_MoveLooping = false;
    if (m_FadeTicksLeft > 0) EndFade();
    // Only a fade of ours changed the volume; the recorded one may be
    // another's, or none.
    if (m_VolumeFaded) RestoreWaveVolume();
    m_MoveSound.Stop(false);
    m_JumpSound.Stop(false);
    // Written as the Preview closes: a crash later in the run loses none of
    // its choices.
    ui::ProgramSettings().Save();
    CDialog::OnDestroy();
}

// Draws a Stage, live or replayed, onto a canvas of the stage's size: backdrop, ground, then the
// figure. At scale 1 with the ground at 186 and a feet row of 62, the frame's top is 186 - 63 =
// 123, which puts the feet on row 185; a lift of 10 raises the top to 113.
void CPreview::DrawStage(const Stage& stage, const CCanvas& target) {
    const HDC back = target.Dc();
    BitBlt(back, 0, 0, target.Width(), target.Height(), m_Backdrop.Dc(), 0, 0, SRCCOPY);
    DrawGround(stage, target);

    const StageState& state = stage.State();
    // Without jump frames the figure keeps its move frame in the air.
    const bool jumpFrame = state.Jumping() && m_Jump.player.FrameCount() > 0;
    Strip& strip = jumpFrame ? m_Jump : m_Move;
    const UINT frame = jumpFrame ? stage.JumpFrame() : state.moveFrame;
    // With no frames to draw, the stage still shows its backdrop and ground.
    if (strip.player.FrameCount() == 0) return;
    const int frameWidth = strip.plain.Width(), frameHeight = strip.plain.Height();
    // The canvas keeps the last frame drawn, so the player is moved and the frame decoded again
    // just when the index changes.
    if (strip.shown != frame) {
        ShowFrame(strip.player, frame);
        DrawCurrentFrame(strip.plain.Dc(), 0, 0, strip.player);
        strip.shown = frame;
    }
    const bool left = state.facing == Facing::Left;
    // The mirrored copy has its own index because it is made on demand, for a figure facing left.
    // It is taken from plain, which holds the right frame by now.
    if (left && strip.shownMirrored != frame) {
        // Mirrored: the frame's first column lands at the right.
        StretchBlt(strip.mirrored.Dc(), frameWidth, 0, -frameWidth, frameHeight, strip.plain.Dc(), 0, 0, frameWidth,
                   frameHeight, SRCCOPY);
        strip.shownMirrored = frame;
    }
    const CCanvas& source = left ? strip.mirrored : strip.plain;
    // The feet row stands on the ground line, just above it.
    const int top = m_GroundY - m_Fit.Position(strip.feetRow + 1) - state.lift;
    // Black is the frames' background: it lets the stage show through.
    TransparentBlt(back, state.x, top, strip.drawnWidth, strip.drawnHeight, source.Dc(), 0, 0, frameWidth, frameHeight,
                   RGB(0, 0, 0));
}

// Reads the rows from the ground line down, changes them in memory and writes them back, so that
// marks can blend with whatever backdrop is there.
void CPreview::DrawGround(const Stage& stage, const CCanvas& target) {
    if (!m_Choices.groundLine && !m_Choices.footprints) return;
    const int width = target.Width();
    const int rows = std::min(kFootprintRows, target.Height() - m_GroundY);
    std::vector<std::uint32_t> band = ReadRows(target, m_GroundY, rows);
    // Fills the first row of the band, which is row m_GroundY; footprints are mixed over it
    // afterwards.
    if (m_Choices.groundLine) std::fill_n(band.begin(), width, kGroundLine);
    if (m_Choices.footprints) {
        // A mark fades from its own colour into what lies under it over its second.
        for (const Footprint& mark : stage.Footprints()) {
            // A new mark has the full weight and one of half its lifetime has half. The age must
            // not pass kFootprintTicks, or the unsigned weight wraps.
            const unsigned weight = Stage::kFootprintTicks - mark.age;
            for (int y = 0; y < rows; ++y)
                for (int x = std::max(0, mark.left); x <= std::min(width - 1, mark.right); ++x) {
                    // Mixed in place, so where marks overlap the later one blends into the
                    // earlier.
                    std::uint32_t& p = band[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    p = Mix(kFootprint, p, weight, Stage::kFootprintTicks);
                }
        }
    }
    WriteRows(target, m_GroundY, rows, band);
}

void CPreview::Render() {
    // A paint or size message can arrive before the stage and its canvases are made.
    if (!m_Stage || !m_Back.Dc() || !m_Backdrop.Dc()) return;
    // The picture is finished off screen and copied over in one go, which keeps the stage from
    // flickering.
    DrawStage(*m_Stage, m_Back);
    const HDC screen = ::GetDC(m_StageBox.m_hWnd);
    BitBlt(screen, m_StageRect.left, m_StageRect.top, m_Back.Width(), m_Back.Height(), m_Back.Dc(), 0, 0, SRCCOPY);
    ::ReleaseDC(m_StageBox.m_hWnd, screen);
}
