// A message box is a small dialog of the model: icon by type, text, OK.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/gdi/Gdi.h"
#include "platform/win/Icons.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"

namespace platform::win {
namespace {

using gdi::MakePixel;
using gdi::Pixel;

// Stock images for the four icon types, drawn once.
gdi::Surface StockImage(UINT iconType) {
    // The icon is painted shape over shape, each later one covering what lies under it, so a
    // background goes in before its mark. Pixels outside the shapes keep the 0 the surface starts
    // with.
    constexpr int size = 32;
    gdi::Surface image(size, size, 0);
    const Pixel white = MakePixel(0xFF, 0xFF, 0xFF), black = MakePixel(0, 0, 0);
    const Pixel red = MakePixel(0xE0, 0x20, 0x20), blue = MakePixel(0x20, 0x40, 0xC0),
                yellow = MakePixel(0xF0, 0xD0, 0x20);
    // The centre 15.5 lies between pixels 15 and 16, which makes the disc symmetric in 32 pixels.
    // Column 0 is 15.5 away and stays empty; column 1 is 14.5 away and is the first one touched.
    auto disc = [&](Pixel fill) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x - 15.5, dy = y - 15.5;
                if (dx * dx + dy * dy <= 15.0 * 15.0) image.SetPixel(x, y, fill);
            }
    };
    // The right and bottom edges are excluded: box(14, 10, 18, 22) fills 4 columns and 12 rows.
    auto box = [&](int x0, int y0, int x1, int y1, Pixel fill) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) image.SetPixel(x, y, fill);
    };
    switch (iconType) {
        case MB_ICONERROR:
            disc(red);
            // The cross is two diagonals of 3 by 3 squares, one running down to the right, one
            // down to the left. At i = 9 they cover columns 8 to 10 and 20 to 22.
            for (int i = 9; i < 23; ++i)
                box(i - 1, i - 1, i + 2, i + 2, white), box(31 - i - 2, i - 1, 31 - i + 1, i + 2, white);
            break;
        case MB_ICONWARNING:
            for (int y = 2; y < 30; ++y) {
                // The triangle widens by a pixel on each side every second row: half is 1 at y = 2
                // and 14 at y = 29, a base 28 pixels wide.
                const int half = (y - 2) / 2 + 1;
                box(16 - half, y, 16 + half, y + 1, yellow);
            }
            box(14, 10, 18, 22, black);
            box(14, 24, 18, 28, black);
            break;
        case MB_ICONQUESTION:
            disc(white);
            box(11, 7, 21, 10, blue), box(19, 9, 22, 16, blue), box(14, 15, 20, 18, blue), box(14, 17, 17, 22, blue);
            box(14, 24, 17, 27, blue);
            break;
        default:
            disc(white);
            box(14, 6, 18, 10, blue);
            box(14, 12, 18, 26, blue);
            break;
    }
    return image;
}

struct BoxButton {
    int id;
    const char* text;
};

// The buttons of a box of that type, left to right.
std::vector<BoxButton> ButtonsOf(UINT type) {
    // The mask takes the icon bits out of the comparison. A type other than yes/no gets the single
    // OK button.
    if ((type & MB_TYPEMASK) == MB_YESNO) return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    return {{IDOK, "OK"}};
}

// Turns button commands into the box's answer. EndDialog only records the result; the loop in
// RunModalLoop notices it on its next round. The close box arrives here as IDCANCEL too, because
// DefWindowProc turns WM_CLOSE into that command.
LRESULT MessageBoxProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const Window* box = FindWindow(hwnd);
        const bool yesNo = box && box->messageBox && (box->messageBox->type & MB_TYPEMASK) == MB_YESNO;
        // Escape and the close box: the answer that changes nothing.
        if (id == IDCANCEL) {
            EndDialog(hwnd, yesNo ? IDNO : IDOK);
            return 0;
        }
        // The command's id doubles as the answer, so the ids in ButtonsOf must be among these or
        // their buttons do nothing.
        if (id == IDOK || id == IDYES || id == IDNO) {
            EndDialog(hwnd, id);
            return 0;
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Pixels per character and per line, the dialog font's average.
constexpr int kCharWidth = 7;
constexpr int kLineHeight = 13;
constexpr int kMargin = 12;
// A title bar's caption is set in a larger, bold font, and beside it lie the
// window's icon and, on the desktops of this system, up to three buttons,
// not only the close box: room for all of them, so the caption shows whole.
constexpr int kTitleCharWidth = 9;
// A caption of 20 characters asks for 20 * 9 + 120 = 300 pixels.
constexpr int kTitleBarExtras = 120;

}  // namespace

// Draws an icon type on its first request and hands out the same handle from then on. Callers
// share that handle, so none of them owns it.
HICON StockIcon(UINT iconType) {
    static auto& icons = *new std::map<UINT, HICON>();
    if (auto it = icons.find(iconType); it != icons.end()) return it->second;
    const HICON icon = gdi::AddIcon({StockImage(iconType), gdi::Surface()});
    icons.emplace(iconType, icon);
    return icon;
}

}  // namespace platform::win

using namespace platform::win;

// Measures the text by average character sizes, lays out icon, text and button row from that,
// builds the box as a dialog window with child controls, and blocks in RunModal until it is
// answered.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = text ? text : "";
    std::vector<std::string> lines;
    std::istringstream stream(body);
    // getline drops a final newline without adding an empty line, and yields nothing at all for
    // empty text.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // Empty text still takes the height of one line.
    if (lines.empty()) lines.emplace_back();
    std::size_t longest = 0;
    // The length is counted in bytes, so a character of several bytes widens the box more than it
    // needs.
    for (const auto& line : lines) longest = std::max(longest, line.size());

    const UINT iconType = type & MB_ICONMASK;
    const int iconSpace = iconType ? 32 + kMargin : 0;
    const int textWidth = int(longest) * kCharWidth;
    const int textHeight = int(lines.size()) * kLineHeight;
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    const int buttonWidth = 75, buttonHeight = 23, buttonGap = 6;
    // Two buttons take 2 * 75 + 6 = 156 pixels.
    const int buttonsWidth = int(buttons.size()) * buttonWidth + (int(buttons.size()) - 1) * buttonGap;
    const int contentHeight = std::max(iconType ? 32 : 0, textHeight);
    const std::string title = caption ? caption : "Error";
    // The widest of text row, button row and caption decides. A 40-character line with an icon
    // needs 12 + 44 + 280 + 12 = 348, two buttons 180 and a 4-character caption 156, so the box is
    // 348 wide.
    const int width = std::max({kMargin + iconSpace + textWidth + kMargin, buttonsWidth + 2 * kMargin,
                                int(title.size()) * kTitleCharWidth + kTitleBarExtras});
    const int height = kMargin + contentHeight + kMargin + buttonHeight + kMargin;

    const HWND ownerWindow = OwnerForModal(owner);
    RECT ownerRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (ownerWindow) GetWindowRect(ownerWindow, &ownerRect);
    // Centred on the owner, or on the screen without one. The lower bound of 0 keeps the title bar
    // reachable when the box is larger than its owner.
    const int left = std::max(0, (ownerRect.left + ownerRect.right - width) / 2);
    const int top = std::max(0, (ownerRect.top + ownerRect.bottom - height) / 2);

    NewWindow fields(WindowClass::Dialog);
    fields.text = title;
    fields.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    fields.rect = {left, top, left + width, top + height};
    fields.owner = ownerWindow;
    fields.procedure = MessageBoxProcedure;
    const HWND box = CreateWindowRecord(std::move(fields));
    // Must be set before the loop runs: MessageBoxProcedure reads the type from here to choose
    // between No and OK on a cancel.
    FindWindow(box)->messageBox = MessageBoxRequest{body, title, type, owner};

    if (iconType) {
        NewWindow icon(WindowClass::Static);
        icon.style = WS_CHILD | WS_VISIBLE | SS_ICON;
        icon.rect = {kMargin, kMargin, kMargin + 32, kMargin + 32};
        icon.parent = box;
        FindWindow(CreateWindowRecord(std::move(icon)))->image = StockIcon(iconType);
    }
    NewWindow label(WindowClass::Static);
    label.text = body;
    // SS_NOPREFIX lets an ampersand in the text show as itself instead of underlining the next
    // character.
    label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
    // Text lower than the icon is centred beside it: one line gives 12 + (32 - 13) / 2 = 21.
    // Taller text starts at the margin.
    const int textTop = kMargin + (contentHeight - textHeight) / 2;
    label.rect = {kMargin + iconSpace, textTop, kMargin + iconSpace + textWidth, textTop + textHeight};
    label.parent = box;
    CreateWindowRecord(std::move(label));
    const int buttonTop = height - kMargin - buttonHeight;
    HWND first = nullptr;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        NewWindow button(WindowClass::Button);
        button.id = buttons[i].id;
        button.text = buttons[i].text;
        button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // The row is centred as a whole: in a box 348 wide, two buttons start at 96 and 177.
        const int buttonLeft = (width - buttonsWidth) / 2 + int(i) * (buttonWidth + buttonGap);
        button.rect = {buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight};
        button.parent = box;
        const HWND made = CreateWindowRecord(std::move(button));
        if (i == 0) first = made;
    }

    const INT_PTR answer = RunModal(box, ownerWindow, first);
    // RunModal only hides the box. Destroying it takes the child controls and the system menu
    // along.
    DestroyWindow(box);
    // A quit posted meanwhile comes back as IDCANCEL, even from a box that has no such button.
    return int(answer);
}
