// Defined here, these win over the C library's for every call the program
// makes (its own code calls them through the dynamic linker), and hand on to
// the library's through dlsym(RTLD_NEXT). The checked inline wrappers of
// _FORTIFY_SOURCE would clash with the definitions, so they are left out.
#undef _FORTIFY_SOURCE
#include "FileCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>

namespace {

// Shared by the wrappers and the bench functions; each takes the lock before touching it, as files
// may be used from several threads.
struct Counts {
    std::mutex lock;
    std::string folder;  // empty: nothing watched
    std::uint64_t opens = 0;
    // Descriptor to the path it was opened by, from open until close, because pread is given the
    // number alone.
    std::map<int, std::string> watchedFds;
    std::map<std::string, std::uint64_t> readsFromStart;
};
Counts& TheCounts() {
    static Counts* counts = new Counts();  // never destroyed: calls may come during exit
    return *counts;
}

// Each wrapper keeps the result in a static, so the lookup is made once per function.
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Takes the library's result and hands it back unchanged; a failed open is not counted.
int Opened(const char* path, int fd) {
    if (fd < 0) return fd;
    Counts& counts = TheCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    if (counts.folder.empty() || !std::string(path).starts_with(counts.folder)) {
        // A stale entry under a reused number would credit this file's reads to another path.
        counts.watchedFds.erase(fd);
        return fd;
    }
    ++counts.opens;
    counts.watchedFds[fd] = path;
    return fd;
}

// Called before the read itself, so it counts attempts, whatever they return.
void Read(int fd, off_t offset) {
    if (offset != 0) return;
    Counts& counts = TheCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    if (const auto found = counts.watchedFds.find(fd); found != counts.watchedFds.end())
        ++counts.readsFromStart[found->second];
}

// The caller passes a mode just with these flags; fetching an absent argument is undefined.
// O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared.
mode_t ModeOf(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(const char*, int, ...)>("open");
    return Opened(path, next(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    static const auto next = Next<int (*)(const char*, int, ...)>("open64");
    return Opened(path, next(path, flags, mode));
}

ssize_t pread(int fd, void* to, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    Read(fd, offset);
    return next(fd, to, count, offset);
}

ssize_t pread64(int fd, void* to, size_t count, off64_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
    Read(fd, off_t(offset));
    return next(fd, to, count, offset);
}

int close(int fd) {
    static const auto next = Next<int (*)(int)>("close");
    {
        // Forgotten before the real close: afterwards another thread could be given the same
        // number, and its new entry would be erased.
        Counts& counts = TheCounts();
        const std::lock_guard<std::mutex> hold(counts.lock);
        counts.watchedFds.erase(fd);
    }
    return next(fd);
}

}  // extern "C"

namespace bench {

// Files already open are not looked up again, so watch the folder before opening what is to be
// counted.
void WatchFilesUnder(const std::string& folder) {
    Counts& counts = TheCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    counts.folder = folder;
    counts.opens = 0;
    counts.readsFromStart.clear();
}

std::uint64_t WatchedOpens() {
    Counts& counts = TheCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    return counts.opens;
}

std::map<std::string, std::uint64_t> ReadsFromTheStart() {
    Counts& counts = TheCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    return counts.readsFromStart;
}

// The folder and the open descriptors stay watched, so a file opened before the reset still has
// its later reads counted.
void ResetFileCounts() {
    Counts& counts = TheCounts();
    const std::lock_guard<std::mutex> hold(counts.lock);
    counts.opens = 0;
    counts.readsFromStart.clear();
}

}  // namespace bench
