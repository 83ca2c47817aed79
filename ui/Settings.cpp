/*
 * Keeps keys and values in memory and in a small text file. A Settings object reads and parses its
 * file once, when constructed; the getters then answer from the map, Set changes only the map, and
 * nothing reaches the disk until Save. ReadKeptFile and WriteKeptFile report their own failures,
 * so callers simply go on with defaults. Callers of ProgramSettings share one object, held in
 * ProgramSettingsSlot.
 */
#include "ui/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <vector>

#include "file/NewFile.h"
#include "file/PosixFile.h"

namespace ui {

namespace {

// A settings file is a few hundred bytes; anything this large is not ours.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

// The variable counts only when its folder is absolute, then HOME by the same test; an empty
// result means there is nowhere to keep files.
std::string FolderUnder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return std::string(value) + "/velmora";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + underHome + "/velmora";
    return {};
}

bool IsKey(const std::string& key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The values of the text, or nullopt with the line that is not "key = value".
std::optional<std::map<std::string, std::string>> Parse(const std::string& text, std::string& error) {
    std::map<std::string, std::string> values;
    std::size_t start = 0, number = 0;
    while (start < text.size()) {
        // A last line without a line break ends where the text does; start then passes the size
        // and the loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' divides, so "a = b = c" gives key a the value "b = c".
        const auto equals = line.find('=');
        const std::string key = equals == std::string::npos ? line : Trimmed(line.substr(0, equals));
        if (equals == std::string::npos || !IsKey(key)) {
            error = "line " + std::to_string(number) + " is not \"key = value\"";
            return std::nullopt;
        }
        // A key met twice keeps its later value.
        values[key] = Trimmed(line.substr(equals + 1));
    }
    return values;
}

}  // namespace

std::string ConfigFolder() { return FolderUnder("XDG_CONFIG_HOME", ".config"); }

std::string StateFolder() { return FolderUnder("XDG_STATE_HOME", ".local/state"); }

void SetAside(const std::string& path, const std::string& reason) {
    const std::string aside = path + ".bad";
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        std::fprintf(stderr, "velmora: %s: %s; set aside as %s, the defaults are used\n", path.c_str(), reason.c_str(),
                     aside.c_str());
    else
        std::fprintf(stderr, "velmora: %s: %s; the defaults are used\n", path.c_str(), reason.c_str());
}

std::optional<std::string> ReadKeptFile(const std::string& path, std::size_t maxBytes) {
    int error = 0;
    std::int64_t size = 0;
    const file::PosixFile kept = file::PosixFile::OpenForReading(path, error, size);
    if (!kept.IsOpen()) {
        // ENOENT is the ordinary first run, so it gives no message.
        if (error != ENOENT) SetAside(path, "cannot be read: " + file::ErrorText(error));
        return std::nullopt;
    }
    // Tested before the buffer is allocated, so a huge file costs no memory.
    if (size < 0 || std::uint64_t(size) > maxBytes) {
        SetAside(path, "is larger than " + std::to_string(maxBytes) + " bytes");
        return std::nullopt;
    }
    std::string content(std::size_t(size), '\0');
    const std::int64_t got =
        kept.ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(content.data()), content.size()), error);
    if (got < 0) {
        SetAside(path, "cannot be read: " + file::ErrorText(error));
        return std::nullopt;
    }
    // Fewer bytes may have been read than the size promised; the rest would be stray zeros.
    content.resize(std::size_t(got));
    return content;
}

bool WriteKeptFile(const std::string& path, const std::string& content) {
    static std::set<std::string> reported;
    std::error_code folderError;
    // The error_code overload keeps this from throwing; the result rests on WriteNewFile alone.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    const int error = file::WriteNewFile(path, 0666, file::ExistingFile::Replace,
                                         [&](int descriptor) { return file::WriteAll(descriptor, bytes); });
    if (error == 0) return true;
    // insert reports true only the first time a path is added, which limits the message to one for
    // each path.
    if (reported.insert(path).second)
        std::fprintf(stderr, "velmora: cannot keep %s: %s\n", path.c_str(), file::ErrorText(error).c_str());
    return false;
}

Settings::Settings(std::string path) : m_path(std::move(path)) {
    if (m_path.empty()) return;
    const auto text = ReadKeptFile(m_path, kMaxSettingsBytes);
    if (!text) return;
    std::string error;
    // On a parse error m_values stays empty, so one bad line turns every setting to its default.
    if (auto values = Parse(*text, error))
        m_values = std::move(*values);
    else
        SetAside(m_path, error);
}

std::string Settings::Text(const std::string& key, const std::string& fallback) const {
    const auto found = m_values.find(key);
    return found == m_values.end() ? fallback : found->second;
}

int Settings::Number(const std::string& key, int fallback, int lowest, int highest) const {
    const auto found = m_values.find(key);
    // strtol would read an empty value as 0 without an error, so it is caught here.
    if (found == m_values.end() || found->second.empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(found->second.c_str(), &end, 10);
    // The whole value must be a number, so "12px" fails at 'p'. A number out of range gives the
    // fallback, not the nearest bound: 200 with a lowest of 300 is dropped.
    if (errno != 0 || *end != '\0' || value < lowest || value > highest) return fallback;
    return int(value);
}

bool Settings::Flag(const std::string& key, bool fallback) const {
    const std::string value = Text(key, "");
    if (value == "true") return true;
    if (value == "false") return false;
    return fallback;
}

void Settings::Set(const std::string& key, std::string value) {
    // Save writes keys as they are, and Parse refuses the whole file over one bad key, so such a
    // key must not get in.
    if (!IsKey(key)) return;
    for (char& c : value)
        if (c == '\n' || c == '\r') c = ' ';
    // Parse trims too, so the value held now equals the one a later run reads back.
    value = Trimmed(value);
    auto [where, added] = m_values.try_emplace(key, value);
    // Setting the same value again leaves m_changed alone and spares a write; a new key counts as
    // a change.
    if (!added && where->second == value) return;
    where->second = std::move(value);
    m_changed = true;
}

void Settings::Save() {
    if (!m_changed || m_path.empty()) return;
    std::string text = "# Velmora's settings, written by the program.\n";
    for (const auto& [key, value] : m_values) text += key + " = " + value + "\n";
    // After a failed write m_changed stays true, so the next Save tries again.
    if (WriteKeptFile(m_path, text)) m_changed = false;
}

namespace {

std::optional<Settings>& ProgramSettingsSlot() {
    static std::optional<Settings> settings;
    return settings;
}

}  // namespace

Settings& ProgramSettings() {
    std::optional<Settings>& settings = ProgramSettingsSlot();
    if (!settings) {
        // Without a folder the path must stay empty, or it would become /settings.ini at the root.
        const std::string folder = ConfigFolder();
        settings.emplace(folder.empty() ? std::string() : folder + "/settings.ini");
    }
    return *settings;
}

// emplace destroys settings already loaded, and changes not yet saved go with them.
void KeepProgramSettingsIn(std::string path) { ProgramSettingsSlot().emplace(std::move(path)); }

}  // namespace ui
