// File copying, the thread's last error, and global memory: the kernel
// calls the system makes, over POSIX.
#pragma once

#include <string>

#include "platform/win32.h"

// Error codes left by a failing call, as GetLastError returns them.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_BAD_FILE_TYPE = 222;  // a FIFO, socket or device where a file belongs
inline constexpr DWORD ERROR_DIRECTORY = 267;

DWORD GetLastError();
void SetLastError(DWORD error);

// Words for an error code, for messages to the user ("already exists, kept
// unchanged", "source not found", ...).
std::string DescribeError(DWORD error);

// Copies a file's bytes, permissions and modification time. With
// failIfExists the destination is never replaced, also when another copy
// races for the same name: the copy is made under no name and linked into
// place only if the name is still free. A failed copy leaves no file behind.
// Returns FALSE with the reason in GetLastError.
BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);

// Global memory: fixed blocks only, so a handle is the block's address.
using HGLOBAL = void*;
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
