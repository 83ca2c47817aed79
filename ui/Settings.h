// What the program keeps between runs: the user's choices in
// $XDG_CONFIG_HOME/velmora/settings.ini (else ~/.config/velmora/), and the
// folder of its state ($XDG_STATE_HOME/velmora/, else
// ~/.local/state/velmora/), such as the editor's list.
//
// Keeping is never fatal: a file that cannot be read or parsed is set aside
// (renamed NAME.bad) with one message on stderr and the defaults are used; a
// file that cannot be written is reported on stderr once and the run goes on.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace ui {

// The folders, without a trailing slash; empty when neither the XDG
// variable nor HOME is set (nothing is kept then). A relative XDG value is
// ignored, as the XDG rules say.
std::string ConfigFolder();
std::string StateFolder();

// Reads a kept file of at most maxBytes whole. Returns nullopt when there is
// none; a file that cannot be read, or is larger, is set aside with its
// message and nullopt returned.
std::optional<std::string> ReadKeptFile(const std::string& path, std::size_t maxBytes);
// Writes a kept file whole (its folders made as needed), replacing the old
// one only once the new one is complete. A failure is reported on stderr
// once per path and process; returns whether the file was written.
bool WriteKeptFile(const std::string& path, const std::string& content);
// Sets a file that could not be used aside as NAME.bad, saying so once on
// stderr with the reason.
void SetAside(const std::string& path, const std::string& reason);

// Keys and values, one "key = value" a line; lines starting with '#' and
// blank lines are comments. Keys are letters, digits, '.', '-' and '_'.
class Settings {
public:
    // Reads path; an empty path keeps nothing.
    explicit Settings(std::string path);

    std::string Text(const std::string& key, const std::string& fallback) const;
    // The value as a whole number within [lowest, highest]; fallback for a
    // missing value or one that is not such a number.
    int Number(const std::string& key, int fallback, int lowest, int highest) const;
    bool Flag(const std::string& key, bool fallback) const;

    // Values are kept on one line: line breaks in them become spaces.
    void Set(const std::string& key, std::string value);
    void SetNumber(const std::string& key, int value) { Set(key, std::to_string(value)); }
    void SetFlag(const std::string& key, bool value) { Set(key, value ? "true" : "false"); }

    // Writes the file whole if anything changed since it was read or saved.
    void Save();

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::map<std::string, std::string> m_values;
    bool m_changed = false;
};

// The program's settings, read from ConfigFolder()/settings.ini on first use.
// Each dialog that changes them saves them as it closes (a file chooser, the
// editor, the Preview, the Export), and the program once more as it ends,
// so a crash loses no closed dialog's choices.
Settings& ProgramSettings();
// Reads the program's settings anew from path (empty: keep nothing), for a
// test that keeps them in a folder of its own.
void KeepProgramSettingsIn(std::string path);

}  // namespace ui
