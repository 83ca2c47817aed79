// The Preview dialog: the model the model dialog names, walking and jumping
// on a stage to the arrow keys, with its sounds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kinestrip/FramePlayer.h"
#include "model/Footing.h"
#include "model/Stage.h"
#include "model/StageChoices.h"
#include "model/StageFit.h"
#include "model/WalkGif.h"
#include "model/rules/ModelFolder.h"
#include "platform/mfc.h"
#include "sound/SoundPlayer.h"
#include "ui/Canvas.h"
#include "ui/GrowingLayout.h"

class CPreview : public CDialog {
public:
    // The files as the model dialog's fields name them; an empty field
    // stands for the file of its fixed name in the model folder.
    CPreview(const ModelSources& fields, const std::string& modelFolder, CWnd* pParent = nullptr);
    ~CPreview() override;

    // What the stage holds now; null until the dialog is open.
    const Stage* GetStage() const { return m_Stage.get(); }
    const StageChoices& GetChoices() const { return m_Choices; }
    // Where the stage lies in its group box, and its ground line's row in it.
    const RECT& GetStageRect() const { return m_StageRect; }
    int GetGroundRow() const { return m_GroundY; }

    // Rows the footprints cover, from the ground line down.
    static constexpr int kFootprintRows = 3;

    // Ticks of the stage, and of the fade of the move sound.
    static constexpr UINT_PTR kStageTimer = 1;
    static constexpr UINT kStageIntervalMs = 100;
    static constexpr UINT kFadeTimer = 2;
    static constexpr int kFadeTicks = 20;  // of 10 ms each

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT nIDEvent);
    // The stage is drawn anew whenever the window is: what a menu or another
    // window covered comes back, standing still or not.
    void OnPaint();
    void OnDestroy();
    LRESULT OnMciNotify(WPARAM code, LPARAM device);
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct Strip {
        kinestrip::CFramePlayer player;
        CCanvas plain;     // the current frame as loaded
        CCanvas mirrored;  // and facing left
        int drawnWidth = 0;
        int drawnHeight = 0;
        UINT shown = UINT(-1);          // the frame the plain canvas holds
        UINT shownMirrored = UINT(-1);  // and the mirrored one
        int feetRow = 0;                // the lowest row any frame shows
    };

    void LoadStrip(Strip& strip, const std::string& path, const char* fixedName);
    // Where the strip's feet are: its feet row, and for the move strip each
    // frame's contacts and the frames where a foot comes down.
    void FindFooting(Strip& strip);
    // The backdrop at the stage's size, as the choices say.
    void PaintBackdrop(int width, int height);
    void LoadPicture();
    // A fresh stage of this layout, speed, step sound and footing.
    std::unique_ptr<Stage> MakeStage() const;
    // A key or menu command of the stage's choices; false for another.
    bool ApplyCommand(UINT command);
    bool ApplyKey(UINT key);
    // The note line: speed, scale, step sound, and what could not be used.
    void ShowNote();
    // Asks for a file and writes the walk of keys from start into it as a GIF.
    void SaveGif(const Stage& start, const std::vector<WalkKey>& keys, unsigned ticks);
    // R: starts a recording of the keys, or ends it and saves it.
    void ToggleRecording();
    // The stage at the size of its frame now: its canvases, the model's
    // scale and the note that says it, the character back in the middle.
    void LayOutStage();
    // Resized: the stage takes the room.
    void OnSize(UINT type, int cx, int cy);
    void LoadSound(CSoundPlayer& player, const std::string& path, const char* fixedName);
    void Perform(const std::vector<SoundCue>& cues);
    void EndFade();
    // Draws what the stage shows into target: the backdrop, the ground line
    // and footprints as chosen, the character.
    void DrawStage(const Stage& stage, const CCanvas& target);
    void DrawGround(const Stage& stage, const CCanvas& target);
    // Draws the stage and presents it.
    void Render();

    ModelSources m_Files;
    std::string m_Problems;               // what could not be used, and why
    std::vector<const char*> m_Unchosen;  // files neither a field nor a folder names
    Strip m_Move;
    Strip m_Jump;
    CSoundPlayer m_MoveSound;
    CSoundPlayer m_JumpSound;
    bool m_MoveLooping = false;
    int m_FadeTicksLeft = 0;  // 0: no fade runs
    bool m_VolumeFaded = false;
    std::unique_ptr<Stage> m_Stage;
    StageLayout m_StageLayout;
    StageChoices m_Choices;
    std::vector<std::vector<model::Contact>> m_MoveContacts;  // frame pixels
    std::vector<bool> m_FootDown;
    CCanvas m_Picture;              // the picture backdrop at its own size
    std::string m_BackdropProblem;  // why the picture could not be used
    std::string m_Said;             // what the last command says, until the next
    // A recording under way: the stage as it stood when it began, and the
    // keys pressed and let go since, tick by tick.
    struct Recording {
        std::unique_ptr<Stage> start;
        std::vector<WalkKey> keys;
        unsigned ticks = 0;
    };
    std::optional<Recording> m_Recording;
    CWnd m_StageBox;
    CCanvas m_Back;      // the stage being drawn
    CCanvas m_Backdrop;  // what it is cleared to
    GrowingLayout m_Layout;
    StageFit m_Fit;      // the scale the strips are drawn at
    RECT m_StageRect{};  // in the group box
    int m_GroundY = 0;   // in the stage
};
