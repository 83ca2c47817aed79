// CopyFile on a file system that offers only some of the ways of making a
// new file whole, for tests of the file systems that lack some of them.
// Only the kernel layer and its tests use this.
#pragma once

#include "file/NewFile.h"
#include "platform/win32.h"

namespace platform::kernel {

// CopyFile as it behaves where only `features` are offered.
BOOL CopyFileBy(const file::FileSystemFeatures& features, LPCSTR existingFileName, LPCSTR newFileName,
                BOOL failIfExists);

}  // namespace platform::kernel
