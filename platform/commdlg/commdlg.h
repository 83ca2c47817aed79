// The open and save file dialogs. The screen backend shows them: a real
// file chooser on a display, a test's answer headless.
#pragma once

#include "platform/win32.h"

// The classic record, without the extension fields of later systems; its
// size in the 32-bit layout the system was written for.
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400 = 76;

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // (description, pattern) pairs, each zero-terminated, ended by an empty string
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1 for the first pair
    LPSTR lpstrFile;     // in: initial name; out: the full path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the name without its folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
using LPOPENFILENAME = OPENFILENAME*;
using OPENFILENAMEA = OPENFILENAME;

inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Errors that CommDlgExtendedError reports after a dialog returned FALSE.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile; FALSE when the user cancelled
// (CommDlgExtendedError 0) or the call failed. A path that does not fit
// nMaxFile is never cut: the call fails with FNERR_BUFFERTOOSMALL. With
// OFN_FILEMUSTEXIST a name that names no file, and with OFN_PATHMUSTEXIST
// one in no existing folder, is refused in a warning and the dialog shows
// again.
BOOL GetOpenFileName(LPOPENFILENAME record);
// As GetOpenFileName; the name chosen need not exist yet, only its folder.
BOOL GetSaveFileName(LPOPENFILENAME record);
DWORD CommDlgExtendedError();
