// The MCI layer's own record of the commands sent to it, for tests to read
// what the system really asked for. Off until a test turns it on; on the
// user-interface thread only, like the commands.
#pragma once

#include <string>
#include <vector>

#include "platform/mmsystem/mmsystem.h"

namespace platform::mmsystem {

struct SentCommand {
    MCIDEVICEID device;  // for MCI_OPEN, the device it opened (0 if none)
    UINT command;
    DWORD_PTR flags;
    MCIERROR result;
    std::string element;  // the file of MCI_OPEN and MCI_LOAD
};

// Starts a new record, or stops recording.
void RecordCommands(bool on);
// What was sent since the record started, oldest first.
const std::vector<SentCommand>& RecordedCommands();

}  // namespace platform::mmsystem
