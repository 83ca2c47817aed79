/*
 * Sets the folder up in the constructor; the destructor undoes the mount and the mode but leaves
 * the folder in place.
 */
#include "support/ReadOnlyFolder.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder(std::string path) : m_path(std::move(path)) {
    if (::mkdir(m_path.c_str(), 0755) != 0) return;
    if (::geteuid() != 0) {
        m_ready = ::chmod(m_path.c_str(), 0555) == 0;
        return;
    }
    m_mounted = ::mount(m_path.c_str(), m_path.c_str(), "none", MS_BIND, nullptr) == 0;
    // A new bind mount does not take MS_RDONLY, so a second call remounts it read-only.
    m_ready = m_mounted && ::mount("none", m_path.c_str(), "none", MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    ::chmod(m_path.c_str(), 0755);
}
