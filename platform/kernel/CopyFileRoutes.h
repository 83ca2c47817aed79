// The ways CopyFile can make a copy, for tests of the file systems that lack
// some of them (FAT has neither unnamed files nor hard links, many network
// file systems lack unnamed files). Only the kernel layer and its tests use this.
#pragma once

#include "platform/win32.h"

namespace platform::kernel {

// What the file system and the process offer. A missing one fails where the
// real lack would show, after the work before it was done, so each fallback
// runs as it does on such a system.
struct CopyRoutes {
    // O_TMPFILE: the copy is made under no name (else EOPNOTSUPP)...
    bool unnamedFiles = true;
    // ...and linked into place from its descriptor, which needs /proc or the
    // right to search any folder (else the copy is made again by name).
    bool namingUnnamed = true;
    // link(): a hidden named copy is linked into place (else EPERM, as FAT
    // says, and the name is created exclusively and copied into).
    bool hardLinks = true;
};

// CopyFile as it behaves where only `routes` are offered.
BOOL CopyFileBy(const CopyRoutes& routes, LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);

}  // namespace platform::kernel
