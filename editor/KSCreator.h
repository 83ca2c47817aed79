// The kinestrip editor: an ordered list of pictures (bitmaps, PNG files and
// frames of existing strips), the kinestrip file Make writes from it, the
// selected entry shown in the "Picture :" frame, and the list played as an
// animation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorList.h"
#include "editor/EntryPixels.h"
#include "editor/OnionSkin.h"
#include "kinestrip/Converter.h"

#include "platform/mfc.h"
#include "ui/GrowingLayout.h"

// The entry the animation showed last, its way, and whether it runs. Program-wide:
// they outlive every editor, so a later one goes on from where an earlier one
// stood.
extern std::int32_t g_PreviewIndex;
extern bool g_PreviewBackwards;  // a ping-pong on its way back
extern bool g_PreviewRunning;

// The animation's timer on the editor's window.
inline constexpr UINT_PTR kPreviewTimer = 650;
inline constexpr UINT kPreviewIntervalMs = 100;

class CKSCreator : public CDialog {
public:
    explicit CKSCreator(CWnd* pParent = nullptr);
    ~CKSCreator() override;

    // When it opens, the editor reads these strips beside its window thread
    // (a long reading shows its progress, with Cancel, which adds nothing),
    // lists their frames and makes into the first usable one. The files that
    // are no usable strip are named in one box and left out; strips of more
    // than kFramesAskedAbout frames are added only on the user's word.
    void OpenStrips(std::vector<std::string> paths) { m_StripsToOpen = std::move(paths); }
    static constexpr std::uint64_t kFramesAskedAbout = 10000;

protected:
    // The dialog (KSCreator.cpp): its controls, keys and buttons, its layout.
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter in an edit or in the list would end the editor and lose the list.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Ctrl+Z undoes the last change of the list, Ctrl+Shift+Z and Ctrl+Y
    // redo it, outside the fields; true when the key was one of them.
    bool HistoryKey(UINT key);
    void OnSelectOutput();
    void OnSelchangeFileList();
    void OnAbout();
    // The animation ends with the window, however it closes, and the list is kept.
    void OnDestroy();
    // Resized by the user: the list and the picture frame take the room.
    void OnSize(UINT type, int cx, int cy);
    GrowingLayout::Rule GrowthRule();

    // Opening strips (KSCreatorOpenStrips.cpp).
    // The strips to open, read once the editor is on screen.
    LRESULT OnOpenGivenStrips(WPARAM wParam, LPARAM lParam);
    // Adds the frames of the strips, makes into the first usable one, and
    // shows its first frame.
    void OpenStripsAsOutput(const std::vector<std::string>& strips);
    // The entry at first, opened from a strip, selected alone and shown.
    void ShowOpened(int first);
    // Adds an entry for every frame of a kinestrip file; false, with an
    // error box, for a file that is no usable strip.
    bool AddStripFrames(const std::string& path);

    // Editing the list (KSCreatorListEditing.cpp).
    void OnSelectPicture();
    void OnAdd();
    void OnRemove();
    void UndoOrRedo(bool redo);
    // Adds the file or the folder's pictures that the picture field names;
    // false, with an error box, when there is nothing to add.
    bool AddFromPictureField();
    // Puts entries at the list's end; none says problem in an error box (false).
    bool AppendEntries(const std::vector<kinestrip::FrameSource>& entries, const std::string& problem,
                       const std::string& action);
    // Puts entries into the list before index at, named in the history by action.
    void InsertEntries(const std::vector<kinestrip::FrameSource>& entries, int at, const std::string& action);
    // Files and folders dropped from a file manager go where they are dropped.
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    // What Make writes for entry i: its picture file, or the strip frame it stands for.
    kinestrip::FrameSource SourceOf(int index) const;
    // Moves the selected entries one place up (-1) or down (+1), as a block
    // that stops at the list's end; they stay selected.
    void MoveSelection(int step);
    // The list box shows the list anew: entries, selection and caret.
    void ShowList();
    // What the user selected in the list box, or rearranged by dragging,
    // taken into the list.
    void TakeListFromView();
    // The list's menu at a point of the screen: moving, removing, reversing,
    // sorting and duplicating entries, opening a strip, and the preview's choices.
    void ShowListMenu(POINT at);
    // Reverses or sorts by name the selected entries in their places (the
    // whole list when fewer than two are selected), or duplicates them.
    void RearrangeEntries(UINT command);
    // A right click at a point of the list on an entry that is not selected
    // selects it alone, so the menu acts on it.
    void SelectForMenuAt(POINT inList);

    // The commands of the list's menu and the picture frame's; they follow
    // the preview's blocks.
    enum MenuCommand : UINT {
        kUndo = 0x7700,
        kRedo,
        kMoveUp,
        kMoveDown,
        kRemoveEntries,
        kReverse,
        kSortByName,
        kDuplicate,
        kOpenStrip,
        kClearList,
        kPinFrame,
        kExportAnimation,
    };

    // The picture frame (KSCreatorPicture.cpp).
    // Shows entry i, its picture or its strip frame, centred in the picture
    // frame as the preview's choices say (at 1:1 as a bitmap of its size),
    // with the view's corner in the caption and the counter ("5 / 12").
    void ShowEntry(int index);
    // Draws what source holds into the picture frame, the frame cleared before.
    void ShowSource(const kinestrip::FrameSource& source);
    // The frame shows nothing until the next picture.
    void ClearPicture();
    // No entry is in view: the frame is cleared, its caption names no corner.
    void ShowNoEntry();
    void SetFrameCaption(const std::string& caption);
    // Where the frame shows its picture, inside its line and below its caption.
    RECT FrameArea() const;
    // The size of entry i's picture; nullopt when it cannot be read.
    std::optional<SIZE> EntrySize(int index);
    // The choices changed: the timer and the frame follow.
    void ApplyPreviewChoices();
    // The frame's caption: where the view is over entry i's picture.
    void ShowViewCorner(int index);
    // Shift and an arrow while the picture is larger than the frame that
    // way: the view moves by kPanStep. False for any other key, and where
    // the picture fits, so that Shift and an arrow reach the list then.
    bool PanBy(UINT key);
    static constexpr int kPanStep = 32;  // pixels of the picture as shown
    // A drag of the picture, where it is larger than the frame, moves it.
    void OnLButtonDown(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    // The picture frame's menu of the preview's choices (right click, or the
    // menu key on the list).
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    // "Pin this frame", or "Unpin frame 5" while one is pinned, at a menu's end.
    void AppendPinItem(HMENU menu);
    // A command of the preview's choices or the pin, from either menu.
    void TakePreviewCommand(UINT command);
    // The pinned entry's index; -1 when none is pinned or it left the list.
    int PinnedIndex() const;
    // Whether the onion skin (or a pinned frame) shows now: when stepping,
    // and while playing if chosen.
    bool OnionShows() const;
    void ShowWithOnionSkin(int index);

    // The animation (KSCreatorPlayback.cpp).
    void OnPreview();
    void OnTimer(UINT nIDEvent);
    // Shows the entry at index as a preview step does: selected, with the counter.
    void ShowStep(int index);
    // Left and Right while stopped: the entry before or after the one shown.
    void StepBy(int delta);
    // Keys of the preview on the list; true when the key was one of them.
    bool PreviewKey(UINT key);

    // Make (KSCreatorMake.cpp).
    void OnMake();
    // Whether the output's folder is there, or was made with its parents
    // after the user agreed; a box says why when it cannot be.
    bool OutputFolderReady(const std::string& output);
    // After Make refused entries: they are the selection, the first the caret.
    void SelectRefused(const std::vector<kinestrip::FrameResult>& refused);

    CButton m_PreviewButton;
    CButton m_PictureFrame;
    CListBox m_FileList;
    CEdit m_PicturePath;
    CEdit m_OutputPath;
    CString m_OutputText;
    // What the list box shows; an entry's item data is its id there.
    EditorList m_List;
    // The pinned entry, by its id, so that it stays pinned while it moves.
    std::optional<std::uint64_t> m_Pinned;
    struct Drag {
        POINT from;     // where the button went down, in the dialog
        POINT panFrom;  // the pan then
    };
    std::optional<Drag> m_Drag;
    EntryPixels m_EntryPixels;
    OnionSkinDrawer m_OnionSkin;
    std::vector<std::string> m_StripsToOpen;
    GrowingLayout m_Layout;

    DECLARE_MESSAGE_MAP()
};
