/*
 * Draws in software for the GDI calls: handles lead through tables to bitmaps, icons and device
 * contexts, and TargetOf turns a context into the Surface to draw on. A context either borrows a
 * surface from OpenSurfaceDC or is a memory DC that draws into its selected bitmap. The blits clip
 * with Overlap before they touch pixels, and the scaling ones, StretchDIBits apart, share
 * ScaleOnto. Drawing through a context ends in Drew, which tells the listener of a borrowed
 * surface what area changed. A bitmap remembers the DC it is selected into, and SelectObject,
 * DeleteDC and DeleteObject rely on that link.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bmp/Frame.h"
#include "image/Nearest.h"
#include "platform/HandleTable.h"

namespace platform::gdi {

// Keeps the top left part that the old and new sizes share and gives the rest the fill colour. A
// surface of one colour holds no pixel array until a resize brings in a second one: 10 x 10 black
// grown to 20 x 20 with white needs pixels, with black it does not.
void Surface::Resize(int width, int height, Pixel fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Of one colour before and after: still no pixels to hold.
    if (m_pixels.empty() && (fill == m_solid || std::min(width, m_width) == 0 || std::min(height, m_height) == 0)) {
        m_width = width;
        m_height = height;
        m_solid = fill;
        return;
    }
    // Built aside, because PixelAt must still read the old contents; the pixels and the size are
    // replaced after the copy.
    std::vector<Pixel> resized(std::size_t(width) * std::size_t(height), fill);
    for (int y = 0; y < std::min(height, m_height); ++y)
        for (int x = 0; x < std::min(width, m_width); ++x)
            resized[std::size_t(y) * std::size_t(width) + std::size_t(x)] = PixelAt(x, y);
    m_pixels = std::move(resized);
    m_width = width;
    m_height = height;
}

void Surface::Fill(Pixel p) {
    // A surface that holds pixels keeps them, to be drawn over again
    // without being allocated again.
    if (m_pixels.empty())
        m_solid = p;
    else
        std::fill(m_pixels.begin(), m_pixels.end(), p);
}

namespace {

struct BitmapObject {
    Surface surface;
    // The memory DC that holds this bitmap, or nullptr. While it is set, DeleteObject refuses the
    // bitmap and so does SelectObject for another DC.
    HDC selectedInto = nullptr;
};

// Two kinds in one type, told apart by `given`: set for a surface DC, nullptr for a memory DC.
// DeleteDC and CloseSurfaceDC each refuse the other's kind.
struct DeviceContext {
    Surface* given = nullptr;                 // a surface DC's target, owned by whoever opened it
    DrawnHandler drawn;                       // a surface DC's listener
    HBITMAP selected = nullptr;               // a memory DC's bitmap; nullptr: the stock bitmap
    Surface stock{1, 1, MakePixel(0, 0, 0)};  // what a memory DC draws into with no bitmap
};

// Allocated once and not destroyed at exit, so handles can still be looked up while other static
// objects are being torn down. The other tables do the same.
HandleTable<HDC, DeviceContext>& DCs() {
    static auto* table = new HandleTable<HDC, DeviceContext>();
    return *table;
}
HandleTable<HBITMAP, BitmapObject>& Bitmaps() {
    static auto* table = new HandleTable<HBITMAP, BitmapObject>();
    return *table;
}
// What a new memory DC holds, so that selecting back what SelectObject
// returned releases the program's bitmap. Shared by every DC, never deleted.
HBITMAP StockBitmap() {
    // This object serves as a handle to pass around. A DC with nothing selected draws into its own
    // `stock` surface instead, so DCs do not see each other's drawing.
    static const HBITMAP stock = [] {
        auto bitmap = std::make_unique<BitmapObject>();
        bitmap->surface = Surface(1, 1, MakePixel(0, 0, 0));
        return Bitmaps().Add(std::move(bitmap));
    }();
    return stock;
}

HandleTable<HICON, Icon>& Icons() {
    static auto* table = new HandleTable<HICON, Icon>();
    return *table;
}

// The surface that drawing through this DC reaches, or nullptr for an unknown handle. A borrowed
// surface comes first, then the selected bitmap, then the DC's own 1 x 1 surface.
Surface* TargetOf(HDC hdc) {
    DeviceContext* dc = DCs().Find(hdc);
    if (!dc) return nullptr;
    if (dc->given) return dc->given;
    if (BitmapObject* bitmap = Bitmaps().Find(dc->selected)) return &bitmap->surface;
    return &dc->stock;
}

// After drawing into the rectangle at (x, y) of the target: whoever gave
// the surface out hears where.
void Drew(HDC hdc, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    // Memory DCs have no listener, so drawing into them ends here.
    const DeviceContext* dc = DCs().Find(hdc);
    if (!dc || !dc->given || !dc->drawn) return;
    const Surface& target = *dc->given;
    auto clip = [](std::int64_t value, int size) { return LONG(std::clamp<std::int64_t>(value, 0, size)); };
    // The edges are summed in 64 bits and then clipped: x -5 and width 10 on a target 100 wide
    // become left 0 and right 5. An area with nothing left inside is not reported.
    const RECT area{clip(x, target.Width()), clip(y, target.Height()), clip(x + width, target.Width()),
                    clip(y + height, target.Height())};
    if (area.left < area.right && area.top < area.bottom) dc->drawn(area);
}

// The offsets [first, last) of a run of `count` pixels, written from `to` on
// in a target of toSize pixels and read from `from` on in a source of
// fromSize, for which both positions lie inside; first == last if none do.
struct Run {
    int first, last;
};
// For example, to -3, from 2, count 10, toSize 5 and fromSize 20 give first 3 and last 8: target
// pixels 0 to 4 are written from source pixels 5 to 9. The 64-bit sums keep extreme positions from
// overflowing.
Run Overlap(int to, int from, int count, int toSize, int fromSize) {
    const std::int64_t first = std::max({std::int64_t(0), -std::int64_t(to), -std::int64_t(from)});
    const std::int64_t last = std::min({std::int64_t(count), std::int64_t(toSize) - to, std::int64_t(fromSize) - from});
    return {int(first), int(std::max(first, last))};
}

// Scales the source rectangle onto width x height destination pixels at
// (x, y), nearest neighbour (image::NearestSource), counted from the far end
// along a mirrored axis: put(source, target) gives each destination pixel
// from the source pixel and the pixel already there, or nothing to leave it.
template <typename Put>
void ScaleOnto(HDC dest, Surface& to, const Surface& from, int x, int y, int width, int height, int sourceX,
               int sourceY, int sourceWidth, int sourceHeight, bool mirrorX, bool mirrorY, Put put) {
    // Drawing a surface onto itself would read pixels already overwritten, so it reads from a
    // snapshot; otherwise the copy is an empty surface.
    const Surface copy = &to == &from ? from : Surface();
    const Surface& read = &to == &from ? copy : from;
    // Only the target clips here, as the source argument is simply the whole run. Source positions
    // are known after scaling and are tested pixel by pixel below.
    const Run columns = Overlap(x, 0, width, to.Width(), width);
    const Run rows = Overlap(y, 0, height, to.Height(), height);
    // A column has the same source column in every row, so the mapping is worked out once. The
    // list starts at columns.first, hence the subtraction where it is read.
    const std::vector<std::int64_t> fromColumns =
        image::NearestSources(columns.first, columns.last, sourceX, sourceWidth, width, mirrorX);
    for (int row = rows.first; row < rows.last; ++row) {
        const std::int64_t fromY = image::NearestSource(row, sourceY, sourceHeight, height, mirrorY);
        // A part of the source rectangle that lies outside the source leaves its destination
        // pixels as they were.
        if (fromY < 0 || fromY >= read.Height()) continue;
        for (int column = columns.first; column < columns.last; ++column) {
            const std::int64_t fromX = fromColumns[std::size_t(column - columns.first)];
            if (fromX < 0 || fromX >= read.Width()) continue;
            const int toX = x + column, toY = y + row;
            // What put returns is stored with full alpha, whatever alpha the source pixel had.
            if (const std::optional<Pixel> p = put(read.PixelAt(int(fromX), int(fromY)), to.PixelAt(toX, toY)))
                to.SetPixel(toX, toY, *p | 0xFF000000u);
        }
    }
    // The whole clipped rectangle is reported, including pixels that put chose to leave.
    Drew(dest, std::int64_t(x) + columns.first, std::int64_t(y) + rows.first, columns.last - columns.first,
         rows.last - rows.first);
}

// Every destination pixel the source's.
std::optional<Pixel> Copied(Pixel source, Pixel) { return source; }

// A channel of `over` laid on `under` at a constant opacity out of 255, rounded to nearest.
std::uint8_t Blended(std::uint8_t over, std::uint8_t under, unsigned alpha) {
    // Adding 127 before the division rounds: over 100, under 0 and alpha 2 give 327 / 255 = 1,
    // where 200 / 255 would be cut to 0. Alpha 255 gives exactly `over`, alpha 0 exactly `under`.
    return std::uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

Pixel FromColorRef(COLORREF c) { return MakePixel(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

HBITMAP AddBitmap(Surface surface) {
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->surface = std::move(surface);
    return Bitmaps().Add(std::move(bitmap));
}

// The pointer is borrowed from the table, which still owns the bitmap; it must not be kept past
// DeleteObject.
const Surface* FindBitmap(HBITMAP bitmap) {
    const BitmapObject* object = Bitmaps().Find(bitmap);
    return object ? &object->surface : nullptr;
}

HICON AddIcon(Icon icon) { return Icons().Add(std::make_unique<Icon>(std::move(icon))); }

const Icon* FindIcon(HICON icon) { return Icons().Find(icon); }

// Pixels with alpha 0 are skipped and the others replace what is there, alpha included, without
// blending. No listener is told, so a caller drawing for a DC must call Drew itself, as DrawIconEx
// does.
void DrawImage(Surface& target, int x, int y, const Surface& image) {
    // Clipped first: a position near the end of int must not overflow.
    const Run columns = Overlap(x, 0, image.Width(), target.Width(), image.Width());
    const Run rows = Overlap(y, 0, image.Height(), target.Height(), image.Height());
    for (int row = rows.first; row < rows.last; ++row)
        for (int column = columns.first; column < columns.last; ++column) {
            const Pixel p = image.PixelAt(column, row);
            if (Alpha(p) != 0) target.SetPixel(x + column, y + row, p);
        }
}

// The DC keeps a plain pointer to the target, which must therefore outlive it, until
// CloseSurfaceDC.
HDC OpenSurfaceDC(Surface& target, DrawnHandler drawn) {
    auto dc = std::make_unique<DeviceContext>();
    dc->given = &target;
    dc->drawn = std::move(drawn);
    return DCs().Add(std::move(dc));
}

bool CloseSurfaceDC(HDC hdc) {
    const DeviceContext* dc = DCs().Find(hdc);
    if (!dc || !dc->given) return false;
    DCs().Remove(hdc);
    return true;
}

Surface Scaled(const Surface& image, int width, int height) {
    Surface scaled(width, height);
    // An empty image has no pixel to sample, so the new surface is returned as constructed.
    // ScaleOnto gets no DC, because this surface belongs to none.
    if (image.Width() > 0 && image.Height() > 0)
        ScaleOnto(nullptr, scaled, image, 0, 0, width, height, 0, 0, image.Width(), image.Height(), false, false,
                  Copied);
    return scaled;
}

void Fill(HDC hdc, Pixel colour) {
    if (Surface* target = TargetOf(hdc)) {
        target->Fill(colour);
        Drew(hdc, 0, 0, target->Width(), target->Height());
    }
}

}  // namespace platform::gdi

using namespace platform::gdi;
using platform::gdi::Surface;

// The DC passed in is ignored, since surfaces share one pixel format. The new one draws into a
// black 1 x 1 surface until a bitmap is selected.
HDC CreateCompatibleDC(HDC) { return DCs().Add(std::make_unique<DeviceContext>()); }

BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = DCs().Find(hdc);
    if (!dc || dc->given) return FALSE;
    // The bitmap outlives the DC. Clearing the link lets it be deleted or selected elsewhere,
    // which a stale handle would block.
    if (BitmapObject* bitmap = Bitmaps().Find(dc->selected)) bitmap->selectedInto = nullptr;
    DCs().Remove(hdc);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    // The product is taken in 64 bits and may reach 2^28 pixels: 16384 x 16384 is just allowed,
    // one more row is not.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > (std::int64_t(1) << 28)) return nullptr;
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->surface = Surface(width, height, MakePixel(0, 0, 0));
    return Bitmaps().Add(std::move(bitmap));
}

// Returns what was selected before, for the caller to select back later, or nullptr with nothing
// changed when the selection is refused.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext* dc = DCs().Find(hdc);
    const auto handle = static_cast<HBITMAP>(object);
    BitmapObject* bitmap = Bitmaps().Find(handle);
    // Only bitmaps are selectable, into memory DCs, one DC at a time.
    if (!dc || dc->given || !bitmap || (bitmap->selectedInto && bitmap->selectedInto != hdc)) return nullptr;
    const HBITMAP previous = dc->selected ? dc->selected : StockBitmap();
    // The old link is cleared before the new one is set. Selecting the bitmap already held makes
    // both the same object, and the reverse order would leave it marked as free.
    if (BitmapObject* old = Bitmaps().Find(dc->selected)) old->selectedInto = nullptr;
    // The stock bitmap is recorded as no selection and gets no link, so any number of memory DCs
    // can hold it at once.
    if (handle == StockBitmap()) {
        dc->selected = nullptr;
    } else {
        dc->selected = handle;
        bitmap->selectedInto = hdc;
    }
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    const auto handle = static_cast<HBITMAP>(object);
    const BitmapObject* bitmap = Bitmaps().Find(handle);
    // Deleting the stock bitmap reports success but keeps it, because every memory DC may hand out
    // its handle. A program's bitmap must first be selected out of its DC.
    if (handle == StockBitmap()) return TRUE;
    if (!bitmap || bitmap->selectedInto) return FALSE;
    Bitmaps().Remove(handle);
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, LPVOID out) {
    BitmapObject* bitmap = Bitmaps().Find(static_cast<HBITMAP>(object));
    if (!bitmap || !out || size < int(sizeof(BITMAP))) return 0;
    // Describes one plane of 32-bit pixels, so a width of 10 gives 40 bytes a row. The pixel
    // pointer is null: the contents are read through GetDIBits.
    BITMAP info{0, bitmap->surface.Width(), bitmap->surface.Height(), bitmap->surface.Width() * 4, 1, 32, nullptr};
    std::memcpy(out, &info, sizeof info);
    return int(sizeof info);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
    Surface* to = TargetOf(dest);
    Surface* from = TargetOf(source);
    // Plain copying is the one raster operation supported. A zero width or height is accepted and
    // copies nothing.
    if (!to || !from || rop != SRCCOPY || width < 0 || height < 0) return FALSE;
    // Copying within one surface must read the old pixels.
    const Surface copy = to == from ? *from : Surface();
    const Surface& read = to == from ? copy : *from;
    // Without scaling, one offset serves both sides, so a single Overlap clips against target and
    // source together and the loop needs no tests.
    const Run columns = Overlap(x, sourceX, width, to->Width(), read.Width());
    const Run rows = Overlap(y, sourceY, height, to->Height(), read.Height());
    for (int row = rows.first; row < rows.last; ++row)
        for (int column = columns.first; column < columns.last; ++column)
            to->SetPixel(x + column, y + row, read.PixelAt(sourceX + column, sourceY + row) | 0xFF000000u);
    Drew(dest, std::int64_t(x) + columns.first, std::int64_t(y) + rows.first, columns.last - columns.first,
         rows.last - rows.first);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop) {
    Surface* to = TargetOf(dest);
    const Surface* from = TargetOf(source);
    // INT32_MIN is refused because its negation, needed for mirroring below, does not fit an int.
    if (!to || !from || rop != SRCCOPY || width == 0 || height == 0 || width == INT32_MIN || height == INT32_MIN ||
        sourceWidth <= 0 || sourceHeight <= 0)
        return FALSE;
    const bool mirrorX = width < 0, mirrorY = height < 0;
    const int columnsWide = mirrorX ? -width : width, rowsHigh = mirrorY ? -height : height;
    // A negative extent runs back from x or y: x 100 with width -40 covers columns 60 to 99, so
    // left is 60 and the mirrored width 40.
    const std::int64_t left = mirrorX ? std::int64_t(x) + width : x, top = mirrorY ? std::int64_t(y) + height : y;
    if (left < INT32_MIN || top < INT32_MIN) return FALSE;
    ScaleOnto(dest, *to, *from, int(left), int(top), columnsWide, rowsHigh, sourceX, sourceY, sourceWidth, sourceHeight,
              mirrorX, mirrorY, Copied);
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparentColor) {
    Surface* to = TargetOf(dest);
    const Surface* from = TargetOf(source);
    if (!to || !from || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return FALSE;
    // The top byte is masked off here and in the comparison, so a pixel's alpha does not affect
    // the match.
    const Pixel transparent = FromColorRef(transparentColor) & 0x00FFFFFFu;
    ScaleOnto(dest, *to, *from, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, false, false,
              [transparent](Pixel p, Pixel) -> std::optional<Pixel> {
                  if ((p & 0x00FFFFFFu) == transparent) return std::nullopt;
                  return p;
              });
    return TRUE;
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, BLENDFUNCTION blend) {
    Surface* to = TargetOf(dest);
    const Surface* from = TargetOf(source);
    // Only a constant opacity for the whole rectangle is supported; a request for per-pixel alpha
    // fails instead of being drawn without it.
    if (!to || !from || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || blend.AlphaFormat != 0)
        return FALSE;
    const unsigned alpha = blend.SourceConstantAlpha;
    ScaleOnto(dest, *to, *from, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight, false, false,
              [alpha](Pixel over, Pixel under) -> std::optional<Pixel> {
                  return MakePixel(Blended(Red(over), Red(under), alpha), Blended(Green(over), Green(under), alpha),
                                   Blended(Blue(over), Blue(under), alpha));
              });
    return TRUE;
}

// Draws an uncompressed 24- or 32-bit block straight from the caller's memory. Unsupported or
// malformed arguments return 0 before a pixel is read; otherwise the result is sourceHeight, even
// when clipping left out rows.
int StretchDIBits(HDC hdc, int destX, int destY, int destWidth, int destHeight, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Surface* target = TargetOf(hdc);
    if (!target || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bytesPerPixel = header.biBitCount / 8;
    if (header.biCompression != BI_RGB || (header.biBitCount != 24 && header.biBitCount != 32)) return 0;
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return 0;
    if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
    const std::int64_t imageWidth = header.biWidth;
    const std::int64_t imageHeight = std::int64_t(bmp::RowsOf(header.biHeight));
    const bool bottomUp = header.biHeight > 0;
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives
    // 12 bytes, 9 of them pixels.
    const std::int64_t stride = (imageWidth * header.biBitCount + 31) / 32 * 4;
    // A stated block size shorter than the rows need is a block we must not read.
    if (header.biSizeImage != 0 && std::int64_t(header.biSizeImage) < stride * imageHeight) return 0;
    const auto* block = static_cast<const std::uint8_t*>(bits);
    // For a bottom-up block the source rectangle is measured from its bottom row.
    const std::int64_t sourceTop = bottomUp ? imageHeight - sourceY - sourceHeight : sourceY;
    // Only the rows and columns that land on the target are visited: the
    // destination may be as large as an int allows, or lie far outside.
    const Run columns = Overlap(destX, 0, destWidth, target->Width(), destWidth);
    const Run rows = Overlap(destY, 0, destHeight, target->Height(), destHeight);
    const std::vector<std::int64_t> imageColumns =
        image::NearestSources(columns.first, columns.last, sourceX, sourceWidth, destWidth);
    for (int row = rows.first; row < rows.last; ++row) {
        const int toY = destY + row;
        // Rows count from the image's top here. In a bottom-up block of 100 rows, sourceY 10 and
        // sourceHeight 20 make sourceTop 70, so rows 70 to 89 are read. StoredRow then finds where
        // such a row lies in memory.
        const std::int64_t imageY = image::NearestSource(row, sourceTop, sourceHeight, destHeight);
        if (imageY < 0 || imageY >= imageHeight) continue;
        const std::uint8_t* line =
            block + std::int64_t(bmp::StoredRow(header.biHeight, std::uint64_t(imageY))) * stride;
        for (int column = columns.first; column < columns.last; ++column) {
            const int toX = destX + column;
            const std::int64_t imageX = imageColumns[std::size_t(column - columns.first)];
            if (imageX < 0 || imageX >= imageWidth) continue;
            const std::uint8_t* p = line + imageX * bytesPerPixel;
            // The block stores blue, green, red; the fourth byte of a 32-bit pixel is not used.
            target->SetPixel(toX, toY, MakePixel(p[2], p[1], p[0]));
        }
    }
    Drew(hdc, destX, destY, destWidth, destHeight);
    return sourceHeight;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
    const BitmapObject* object = Bitmaps().Find(bitmap);
    if (!object || !bits || !info || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const Surface& surface = object->surface;
    const std::int64_t rows = std::int64_t(bmp::RowsOf(header.biHeight));
    // No conversion or scaling is done: the caller's header must ask for 32 bits and the bitmap's
    // exact size. The sign of biHeight is free and selects the row order.
    if (header.biCompression != BI_RGB || header.biBitCount != 32 || header.biWidth != surface.Width() ||
        rows != surface.Height())
        return 0;
    const std::int64_t first = start, count = std::min<std::int64_t>(lines, rows - std::min<std::int64_t>(first, rows));
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::int64_t line = 0; line < count; ++line) {
        // Stored lines and rows from the top map onto each other the same way both ways.
        const int y = int(bmp::StoredRow(header.biHeight, std::uint64_t(first + line)));
        // Output begins at the buffer's start whatever `start` is, and rows of 32-bit pixels need
        // no padding.
        std::uint8_t* to = out + line * std::int64_t(surface.Width()) * 4;
        for (const Pixel p : surface.Row(y)) {
            *to++ = Blue(p), *to++ = Green(p), *to++ = Red(p), *to++ = 0;
        }
    }
    return int(count);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFree, UINT flags) {
    Surface* target = TargetOf(hdc);
    const Icon* icons = FindIcon(icon);
    if (!target || !icons || step != 0 || flickerFree != nullptr || flags == 0 || (flags & ~DI_NORMAL) != 0)
        return FALSE;
    // Both sizes zero mean the big image, which is how DrawIcon asks for it. A single zero is not
    // filled in and has to match an image like any other size.
    if (width == 0 && height == 0) width = height = icons->big.Width();
    const Surface* image = nullptr;
    // Icons are not scaled: without an image of exactly this size the call fails.
    for (const Surface* candidate : {&icons->big, &icons->small})
        if (candidate->Width() == width && candidate->Height() == height) image = candidate;
    if (!image) return FALSE;
    if (flags == DI_NORMAL) {
        DrawImage(*target, x, y, *image);
    } else {
        // Half an icon is built as an image of its own. The mask is black where the icon is opaque
        // and white elsewhere; the colour half keeps opaque pixels and is black elsewhere.
        Surface part(width, height);
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const Pixel p = image->PixelAt(column, row);
                const bool opaque = Alpha(p) != 0;
                if (flags == DI_MASK)
                    part.SetPixel(column, row, opaque ? MakePixel(0, 0, 0) : MakePixel(0xFF, 0xFF, 0xFF));
                else
                    part.SetPixel(column, row, opaque ? p : MakePixel(0, 0, 0));
            }
        DrawImage(*target, x, y, part);
    }
    Drew(hdc, x, y, width, height);
    return TRUE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    const Surface* target = TargetOf(hdc);
    // The bounds are tested first, as PixelAt is given just positions inside the surface.
    // CLR_INVALID also answers an unknown DC.
    if (!target || !target->Contains(x, y)) return CLR_INVALID;
    const Pixel p = target->PixelAt(x, y);
    return RGB(Red(p), Green(p), Blue(p));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    Surface* target = TargetOf(hdc);
    if (!target || !target->Contains(x, y)) return CLR_INVALID;
    target->SetPixel(x, y, FromColorRef(color));
    // A single pixel is reported like any other drawing, so a listener hears once for each call.
    Drew(hdc, x, y, 1, 1);
    return color;
}
