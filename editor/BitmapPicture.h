// One bitmap loaded by the platform's image loader, drawn into a window or a
// device context, opaque or with black left out; and the headers and pixel
// block of a bitmap file read directly.
#pragma once

#include <string>

#include "platform/win32.h"

class CBitmapPicture {
public:
    CBitmapPicture();
    ~CBitmapPicture();
    CBitmapPicture(const CBitmapPicture&) = delete;
    CBitmapPicture& operator=(const CBitmapPicture&) = delete;

    // Each load replaces the bitmap held before; false when the image loader
    // refuses, and the object is then not loaded.
    bool LoadFromResource(UINT id, UINT type);
    // On success the object keeps its own copy of the path.
    bool LoadFromFile(const char* path, UINT type);

    // Draw operations return false, drawing nothing, while not loaded.
    // The size is used as given, also beyond the bitmap's own.
    bool Draw(HWND window, int x, int y, int width, int height);
    bool DrawToDC(HDC dc, int x, int y, int width, int height);
    // Black pixels are left out. A width or height of 0 stands for the
    // bitmap's own size: from the file's headers after a file load, from the
    // bitmap itself after a resource load.
    bool DrawTransparent(HWND window, int x, int y, int width, int height);
    bool DrawTransparentToDC(HDC dc, int x, int y, int width, int height);

    // Reads the file's info header into the object's own record and returns
    // it; the next call overwrites it. A file that cannot be opened or is
    // shorter than its two headers leaves the record all zero. A PNG file
    // gives the header of an upright 24-bit bitmap of its size.
    const BITMAPINFOHEADER* ReadHeaders(const char* path);
    // The raw pixel block (width × height × 3 bytes at bfOffBits, row fill
    // not removed; a top-down bitmap counts its rows as a positive number) of
    // the file of the last successful file load, in a GlobalAlloc block the
    // caller frees with GlobalFree. Null when no file was loaded, when the
    // block would be empty, or when the file cannot supply it.
    BYTE* LoadPixels();

    bool IsLoaded() const { return m_Loaded; }
    // The path of the last successful file load; empty before one.
    const std::string& Path() const { return m_Path; }

private:
    void Release();
    // Draws the bitmap into dc: opaque with BitBlt or without black with TransparentBlt.
    void Transfer(HDC dc, int x, int y, int width, int height, bool transparent);
    // Replaces a 0 width or height by the bitmap's own size.
    void OwnSize(int& width, int& height);

    BITMAPINFOHEADER m_Info;
    HBITMAP m_hBitmap;
    std::string m_Path;
    bool m_Loaded;
    bool m_FromFile;  // the bitmap held came from m_Path, not from a resource
};
