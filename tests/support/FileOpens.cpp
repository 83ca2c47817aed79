/*
 * Counts opens through an inotify watch that the constructor sets up and the destructor closes.
 * Take drains the queued events, so what one call counts is gone for the next.
 */
#include "support/FileOpens.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

FileOpens::FileOpens(const std::string& path) : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // The closes are watched too, so that opens with a close between them are not merged into one.
    if (m_inotify < 0 || inotify_add_watch(m_inotify, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        if (m_inotify >= 0) close(m_inotify);
        throw std::runtime_error("cannot watch " + path + ": " + std::strerror(errno));
    }
}

FileOpens::~FileOpens() { close(m_inotify); }

std::uint64_t FileOpens::Take() {
    std::uint64_t opens = 0;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = read(m_inotify, events, sizeof events);
        // The descriptor is non-blocking, so an empty queue makes read fail and ends the count
        // instead of waiting.
        if (got <= 0) return opens;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, events + at, sizeof event);
            if (event.mask & IN_OPEN) ++opens;
            // Events vary in length: a header, then event.len bytes of name.
            at += ssize_t(sizeof event + event.len);
        }
    }
}
