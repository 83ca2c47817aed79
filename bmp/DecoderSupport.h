// What the header parser and the pixel decoders of the bitmap reader share.
#pragma once

#include "bmp/BitmapFile.h"

#include <array>
#include <cstddef>

namespace bmp {

// The palette widened to every index a pixel can hold. Indices beyond the
// palette the file gives show black, so no pixel value reads outside it.
inline std::array<Rgb, 256> PaletteTable(const Layout& layout) {
    std::array<Rgb, 256> table{};
    for (std::size_t i = 0; i < layout.palette.size() && i < table.size(); ++i) table[i] = layout.palette[i];
    return table;
}

}  // namespace bmp
