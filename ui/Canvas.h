// A memory DC with a bitmap of its own selected, released together.
#pragma once

#include "platform/win32.h"

class CCanvas {
public:
    CCanvas() = default;
    ~CCanvas();
    CCanvas(const CCanvas&) = delete;
    CCanvas& operator=(const CCanvas&) = delete;
    // A new bitmap of that size, black; false (and no DC) if none can be had.
    bool Create(int width, int height);
    // No bitmap and no DC.
    void Release();
    HDC Dc() const { return m_Dc; }
    HBITMAP Bitmap() const { return m_Bitmap; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }

private:
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Previous = nullptr;
    int m_Width = 0;
    int m_Height = 0;
};
