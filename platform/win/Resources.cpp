/*
 * Looks up the program's dialogs, strings, icons and bitmaps by id, and builds the desktop's
 * loading calls on those lookups. One installed module serves them all, and until UseResources has
 * run each lookup gives null. The results point into the module's own tables.
 */
#include <iterator>

#include "platform/win/Icons.h"
#include "platform/win/ResourceModule.h"
#include "platform/win/Window.h"

namespace platform::win {
namespace {

// Returns the pointer by reference so that UseResources can replace it.
const ResourceModule*& Installed() {
    static const ResourceModule* module = nullptr;
    return module;
}

// A linear search in which the first of several equal ids wins.
template <class Range, class Id>
auto FindById(const Range& range, Id id) -> decltype(&*std::begin(range)) {
    for (const auto& entry : range)
        if (Id(entry.id) == id) return &entry;
    return nullptr;
}

}  // namespace

// Only the address is kept, so the module must outlive every lookup.
void UseResources(const ResourceModule& module) { Installed() = &module; }

const DialogTemplate* FindDialogTemplate(int id) { return Installed() ? FindById(Installed()->dialogs, id) : nullptr; }

const StringResource* FindString(UINT id) { return Installed() ? FindById(Installed()->strings, id) : nullptr; }

const IconResource* FindIcon(UINT id) { return Installed() ? FindById(Installed()->icons, id) : nullptr; }

const BitmapResource* FindBitmap(UINT id) { return Installed() ? FindById(Installed()->bitmaps, id) : nullptr; }

}  // namespace platform::win

// An unknown id gives an empty string and 0. A text that is too long is cut to maxCount - 1
// characters.
int LoadString(HINSTANCE, UINT id, LPSTR buffer, int maxCount) {
    const platform::win::StringResource* entry = platform::win::FindString(id);
    return platform::win::CopyText(entry && entry->text ? entry->text : "", buffer, maxCount);
}

// The question mark is drawn by StockIcon and needs no resource of the program.
HICON LoadIcon(HINSTANCE, UINT id) {
    return id == IDI_QUESTION ? platform::win::StockIcon(MB_ICONQUESTION) : platform::win::LoadIconResource(id);
}

HINSTANCE GetModuleHandle(LPCSTR moduleName) {
    // Any non-null value names the program: nothing reads through it.
    static const int programModule = 0;
    if (moduleName) return nullptr;
    return reinterpret_cast<HINSTANCE>(const_cast<int*>(&programModule));
}
