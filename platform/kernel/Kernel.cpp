/*
 * Keeps one error code per thread, puts such codes into words, and takes memory blocks straight
 * from the C heap, setting the code when an allocation fails.
 */
#include <cstdlib>

#include "platform/kernel/kernel32.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

std::string DescribeError(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS: return "done";
        case ERROR_FILE_NOT_FOUND: return "source not found";
        case ERROR_PATH_NOT_FOUND: return "folder not found";
        case ERROR_ACCESS_DENIED: return "access denied";
        case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
        case ERROR_WRITE_FAULT: return "write failed";
        case ERROR_READ_FAULT: return "read failed";
        case ERROR_FILE_EXISTS: return "already exists, kept unchanged";
        case ERROR_DISK_FULL: return "disk full";
        case ERROR_INVALID_NAME: return "name too long or invalid";
        case ERROR_DIRECTORY: return "is a folder, not a file";
        case ERROR_BAD_FILE_TYPE: return "source is not a regular file";
        // ERROR_INVALID_PARAMETER (87) ends up here too, along with codes not listed above.
        default: return "invalid request";
    }
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) {
    // Zero bytes are requested as one, since malloc(0) may return null, which would pass for a
    // failure.
    void* block = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

LPVOID GlobalLock(HGLOBAL memory) { return memory; }
// No locks are counted, so any handle but null gives TRUE, locked or not.
BOOL GlobalUnlock(HGLOBAL memory) { return memory != nullptr; }

// Null is accepted, as free ignores it.
HGLOBAL GlobalFree(HGLOBAL memory) {
    std::free(memory);
    return nullptr;
}
