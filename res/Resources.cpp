/*
 * Holds the program's dialogs, menu text and icon as constant tables, in place of a compiled
 * resource script. Each dialog has its own table of controls, which a row of the dialog table
 * joins to an id, a title, a size and styles. Dialogs, strings and icons are then gathered into
 * one module object, and a single accessor hands it to the platform layer. Everything is built at
 * compile time and never changes; texts that vary, such as a version or a folder name, are put
 * into controls found by their ids while the program runs.
 */
#include "res/Resources.h"

#include <algorithm>

namespace res {
namespace {

using platform::win::ControlKind;
using platform::win::ControlTemplate;
using platform::win::DialogTemplate;
using platform::win::kNoId;

// The base that every dialog starts from; rows of kDialogs add to it with |. WS_VISIBLE is left
// out here and only the model dialog adds it.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The editor and the Preview grow with their window: the room goes to the
// list and the picture frame, and to the stage.
constexpr DWORD kResizable = WS_THICKFRAME | WS_MAXIMIZEBOX;
// Without ES_AUTOHSCROLL an edit box accepts no more text than fits its width, which would cut off
// long paths in boxes as narrow as 72 units.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP;
// WS_GROUP ends the group of controls before the label, so arrow keys don't run on past it. With
// no SS_NOPREFIX, an ampersand in such a label's text marks a shortcut letter instead of being
// shown.
constexpr DWORD kLabel = WS_GROUP;

// The program icon: a little hero with a sword, 16 colours.
constexpr std::string_view kProgramIconBig[] = {
    "................................", "............00000000............", "...........0bbbbbbbb0...........",
    "..........0bbbbbbbbbb0..........", "..........0bbbbbbbbbb0..........", "..........0bbffffffbb0..........",
    "..........0bff0ff0ffb0..........", "..........0bff0ff0ffb0..........", "..........0bffffffffb0..........",
    "...........0ff9999ff0...........", "............0ffffff0............", "..........000cccccc000.......ff.",
    ".........09990cccc0cccc0....fff.", "........099990cccc0ccccc0..fff..", ".......0999c0ccccccc0cccc0fff...",
    ".......099cc0cccbbccc0ccfff0....", ".......09ccc0cccbbccc00ff0f0....", ".......09c0f0ccccccccc00f00.....",
    ".......090ff0ccccccccc0.00......", ".......0900ff0cccccccc0.........", ".......090.00bbbbbbbbb0.........",
    ".......00...0cccccccc0..........", "............0cccc0cccc0.........", "............0ccc0.0ccc0.........",
    "............0ccc0.0ccc0.........", "............0ccc0.0ccc0.........", "............01110.01110.........",
    "...........011110.011110........", "...........0111100011110........", "...........000000.000000........",
    "................................", "................................",
};

// The same figure redrawn by hand at 16 by 16 with the same set of characters, since details such
// as the one-pixel eyes would not survive halving the big picture. Changes to one drawing have to
// be carried over to the other by hand.
constexpr std::string_view kProgramIconSmall[] = {
    "......0000......", ".....0bbbb0.....", "....0bbbbbb0....", "....0f0ff0f0....",
    "....0ffffff0....", ".....0f99f0.....", "...000cccc000.f.", "..0990cccc0c0f..",
    "..090ccbbcc0f0..", "..0f0ccccccf0...", "...0.0cccc0.....", ".....0cccc0.....",
    ".....0c00c0.....", ".....0c00c0.....", "....0110110.....", "....000.000.....",
};

// Checks that a picture is square: as many rows as size, each with size characters. It takes a
// pointer and a count so that one function serves arrays of different lengths, and it is constexpr
// so that the asserts below can run it. It looks at lengths only; a wrong colour character passes.
constexpr bool AllRowsAre(const std::string_view* rows, std::size_t count, std::size_t size) {
    // The row count is settled first, so 31 rows for a 32-pixel icon fail before any row is looked
    // at.
    if (count != size) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].size() != size) return false;
    return true;
}
// A dropped or doubled character in the drawing stops the build here instead of shifting pixels in
// the icon. The 32 has to agree with the size given in kIcons.
static_assert(AllRowsAre(kProgramIconBig, std::size(kProgramIconBig), 32));
static_assert(AllRowsAre(kProgramIconSmall, std::size(kProgramIconSmall), 16));

// Each entry gives id, kind, text, x, y, width, height and style; an icon control has no text and
// ends with the id of its picture. SS_NOPREFIX on the version line shows an ampersand as it is.
// Controls that no code needs to find have kNoId.
constexpr ControlTemplate kAboutBox[] = {
    {kNoId, ControlKind::Icon, nullptr, 11, 17, 20, 20, 0, int(IDR_MAINFRAME)},
    // The version is the version resource's, set when the box opens.
    {IDC_ABOUT_VERSION, ControlKind::Label, "Velmora Version", 40, 10, 119, 8, SS_NOPREFIX | WS_GROUP},
    {kNoId, ControlKind::Label, "MIT licence; no warranty.", 39, 25, 133, 8, WS_GROUP},
    {IDOK, ControlKind::DefaultPushButton, "OK", 178, 7, 50, 14, WS_GROUP | WS_TABSTOP},
};

// Tab visits controls in the order of this table, not by their place on screen, so moving a line
// changes keyboard use. Exit has IDOK, which Windows also sends for Enter when the focus is on no
// button and the dialog has no default one. The shortcut letters E, K, L, Y, M, X, D and P are all
// different; a new button needs another. Labels sit 3 units below the top of their edit box, as 38
// against 35, to line up with the text in it.
constexpr ControlTemplate kModelDialog[] = {
    {IDOK, ControlKind::PushButton, "&Exit", 183, 117, 127, 14, WS_TABSTOP},
    {IDC_MODEL_FOLDER, ControlKind::Edit, nullptr, 223, 21, 86, 14, kEdit},
    {kNoId, ControlKind::Label, "Model folder:", 176, 24, 42, 8, kLabel},
    {IDC_MOVE_FRAMES, ControlKind::Edit, nullptr, 62, 35, 72, 14, kEdit},
    {kNoId, ControlKind::Label, "Move frames:", 13, 38, 44, 8, kLabel},
    {IDC_KINESTRIP_EDITOR, ControlKind::PushButton, "&Kinestrip Editor", 13, 54, 146, 14, WS_TABSTOP},
    {kNoId, ControlKind::Label, "Jump frames:", 13, 23, 42, 8, kLabel},
    {IDC_JUMP_FRAMES, ControlKind::Edit, nullptr, 62, 20, 72, 14, kEdit},
    {kNoId, ControlKind::Label, "Move sound:", 13, 91, 42, 8, kLabel},
    {kNoId, ControlKind::Label, "Jump sound:", 13, 106, 41, 8, kLabel},
    {IDC_MOVE_SOUND, ControlKind::Edit, nullptr, 57, 88, 40, 14, kEdit},
    {IDC_JUMP_SOUND, ControlKind::Edit, nullptr, 57, 103, 40, 14, kEdit},
    {IDC_SELECT_MOVE_SOUND, ControlKind::PushButton, "Select", 100, 88, 40, 14, WS_TABSTOP},
    {IDC_SELECT_JUMP_SOUND, ControlKind::PushButton, "Select", 100, 103, 40, 14, WS_TABSTOP},
    {IDC_PLAY_MOVE_SOUND, ControlKind::PushButton, "P&lay", 142, 88, 28, 14, WS_TABSTOP},
    {IDC_PLAY_JUMP_SOUND, ControlKind::PushButton, "Pla&y", 142, 103, 28, 14, WS_TABSTOP},
    {IDC_MAKE, ControlKind::PushButton, "&Make", 174, 54, 90, 14, WS_TABSTOP},
    {IDC_EXPORT, ControlKind::PushButton, "E&xport...", 267, 54, 44, 14, WS_TABSTOP},
    {kNoId, ControlKind::GroupBox, "Kinestrips", 7, 7, 160, 68, 0},
    {kNoId, ControlKind::GroupBox, "Sounds", 7, 75, 168, 56, 0},
    {kNoId, ControlKind::GroupBox, "Output", 170, 7, 146, 68, 0},
    {IDC_DESCRIPTION, ControlKind::PushButton, "&Description", 174, 38, 65, 14, WS_TABSTOP},
    {IDC_PREVIEW, ControlKind::PushButton, "&Preview", 242, 38, 69, 14, WS_TABSTOP},
    {IDC_ABOUT, ControlKind::PushButton, "About Velmora", 183, 101, 127, 14, WS_TABSTOP},
    {IDC_SELECT_JUMP_FRAMES, ControlKind::PushButton, "Select", 135, 20, 25, 14, WS_TABSTOP},
    {IDC_SELECT_MOVE_FRAMES, ControlKind::PushButton, "Select", 135, 35, 25, 14, WS_TABSTOP},
    {IDC_STOP, ControlKind::PushButton, "Stop", 100, 119, 70, 10, WS_TABSTOP},
};

// Ids need to be unique only within one dialog: IDC_OUTPUT_PATH here and IDC_MODEL_FOLDER in the
// model dialog are both 1001. Close has IDCANCEL, so Escape and the caption's close button arrive
// as the same command. LBS_EXTENDEDSEL lets Shift and Ctrl pick several files, and
// LBS_NOINTEGRALHEIGHT keeps the list from shrinking to whole rows, so its bottom, 11 + 139 = 150,
// meets that of the picture frame, 3 + 147 = 150. About uses B as its shortcut because Add has A.
constexpr ControlTemplate kKinestripCreator[] = {
    {IDCANCEL, ControlKind::PushButton, "&Close", 267, 207, 50, 14, WS_TABSTOP},
    {IDC_FILE_LIST, ControlKind::ListBox, nullptr, 0, 11, 96, 139,
     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL | WS_VSCROLL | WS_TABSTOP},
    {kNoId, ControlKind::Label, "File list :", 0, 3, 30, 8, kLabel},
    {IDC_PICTURE_FRAME, ControlKind::GroupBox, "Picture :", 99, 3, 222, 147, 0},
    {kNoId, ControlKind::Label, "Filename :", 187, 170, 33, 8, kLabel},
    {IDC_OUTPUT_PATH, ControlKind::Edit, nullptr, 226, 167, 60, 14, kEdit},
    {IDC_SELECT_OUTPUT, ControlKind::PushButton, "Select", 287, 167, 27, 14, WS_TABSTOP},
    {IDC_SELECT_PICTURE, ControlKind::PushButton, "Select", 150, 170, 27, 14, WS_TABSTOP},
    {IDC_PICTURE_PATH, ControlKind::Edit, nullptr, 69, 170, 79, 14, kEdit},
    {IDC_MAKE, ControlKind::PushButton, "&Make", 250, 186, 64, 14, WS_TABSTOP},
    {IDC_PREVIEW, ControlKind::PushButton, "&Preview", 187, 186, 60, 14, WS_TABSTOP},
    {IDC_ADD, ControlKind::PushButton, "&Add", 14, 170, 53, 14, WS_TABSTOP},
    {IDC_ABOUT, ControlKind::PushButton, "A&bout", 215, 207, 50, 14, WS_TABSTOP},
    {kNoId, ControlKind::GroupBox, "Add/Remove files", 0, 157, 181, 48, 0},
    {IDC_REMOVE, ControlKind::PushButton, "&Remove", 14, 187, 53, 14, WS_TABSTOP},
    {kNoId, ControlKind::GroupBox, "Output", 181, 157, 137, 48, 0},
};

// The version line shares its id with the one in the other About box, so the same code can fill
// either. SS_LEFTNOWORDWRAP clips a version too long for the 132 units; wrapped, its second line
// would not fit a label 8 units high.
constexpr ControlTemplate kAboutKinestripEditor[] = {
    {IDOK, ControlKind::DefaultPushButton, "OK", 129, 49, 50, 14, WS_TABSTOP},
    {IDC_ABOUT_VERSION, ControlKind::Label, "Kinestrip editor Version", 46, 14, 132, 8, SS_LEFTNOWORDWRAP | WS_GROUP},
    {kNoId, ControlKind::Icon, nullptr, 17, 15, 21, 20, 0, int(IDR_MAINFRAME)},
    {kNoId, ControlKind::Label, "Part of Velmora.", 45, 25, 106, 8, kLabel},
    {kNoId, ControlKind::Label, "MIT licence.", 45, 39, 64, 8, kLabel},
    {kNoId, ControlKind::Label, "No warranty.", 45, 52, 71, 8, kLabel},
};

// The text names the strip, its frames and their size, and asks; set when it
// opens, with the question icon.
constexpr ControlTemplate kExistingStrip[] = {
    {IDC_EXISTING_STRIP_ICON, ControlKind::Icon, nullptr, 7, 7, 21, 20, 0},
    {IDC_EXISTING_STRIP_TEXT, ControlKind::Label, nullptr, 35, 7, 216, 24, SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {IDC_APPEND, ControlKind::DefaultPushButton, "&Append", 93, 35, 50, 14, WS_TABSTOP},
    {IDC_REPLACE, ControlKind::PushButton, "&Replace", 147, 35, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 201, 35, 50, 14, WS_TABSTOP},
};

// The text tells the strip and how far Make is; set as it goes.
constexpr ControlTemplate kMakeProgress[] = {
    {IDC_MAKE_PROGRESS_TEXT, ControlKind::Label, nullptr, 7, 7, 186, 20, SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 143, 31, 50, 14, WS_TABSTOP},
};

// The text names the folder and the files it holds; set when it opens.
constexpr ControlTemplate kReplaceModelFiles[] = {
    {IDC_REPLACE_MODEL_FILES_ICON, ControlKind::Icon, nullptr, 7, 7, 21, 20, 0},
    {IDC_REPLACE_MODEL_FILES_TEXT, ControlKind::Label, nullptr, 35, 7, 216, 24, SS_LEFT | SS_NOPREFIX | WS_GROUP},
    {IDC_REPLACE, ControlKind::DefaultPushButton, "&Replace", 93, 35, 50, 14, WS_TABSTOP},
    {IDC_KEEP, ControlKind::PushButton, "&Keep", 147, 35, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 201, 35, 50, 14, WS_TABSTOP},
};

// Each list holds its choices; the first is chosen when it opens.
constexpr DWORD kChoices = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;
// The lists have no WS_VSCROLL, so a choice added beyond their height of 30 or 22 units gets no
// scroll bar and the list has to be made taller. The frame rate box is a plain edit without
// ES_NUMBER, so what is read from it need not be a number. The right column ends at 232
// throughout: 172 + 60, 52 + 180 and 182 + 50.
constexpr ControlTemplate kExport[] = {
    {kNoId, ControlKind::Label, "Target:", 7, 9, 40, 8, kLabel},
    {IDC_EXPORT_TARGET, ControlKind::ListBox, nullptr, 52, 7, 80, 30, kChoices},
    {kNoId, ControlKind::Label, "Sheet:", 140, 9, 28, 8, kLabel},
    {IDC_EXPORT_SHEET, ControlKind::ListBox, nullptr, 172, 7, 60, 22, kChoices},
    {kNoId, ControlKind::Label, "Black:", 140, 33, 28, 8, kLabel},
    {IDC_EXPORT_BLACK, ControlKind::ListBox, nullptr, 172, 31, 60, 22, kChoices},
    {kNoId, ControlKind::Label, "Folder:", 7, 61, 40, 8, kLabel},
    {IDC_EXPORT_FOLDER, ControlKind::Edit, nullptr, 52, 58, 180, 14, kEdit},
    {kNoId, ControlKind::Label, "Frames a second:", 7, 79, 60, 8, kLabel},
    {IDC_EXPORT_FPS, ControlKind::Edit, nullptr, 70, 76, 30, 14, kEdit},
    {IDOK, ControlKind::DefaultPushButton, "&Export", 128, 96, 50, 14, WS_TABSTOP},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 182, 96, 50, 14, WS_TABSTOP},
};

// No control here has WS_TABSTOP, unlike in the other dialogs, so Tab has nothing to move between.
// The key line starts at 116, just under the stage, which ends at 7 + 106 = 113. Its arrows are
// written as escapes in a narrow string, so their bytes depend on the compiler's execution
// character set.
constexpr ControlTemplate kPreview[] = {
    {IDOK, ControlKind::DefaultPushButton, "Close", 209, 126, 50, 14, 0},
    {IDC_STAGE, ControlKind::GroupBox, "Preview", 7, 7, 252, 106, 0},
    {IDC_STAGE_KEYS, ControlKind::Label,
     "\u2190 \u2192 walk  \u2191 jump  [ ] speed  G ground  F footprints  = fit speed  S steps", 7, 116, 252, 8,
     kLabel},
    // Above the stage, inside its frame: what could not be loaded.
    {IDC_STAGE_NOTE, ControlKind::Label, "", 10, 17, 246, 8, kLabel},
};

// Each row gives id, title, x, y, width, height, style, extended style and controls; a new dialog
// needs an id in the header, a control table and a row here. WS_EX_APPWINDOW gives the model
// dialog a taskbar button, and WS_EX_ACCEPTFILES lets files be dropped on the editor. Sizes leave
// a margin around the controls: in the strip question the last button ends at 201 + 50 = 251 of
// 258 across and 35 + 14 = 49 of 56 down, 7 units each way.
constexpr DialogTemplate kDialogs[] = {
    {int(IDD_ABOUTBOX), "About Velmora", 0, 0, 235, 55, kDialogStyle, 0, kAboutBox},
    {int(IDD_VELMORA_DIALOG), "Velmora", 0, 0, 325, 138, kDialogStyle | WS_VISIBLE | WS_MINIMIZEBOX, WS_EX_APPWINDOW,
     kModelDialog},
    {int(IDD_KSCREATOR), "Kinestrip Creator", 0, 0, 321, 222, kDialogStyle | kResizable, WS_EX_ACCEPTFILES,
     kKinestripCreator},
    {int(IDD_ABOUTKS), "About Kinestrip editor", 0, 0, 186, 70, kDialogStyle, 0, kAboutKinestripEditor},
    {int(IDD_PREVIEW), "Velmora", 0, 0, 266, 147, kDialogStyle | kResizable, 0, kPreview},
    {int(IDD_EXISTING_STRIP), "Kinestrip Creator", 0, 0, 258, 56, kDialogStyle | DS_CENTER, 0, kExistingStrip},
    {int(IDD_MAKE_PROGRESS), "Kinestrip Creator", 0, 0, 200, 52, kDialogStyle, 0, kMakeProgress},
    {int(IDD_REPLACE_MODEL_FILES), "Model folder", 0, 0, 258, 56, kDialogStyle | DS_CENTER, 0, kReplaceModelFiles},
    {int(IDD_EXPORT), "Export", 0, 0, 240, 117, kDialogStyle, 0, kExport},
};

// The one text that belongs to no dialog or control, so it is looked up by its own id.
constexpr platform::win::StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Velmora..."},
};

// One id covers both sizes. The icon controls of the two About boxes name this id as well, so
// changing it here alone would leave them without a picture.
constexpr platform::win::IconResource kIcons[] = {
    {IDR_MAINFRAME, {32, kProgramIconBig}, {16, kProgramIconSmall}},
};

// Being constexpr, the module is ready before any code runs, so it can be used even while other
// globals are still being constructed.
constexpr platform::win::ResourceModule kModule{kDialogs, kStrings, kIcons};

}  // namespace

// The tables have internal linkage, so this is the only way to reach them from outside. The
// reference is to the same static object on each call and stays valid until the program ends; the
// caller owns nothing.
const platform::win::ResourceModule& VelmoraResources() { return kModule; }

}  // namespace res
