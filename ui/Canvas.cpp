/*
 * Keeps a memory DC and its selected bitmap as one unit: Create releases the old pair first, so a
 * failure leaves the canvas empty.
 */
#include "ui/Canvas.h"

CCanvas::~CCanvas() { Release(); }

void CCanvas::Release() {
    if (m_Dc) {
        // The bitmap must be out of the DC before it can be deleted.
        SelectObject(m_Dc, m_Previous);
        DeleteDC(m_Dc);
    }
    if (m_Bitmap) DeleteObject(m_Bitmap);
    m_Dc = nullptr;
    m_Bitmap = nullptr;
    m_Previous = nullptr;
    m_Width = m_Height = 0;
}

bool CCanvas::Create(int width, int height) {
    Release();
    m_Bitmap = CreateCompatibleBitmap(nullptr, width, height);
    if (!m_Bitmap) return false;
    m_Dc = CreateCompatibleDC(nullptr);
    m_Previous = m_Dc ? SelectObject(m_Dc, m_Bitmap) : nullptr;
    if (!m_Previous) {
        Release();
        return false;
    }
    m_Width = width;
    m_Height = height;
    return true;
}
