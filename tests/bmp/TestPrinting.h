// How the bitmap reader's tests name their cases and print refusals.
#pragma once

#include "bmp/BitmapFile.h"

#include <ostream>
#include <string>

namespace decoding {

inline void PrintTo(Refusal kind, std::ostream* out) {
    switch (kind) {
        case Refusal::CannotOpen: *out << "CannotOpen"; return;
        case Refusal::NotABitmap: *out << "NotABitmap"; return;
        case Refusal::CutShort: *out << "CutShort"; return;
        case Refusal::Unsupported: *out << "Unsupported"; return;
        case Refusal::Damaged: *out << "Damaged"; return;
        case Refusal::OutOfMemory: *out << "OutOfMemory"; return;
    }
    *out << "Refusal(" << int(kind) << ")";
}

}  // namespace decoding

namespace bmp {
namespace test {

// Names each case of a parameterised test after the `name` of its parameter.
struct CaseName {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return info.param.name;
    }
};

}  // namespace test
}  // namespace bmp
