/*
 * Loads a library by soname; after a failed load every symbol lookup gives null.
 */
#include "file/SharedLibrary.h"

#include <dlfcn.h>

namespace file {

// RTLD_NOW makes unresolved functions fail here, not at their first call.
SharedLibrary::SharedLibrary(const char* soname) : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::Symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

}  // namespace file
