/*
 * Holds one platform bitmap at a time and draws it through a memory device context, opaque or
 * without black. Loading replaces the bitmap and records whether it came from a file or a
 * resource, which decides where the transparent draws look up a size that was not given.
 * Separately from that bitmap, the headers and raw pixels are read straight from disk; both ways
 * of reading leave the header they found in m_Info.
 */
#include "editor/BitmapPicture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "bmp/BitmapFile.h"
#include "file/PosixFile.h"
#include "image/ImageFile.h"
#include "platform/kernel/kernel32.h"
#include "ui/BitmapInfoHeader.h"

using file::OpenRegularFile;

namespace {

// A unique_ptr does not call its deleter for null, so fclose is not reached when opening failed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Regular files only: opening a FIFO would wait for a writer, every step.
File OpenForReading(const char* path) {
    int error = 0;
    const int fd = path ? OpenRegularFile(path, O_RDONLY | O_CLOEXEC, error) : -1;
    if (fd < 0) return nullptr;
    File file(::fdopen(fd, "rb"));
    // After a successful fdopen the stream owns the descriptor and closes it; only when fdopen
    // fails must it be closed here.
    if (!file) ::close(fd);
    return file;
}

// Both headers, or false when the file ends before them.
bool ReadBothHeaders(std::FILE* file, BITMAPFILEHEADER& fileHeader, BITMAPINFOHEADER& info) {
    return std::fread(&fileHeader, sizeof fileHeader, 1, file) == 1 && std::fread(&info, sizeof info, 1, file) == 1;
}

// Widened to 64 bits before the sign is turned, because -2147483648 has no positive counterpart in
// 32 bits.
std::uint64_t Magnitude(LONG value) { return value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value); }

}  // namespace

CBitmapPicture::CBitmapPicture() : m_Info{}, m_hBitmap(nullptr), m_Loaded(false), m_FromFile(false) {}

CBitmapPicture::~CBitmapPicture() { Release(); }

// Clearing the handle keeps a later load or the destructor from deleting it twice. m_Loaded is
// left as it was, so each load sets it anew afterwards.
void CBitmapPicture::Release() {
    if (m_hBitmap) DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
}

bool CBitmapPicture::LoadFromResource(UINT id, UINT type) {
    Release();
    m_hBitmap = static_cast<HBITMAP>(
        LoadImage(GetModuleHandle(nullptr), MAKEINTRESOURCE(LOWORD(id)), type, 0, 0, LR_DEFAULTCOLOR));
    m_Loaded = m_hBitmap != nullptr;
    m_FromFile = false;
    return m_Loaded;
}

bool CBitmapPicture::LoadFromFile(const char* path, UINT type) {
    Release();
    m_hBitmap = path ? static_cast<HBITMAP>(LoadImage(nullptr, path, type, 0, 0, LR_LOADFROMFILE)) : nullptr;
    m_Loaded = m_hBitmap != nullptr;
    // A failed load leaves the earlier path in place, as a resource load does, so LoadPixels goes
    // on reading that file. m_FromFile tells whether the bitmap held now belongs to the path.
    if (m_Loaded) m_Path = path;
    m_FromFile = m_Loaded;
    return m_Loaded;
}

// Source and target share one width and height, so nothing is stretched. Callers check m_Loaded
// first, as the handle is null otherwise.
void CBitmapPicture::Transfer(HDC dc, int x, int y, int width, int height, bool transparent) {
    const HDC memory = CreateCompatibleDC(dc);
    SelectObject(memory, m_hBitmap);
    if (transparent)
        TransparentBlt(dc, x, y, width, height, memory, 0, 0, width, height, RGB(0, 0, 0));
    else
        BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    DeleteDC(memory);
}

void CBitmapPicture::OwnSize(int& width, int& height) {
    // One 0 is enough to have both values replaced: 32 × 0 asked of a 64 × 48 bitmap draws 64 ×
    // 48.
    if ((width != 0 && height != 0) || !m_Loaded) return;
    if (m_FromFile) {
        // Reads the file again on each such draw and overwrites m_Info, the record that
        // ReadHeaders hands out to callers.
        ReadHeaders(m_Path.c_str());
        width = m_Info.biWidth;
        height = m_Info.biHeight;
    } else {
        BITMAP bitmap{};
        GetObject(m_hBitmap, sizeof bitmap, &bitmap);
        width = bitmap.bmWidth;
        height = bitmap.bmHeight;
    }
}

bool CBitmapPicture::Draw(HWND window, int x, int y, int width, int height) {
    if (!m_Loaded) return false;
    const HDC dc = GetDC(window);
    Transfer(dc, x, y, width, height, false);
    ReleaseDC(window, dc);
    return true;
}

bool CBitmapPicture::DrawToDC(HDC dc, int x, int y, int width, int height) {
    if (!m_Loaded) return false;
    Transfer(dc, x, y, width, height, false);
    return true;
}

bool CBitmapPicture::DrawTransparent(HWND window, int x, int y, int width, int height) {
    OwnSize(width, height);
    if (!m_Loaded) return false;
    const HDC dc = GetDC(window);
    Transfer(dc, x, y, width, height, true);
    ReleaseDC(window, dc);
    return true;
}

bool CBitmapPicture::DrawTransparentToDC(HDC dc, int x, int y, int width, int height) {
    OwnSize(width, height);
    if (!m_Loaded) return false;
    Transfer(dc, x, y, width, height, true);
    return true;
}

const BITMAPINFOHEADER* CBitmapPicture::ReadHeaders(const char* path) {
    // A PNG has no bitmap headers: its own header gives the same size.
    if (const auto png = path ? image::ReadPngSize(path) : std::nullopt) {
        m_Info = BitmapInfoHeader(png->width, png->height, 24);  // as an upright 24-bit bitmap of its size
        return &m_Info;
    }
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER info;
    const File file = OpenForReading(path);
    m_Info = file && ReadBothHeaders(file.get(), fileHeader, info) ? info : BITMAPINFOHEADER{};
    return &m_Info;
}

// Works from the path alone, whether or not a bitmap is held, and opens the file afresh each time.
// The size takes three bytes a pixel whatever bit count the header gives.
BYTE* CBitmapPicture::LoadPixels() {
    if (m_Path.empty()) return nullptr;
    const File file = OpenForReading(m_Path.c_str());
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER info;
    if (!file || !ReadBothHeaders(file.get(), fileHeader, info)) {
        m_Info = {};
        return nullptr;
    }
    m_Info = info;
    // At most 2^31 × 2^31 × 3, which a 64-bit unsigned count holds.
    const std::uint64_t size = Magnitude(info.biWidth) * Magnitude(info.biHeight) * 3;
    // The file must hold the whole block before any memory is asked for.
    if (size == 0 || std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long fileSize = std::ftell(file.get());
    // The offset is tested first, so that the unsigned subtraction cannot wrap. A 10 × 4 picture
    // needs 120 bytes: at offset 54 a file of 174 bytes just suffices, one of 173 is refused.
    if (fileSize < 0 || fileHeader.bfOffBits > std::uint64_t(fileSize) ||
        size > std::uint64_t(fileSize) - fileHeader.bfOffBits)
        return nullptr;
    if (std::fseek(file.get(), long(fileHeader.bfOffBits), SEEK_SET) != 0) return nullptr;
    // For GMEM_FIXED memory the handle is the pointer itself, which is why the caller can pass the
    // returned block to GlobalFree.
    const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, std::size_t(size));
    auto* block = static_cast<BYTE*>(GlobalLock(memory));
    if (!block) return nullptr;
    // Read as a single item, so a short read counts as 0 items and the block is freed, not handed
    // out half filled.
    if (std::fread(block, std::size_t(size), 1, file.get()) != 1) {
        GlobalFree(memory);
        return nullptr;
    }
    return block;
}
