// The one rule for a command's outputs: each is written whole under a hidden
// name beside the file it takes the place of, and all of them are put in
// place together, or none is and nothing new is left behind.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

#include "file/NewFile.h"
#include "file/PosixFile.h"

namespace file {

// Why an output was refused or not written, for "cannot write PATH: reason".
struct OutputFailure {
    std::size_t output = 0;  // its index in the list given to Check
    std::string reason;      // empty: no failure
    explicit operator bool() const { return !reason.empty(); }
};

class NewOutputs {
public:
    // Checks where each output goes, before any work is done for them. A
    // symbolic link is followed to the file it names, which is the one
    // replaced; a link to nothing, a FIFO, a device or a folder is refused,
    // and so is an output that is one of the inputs (the same device and
    // inode) or another of the outputs, or whose folder is missing.
    OutputFailure Check(std::span<const std::string> outputs, std::span<const std::string> inputs);

    // Writes output i through fills[i] (one for each output Check took)
    // under a hidden name beside its place, then puts every one in place,
    // each replacing the file there. A failure (of a fill, of the file
    // system, or a signal that asks to stop, see StopOnSignal) leaves every
    // output as it was and no hidden file; SIGXFSZ fails a write as a full
    // disk does. Once every output is whole the work is committed, and a
    // signal from then on stops nothing.
    OutputFailure Write(std::span<const FillNewFile> fills);

private:
    struct Place {
        PosixFile folder;                // where the file goes, opened once by Check
        std::string name;                // its name in the folder, links followed
        std::optional<mode_t> keptMode;  // the permissions of the file it replaces; a new one's come of the umask
    };
    std::vector<Place> m_places;
};

}  // namespace file
