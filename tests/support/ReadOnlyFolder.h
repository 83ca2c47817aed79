// A folder nobody may write into, for tests of what happens then. Ordinary
// users get a folder without write rights; root, whom rights do not stop,
// gets a read-only bind mount of it.
#pragma once

#include <string>

class ReadOnlyFolder {
public:
    // Creates path and makes it read-only; Ready() says whether that worked
    // (root without the right to mount cannot have one).
    explicit ReadOnlyFolder(std::string path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_mounted = false;
    bool m_ready = false;
};
