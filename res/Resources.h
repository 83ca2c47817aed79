// Identifiers of the program's resources: dialog templates, their controls,
// the string table, the icon; and the resource module the platform reads.
#pragma once

#include "platform/win/ResourceModule.h"

// Dialog templates.
inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_VELMORA_DIALOG = 102;
inline constexpr UINT IDD_KSCREATOR = 129;
inline constexpr UINT IDD_ABOUTKS = 130;
inline constexpr UINT IDD_PREVIEW = 132;
inline constexpr UINT IDD_EXISTING_STRIP = 134;
inline constexpr UINT IDD_MAKE_PROGRESS = 136;
inline constexpr UINT IDD_REPLACE_MODEL_FILES = 150;
inline constexpr UINT IDD_EXPORT = 152;

// The About entry of the model dialog's system menu.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

// Strings and icons.
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDR_MAINFRAME = 128;

// The model dialog (102).
inline constexpr int IDC_MODEL_FOLDER = 1001;
inline constexpr int IDC_MOVE_FRAMES = 1007;
inline constexpr int IDC_KINESTRIP_EDITOR = 1008;
inline constexpr int IDC_JUMP_FRAMES = 1009;
inline constexpr int IDC_MOVE_SOUND = 1011;
inline constexpr int IDC_JUMP_SOUND = 1012;
inline constexpr int IDC_SELECT_MOVE_SOUND = 1013;
inline constexpr int IDC_SELECT_JUMP_SOUND = 1014;
inline constexpr int IDC_PLAY_MOVE_SOUND = 1015;
inline constexpr int IDC_PLAY_JUMP_SOUND = 1016;
inline constexpr int IDC_MAKE = 1017;
inline constexpr int IDC_PREVIEW = 1025;
inline constexpr int IDC_ABOUT = 1028;
inline constexpr int IDC_DESCRIPTION = 1029;
inline constexpr int IDC_SELECT_JUMP_FRAMES = 1033;
inline constexpr int IDC_SELECT_MOVE_FRAMES = 1034;
inline constexpr int IDC_STOP = 1035;
inline constexpr int IDC_EXPORT = 1036;

// The model dialog's question before Make puts chosen files over the folder's
// own (150): Replace (IDC_REPLACE), Keep or Cancel.
inline constexpr int IDC_REPLACE_MODEL_FILES_TEXT = 1080;
inline constexpr int IDC_KEEP = 1081;
inline constexpr int IDC_REPLACE_MODEL_FILES_ICON = 1082;

// The model dialog's Export (152): where, how and for which engine.
inline constexpr int IDC_EXPORT_TARGET = 1090;
inline constexpr int IDC_EXPORT_SHEET = 1091;
inline constexpr int IDC_EXPORT_BLACK = 1092;
inline constexpr int IDC_EXPORT_FOLDER = 1093;
inline constexpr int IDC_EXPORT_FPS = 1094;

// The kinestrip editor (129); Make, Preview and About share their ids with
// the model dialog's buttons.
inline constexpr int IDC_OUTPUT_PATH = 1001;
inline constexpr int IDC_FILE_LIST = 1019;
inline constexpr int IDC_SELECT_OUTPUT = 1021;
inline constexpr int IDC_SELECT_PICTURE = 1022;
inline constexpr int IDC_PICTURE_PATH = 1023;
inline constexpr int IDC_ADD = 1026;
inline constexpr int IDC_PICTURE_FRAME = 1027;
inline constexpr int IDC_REMOVE = 1032;

// Both About boxes: the line that gives the version.
inline constexpr int IDC_ABOUT_VERSION = 1070;

// The editor's question before Make writes onto a strip that holds frames (134).
inline constexpr int IDC_EXISTING_STRIP_TEXT = 1050;
inline constexpr int IDC_APPEND = 1051;
inline constexpr int IDC_REPLACE = 1052;
inline constexpr int IDC_EXISTING_STRIP_ICON = 1053;

// The editor's box of a long Make's progress (136), with Cancel.
inline constexpr int IDC_MAKE_PROGRESS_TEXT = 1060;

// The Preview dialog (132): its group box is the stage.
inline constexpr int IDC_STAGE = 1040;
inline constexpr int IDC_STAGE_NOTE = 1041;
inline constexpr int IDC_STAGE_KEYS = 1042;

namespace res {

// Everything above, for platform::win::UseResources.
const platform::win::ResourceModule& VelmoraResources();

}  // namespace res
