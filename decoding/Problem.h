// Why a picture reader refused a file: the one error type of the bitmap
// reader (bmp/) and the PNG reader (image/), and of every caller that hands
// a picture file to either.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace decoding {

// The words are for a person; the kind is for code.
enum class Refusal {
    CannotOpen,   // the file could not be opened or read
    NotABitmap,   // not of the reader's kind: no "BM" or PNG signature, or a bitmap info header of no known size
    CutShort,     // the file ends before its headers or its pixels do
    Unsupported,  // a valid file of a kind the reader does not decode (JPEG inside a bitmap, beyond our limits, ...)
    Damaged,      // headers that contradict themselves or the file (bad bit count, broken RLE, bad checksum, ...)
    OutOfMemory,  // sound headers within the limits, but not the memory for the pixels
};

struct Problem {
    Refusal kind;
    std::string reason;  // e.g. "cut short: the pixels need 12288 bytes at offset 54, the file holds 4000"
};

// Records why something was refused; returns the empty result every
// refusing function of the readers gives back.
inline std::nullopt_t Refuse(Problem& problem, Refusal kind, std::string reason) {
    problem.kind = kind;
    problem.reason = std::move(reason);
    return std::nullopt;
}

}  // namespace decoding
