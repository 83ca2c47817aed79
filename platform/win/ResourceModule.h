// Dialog templates as typed tables, and the resources a program carries
// (templates, strings, icons), registered by the program at start.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/win32.h"

namespace platform::win {

enum class ControlKind {
    PushButton,         // BS_PUSHBUTTON
    DefaultPushButton,  // BS_DEFPUSHBUTTON
    GroupBox,           // BS_GROUPBOX
    Edit,
    Label,  // static text
    Icon,   // static icon; the control's text names the icon resource
    ListBox,
};

// Identifier of controls that have none.
inline constexpr int kNoId = -1;

// Positions and sizes in dialog units. `styles` adds to what the kind
// implies (WS_TABSTOP, WS_GROUP, SS_NOPREFIX, ES_AUTOHSCROLL, ...).
struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
    DWORD styles;
    int iconId = 0;  // for ControlKind::Icon
};

struct DialogTemplate {
    int id;
    const char* caption;
    int x, y, width, height;
    DWORD style;
    DWORD exStyle;
    std::span<const ControlTemplate> controls;
};

// Base units of 8-point MS Sans Serif: 6 × 13 pixels. A horizontal dialog
// unit is a quarter of the base width, a vertical one an eighth of its height.
inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;
constexpr int DialogUnitsToPixelsX(int units) { return units * kBaseUnitX / 4; }
constexpr int DialogUnitsToPixelsY(int units) { return units * kBaseUnitY / 8; }
constexpr RECT DialogUnitsToPixels(int x, int y, int width, int height) {
    const int left = DialogUnitsToPixelsX(x), top = DialogUnitsToPixelsY(y);
    return {left, top, left + DialogUnitsToPixelsX(width), top + DialogUnitsToPixelsY(height)};
}

struct StringResource {
    UINT id;
    const char* text;
};

// An icon image as rows of palette indices, one character per pixel:
// '0'-'9' and 'a'-'f' index the 16-colour palette, '.' is transparent.
struct IconImage {
    int size;  // width and height
    std::span<const std::string_view> rows;
};

struct IconResource {
    UINT id;
    IconImage big;    // 32 × 32
    IconImage small;  // 16 × 16
};

// A bitmap resource: the bytes of a bitmap file.
struct BitmapResource {
    UINT id;
    std::span<const std::uint8_t> file;
};

struct ResourceModule {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
    std::span<const BitmapResource> bitmaps = {};
};

// The program's resources. A program (or test) installs them once before
// it opens a dialog; without them every lookup finds nothing.
void UseResources(const ResourceModule& module);
const DialogTemplate* FindDialogTemplate(int id);
const StringResource* FindString(UINT id);
const IconResource* FindIcon(UINT id);
const BitmapResource* FindBitmap(UINT id);

}  // namespace platform::win
