#include "model/Preview.h"

#include <algorithm>

#include "kinestrip/StripFacts.h"
#include "model/StageFit.h"
#include "ui/WindowSize.h"
#include "res/Resources.h"
#include "sound/SoundFacts.h"
#include "ui/FrameDrawing.h"
#include "ui/BitmapInfoHeader.h"

using kinestrip::CFramePlayer;
using kinestrip::StripFacts;
using kinestrip::OpenStrip;
using kinestrip::OpenedStrip;
using kinestrip::kMaxFrames;

namespace {

// The stage's colours: a plain sky, the ground line, the ground.
constexpr DWORD kSky = 0xE0ECF4;
constexpr DWORD kGroundLine = 0x404040;
constexpr DWORD kGround = 0xB8C4A0;
constexpr int kGroundDepth = 14;  // pixels below the ground line
// Inside the group box: its frame lines, and its caption and note above.
constexpr int kFrameInset = 3;
constexpr int kStageTop = 30;

// The path of a file of the model: its field, or its fixed name in the folder.
std::string PathOf(const std::string& field, const std::string& folder, const char* fixedName) {
    if (!field.empty()) return field;
    return folder.empty() ? std::string() : FolderPrefix(folder) + fixedName;
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The stage has one line for what could not be used: each file with the
// first words of why (Description tells the rest).
void AddProblem(std::string& problems, const std::string& name, const std::string& what) {
    if (!problems.empty()) problems += "; ";
    problems += name + ": " + what.substr(0, what.find(':'));
}

// Makes the frame current; NextFrame is the player's only way to move.
void ShowFrame(CFramePlayer& player, UINT index) {
    for (UINT steps = 0; player.CurrentFrame() != index && steps < player.FrameCount(); ++steps) player.NextFrame();
}

}  // namespace

CPreview::CPreview(const ModelSources& fields, const std::string& modelFolder, CWnd* pParent)
    : CDialog(IDD_PREVIEW, pParent),
      m_Files{PathOf(fields.jumpSound, modelFolder, kModelFileNames[0]),
              PathOf(fields.moveSound, modelFolder, kModelFileNames[1]),
              PathOf(fields.jumpFrames, modelFolder, kModelFileNames[2]),
              PathOf(fields.moveFrames, modelFolder, kModelFileNames[3])} {}

CPreview::~CPreview() = default;

void CPreview::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STAGE, m_StageBox);
}

BEGIN_MESSAGE_MAP(CPreview, CDialog)
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
END_MESSAGE_MAP()

void CPreview::LoadStrip(Strip& strip, const std::string& path, const char* fixedName) {
    if (path.empty()) {
        m_Unchosen.push_back(fixedName);
        return;
    }
    // One walk over the strip tells what it is and what the player loads.
    const OpenedStrip opened = OpenStrip(path, kMaxFrames);
    const StripFacts& facts = opened.facts;
    if (!facts.Usable()) AddProblem(m_Problems, NameOf(path), facts.problem);
    // A strip cut short still plays the whole records before the cut.
    if (facts.frames == 0) return;
    strip.player.Load(opened.file, opened.index);
    if (strip.player.FrameCount() == 0) return;
    const int width = strip.player.Header().width;
    const int height = std::abs(strip.player.Header().height);
    if (!strip.plain.Create(width, height) || !strip.mirrored.Create(width, height)) {
        AddProblem(m_Problems, NameOf(path), "no memory to draw its frames");
        strip.player.FreeFrames();
        return;
    }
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
    if (!player.Open(path.c_str(), true)) AddProblem(m_Problems, NameOf(path), "not a sound the player can play");
}

BOOL CPreview::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Layout.Capture(m_hWnd, [stage = PlaceInDialog(m_StageBox.m_hWnd)](const RECT& r) {
        // The stage takes the room; the note above it widens with it, and
        // what lies under it moves down, the Close button to the right.
        if (r.left == stage.left && r.top == stage.top && r.right == stage.right && r.bottom == stage.bottom)
            return Growth{0, 0, 1, 1};
        if (r.top >= stage.bottom) return Growth{r.left > (stage.left + stage.right) / 2 ? 1.0 : 0.0, 1, 0, 0};
        if (r.top > stage.top) return Growth{0, 0, 1, 0};
        return Growth{};
    });
    LoadStrip(m_Move, m_Files.moveFrames, kModelFileNames[3]);
    LoadStrip(m_Jump, m_Files.jumpFrames, kModelFileNames[2]);
    LoadSound(m_MoveSound, m_Files.moveSound, kModelFileNames[1]);
    LoadSound(m_JumpSound, m_Files.jumpSound, kModelFileNames[0]);
    if (!m_Unchosen.empty()) {
        std::string names;
        for (const char* name : m_Unchosen) names += (names.empty() ? "" : ", ") + std::string(name);
        AddProblem(m_Problems, "not chosen", names);
    }
    RestoreWindowSize(m_hWnd, "preview");
    LayOutStage();
    SetTimer(kStageTimer, kStageIntervalMs, nullptr);
    return TRUE;
}

void CPreview::OnSize(UINT, int cx, int cy) {
    m_Layout.Apply(cx, cy);
    LayOutStage();
}

void CPreview::LayOutStage() {
    RECT box;
    m_StageBox.GetClientRect(&box);
    m_StageRect = {box.left + kFrameInset, box.top + kStageTop, box.right - kFrameInset, box.bottom - kFrameInset};
    const int stageWidth = std::max(1, int(m_StageRect.right - m_StageRect.left));
    const int stageHeight = std::max(kGroundDepth + 2, int(m_StageRect.bottom - m_StageRect.top));
    m_GroundY = stageHeight - kGroundDepth;
    m_Back.Create(stageWidth, stageHeight);
    // The backdrop is one column, stretched across the stage once.
    std::vector<DWORD> column(std::size_t(stageHeight), kSky);
    std::fill(column.begin() + m_GroundY, column.end(), kGround);
    column[std::size_t(m_GroundY)] = column[std::size_t(m_GroundY) + 1] = kGroundLine;
    BITMAPINFO info{};
    info.bmiHeader = BitmapInfoHeader(1, -stageHeight, 32);  // top row first
    if (m_Backdrop.Create(stageWidth, stageHeight))
        StretchDIBits(m_Backdrop.Dc(), 0, 0, stageWidth, stageHeight, 0, 0, 1, stageHeight, column.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);

    // One scale for both strips, so that a jump is as big as a walk: the
    // largest frame of either fits, with room for its jump.
    int widest = 0, tallest = 0;
    for (const Strip* strip : {&m_Move, &m_Jump}) {
        if (strip->player.FrameCount() == 0) continue;
        widest = std::max(widest, strip->plain.Width());
        tallest = std::max(tallest, strip->plain.Height());
    }
    m_Fit = FitOnStage(widest, tallest, stageWidth, m_GroundY);
    for (Strip* strip : {&m_Move, &m_Jump}) {
        strip->drawnWidth = m_Fit.Scaled(strip->plain.Width());
        strip->drawnHeight = m_Fit.Scaled(strip->plain.Height());
    }
    std::string note = m_Problems;
    if (!m_Fit.Whole()) note = m_Fit.Text() + (note.empty() ? "" : "; " + note);
    if (CWnd* noteLine = GetDlgItem(IDC_STAGE_NOTE)) noteLine->SetWindowText(note.c_str());

    StageLayout layout;
    layout.width = stageWidth;
    layout.moveWidth = m_Move.drawnWidth;
    layout.jumpWidth = m_Jump.drawnWidth;
    layout.jumpHeight = JumpHeightOnStage(std::max(m_Move.drawnHeight, m_Jump.drawnHeight), m_GroundY);
    layout.moveFrames = m_Move.player.FrameCount();
    layout.jumpFrames = m_Jump.player.FrameCount();
    m_Stage = std::make_unique<Stage>(layout);
    Render();
}

BOOL CPreview::PreTranslateMessage(MSG* pMsg) {
    // The stage takes the arrows, so they do not move the focus.
    if (m_Stage && pMsg->message == WM_KEYDOWN) {
        std::vector<SoundCue> cues;
        const StageState before = m_Stage->State();
        if (m_Stage->Press(UINT(pMsg->wParam), cues)) {
            Perform(cues);
            // A held key repeats: only a press that changed the stage (a jump) draws it now.
            if (!(m_Stage->State() == before)) Render();
            return TRUE;
        }
    }
    if (m_Stage && pMsg->message == WM_KEYUP && m_Stage->Release(UINT(pMsg->wParam))) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CPreview::OnTimer(UINT nIDEvent) {
    if (nIDEvent == kStageTimer && m_Stage) {
        std::vector<SoundCue> cues;
        const StageState before = m_Stage->State();
        m_Stage->Tick(cues);
        Perform(cues);
        // Standing still, the stage stays as drawn.
        if (!(m_Stage->State() == before)) Render();
    } else if (nIDEvent == kFadeTimer && m_FadeTicksLeft > 0) {
        m_MoveSound.FadeStep(kFadeTimer);
        if (--m_FadeTicksLeft == 0) EndFade();
    } else {
        CDialog::OnTimer(nIDEvent);
    }
}

void CPreview::Perform(const std::vector<SoundCue>& cues) {
    for (const SoundCue cue : cues) {
        switch (cue) {
            case SoundCue::LoopMove:
                if (m_FadeTicksLeft > 0) EndFade();
                m_MoveLooping = true;
                // With notify: its end comes back here and starts it again.
                m_MoveSound.Play(true, true);
                break;
            case SoundCue::FadeMove:
                m_MoveLooping = false;
                // The fade lowers the volume of the whole output, so it
                // runs only while nothing else plays.
                m_FadeTicksLeft = kFadeTicks;
                m_VolumeFaded = true;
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
                m_MoveSound.Play(true, false);
                break;
        }
    }
}

void CPreview::EndFade() {
    m_FadeTicksLeft = 0;
    m_MoveSound.StopFade();
    m_MoveSound.Stop(false);
    RestoreWaveVolume();
}

LRESULT CPreview::OnMciNotify(WPARAM code, LPARAM device) {
    if (code == MCI_NOTIFY_SUCCESSFUL && m_MoveLooping && MCIDEVICEID(device) == m_MoveSound.DeviceID())
        m_MoveSound.Play(true, true);
    return 0;
}

void CPreview::OnDestroy() {
    KeepWindowSize(m_hWnd, "preview");
    KillTimer(kStageTimer);
    m_MoveLooping = false;
    if (m_FadeTicksLeft > 0) EndFade();
    // Only a fade of ours changed the volume; the recorded one may be
    // another's, or none.
    if (m_VolumeFaded) RestoreWaveVolume();
    m_MoveSound.Stop(false);
    m_JumpSound.Stop(false);
    CDialog::OnDestroy();
}

void CPreview::Render() {
    if (!m_Stage || !m_Back.Dc() || !m_Backdrop.Dc()) return;
    const HDC back = m_Back.Dc();
    const int width = m_Back.Width(), height = m_Back.Height();

    BitBlt(back, 0, 0, width, height, m_Backdrop.Dc(), 0, 0, SRCCOPY);

    const StageState& state = m_Stage->State();
    const bool jumpFrame = state.Jumping() && m_Jump.player.FrameCount() > 0;
    Strip& strip = jumpFrame ? m_Jump : m_Move;
    const UINT frame = jumpFrame ? m_Stage->JumpFrame() : state.moveFrame;
    if (strip.player.FrameCount() > 0) {
        const int frameWidth = strip.plain.Width(), frameHeight = strip.plain.Height();
        if (strip.shown != frame) {
            ShowFrame(strip.player, frame);
            DrawCurrentFrame(strip.plain.Dc(), 0, 0, strip.player);
            strip.shown = frame;
        }
        const bool left = state.facing == Facing::Left;
        if (left && strip.shownMirrored != frame) {
            // Mirrored: the frame's first column lands at the right.
            StretchBlt(strip.mirrored.Dc(), frameWidth, 0, -frameWidth, frameHeight, strip.plain.Dc(), 0, 0,
                       frameWidth, frameHeight, SRCCOPY);
            strip.shownMirrored = frame;
        }
        const CCanvas& source = left ? strip.mirrored : strip.plain;
        // Black is the frames' background: it lets the stage show through.
        TransparentBlt(back, state.x, m_GroundY - strip.drawnHeight - state.lift, strip.drawnWidth, strip.drawnHeight,
                       source.Dc(), 0, 0, frameWidth, frameHeight, RGB(0, 0, 0));
    }

    const HDC screen = ::GetDC(m_StageBox.m_hWnd);
    BitBlt(screen, m_StageRect.left, m_StageRect.top, width, height, back, 0, 0, SRCCOPY);
    ::ReleaseDC(m_StageBox.m_hWnd, screen);
}
