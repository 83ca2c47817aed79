/*
 * Checks a store of "key = value" settings that is read from its file on construction and written
 * back by Save. Each lookup brings its own fallback, and a number its range too, so a missing or
 * unusable value still gives an answer. Troubles with the file go to standard error, which the
 * tests capture around the calls that may write there. The last test covers the folders worked out
 * from the environment, which it changes for one case at a time.
 */
#include "ui/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/ReadOnlyFolder.h"
#include "support/TempDir.h"

namespace {

std::string Slurp(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Sets an environment variable for one test and puts it back after.
class ScopedVariable {
public:
    // The old value is copied before the change, as the pointer from getenv may not outlive a
    // setenv. A null value unsets the variable, which is not the same as setting it to "".
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Not copied, so the name has to outlive the object; the callers pass literals.
    const char* m_name;
    // Empty when the variable was not set before, and then the destructor unsets it again.
    std::optional<std::string> m_old;
};

TEST(Settings, ValuesComeBackThroughTheFileAsTheyWereSet) {
    TempDir dir;
    // Neither folder exists yet, so Save has to make both.
    const std::string path = dir / "deep/er/settings.ini";
    {
        ui::Settings settings(path);
        settings.SetNumber("editor.speed", 24);
        // A line break would split the entry in the file, so it comes back as a space.
        settings.Set("editor.folder", "/home/a b/walk\ncycle");
        settings.SetFlag("preview.ground", false);
        settings.Save();
    }
    const ui::Settings again(path);
    // The fallbacks differ from the values stored, 10 against 24 and true against false, so a
    // lookup that missed the file would fail.
    EXPECT_EQ(again.Number("editor.speed", 10, 5, 30), 24);
    EXPECT_EQ(again.Text("editor.folder", ""), "/home/a b/walk cycle");
    EXPECT_FALSE(again.Flag("preview.ground", true));
    EXPECT_EQ(again.Text("missing", "fallback"), "fallback");
}

TEST(Settings, AValueOutOfItsRangeOrNotANumberFallsBack) {
    TempDir dir;
    const std::string path = dir / "settings.ini";
    // With a range of 5 to 30, 4 and 31 lie just outside and give the fallback 10, not the nearest
    // bound, while 30 itself is accepted. The comment, the blank line and the empty value do not
    // spoil the rest of the file.
    WriteText(path, "# comment\n\nlow = 4\nhigh = 31\nword = fast\nempty =\nfine = 30\nflag = maybe\n");
    const ui::Settings settings(path);
    EXPECT_EQ(settings.Number("low", 10, 5, 30), 10);
    EXPECT_EQ(settings.Number("high", 10, 5, 30), 10);
    EXPECT_EQ(settings.Number("word", 10, 5, 30), 10);
    EXPECT_EQ(settings.Number("empty", 10, 5, 30), 10);
    EXPECT_EQ(settings.Number("fine", 10, 5, 30), 30);
    EXPECT_TRUE(settings.Flag("flag", true));
}

TEST(Settings, AFileThatDoesNotParseIsSetAsideWithOneMessage) {
    // No equals sign, no key, and a key with a space in it. The first case opens with a good line,
    // yet speed gives 7 and not 10: one bad line discards the whole file.
    const struct {
        const char* content;
        const char* says;
    } cases[] = {
        {"speed = 10\nthis is no setting\n", "line 2 is not \"key = value\""},
        {"= 10\n", "line 1 is not \"key = value\""},
        {"sp ed = 10\n", "line 1 is not \"key = value\""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir / "settings.ini";
        WriteText(path, c.content);
        // The constructor reads the file, so the capture has to start before it.
        testing::internal::CaptureStderr();
        const ui::Settings settings(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.Number("speed", 7, 5, 30), 7) << c.content;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(FileExists(path)) << c.content;
        // Moved rather than deleted: the text is kept whole under the new name, and the old path
        // is free for the next save.
        EXPECT_EQ(Slurp(path + ".bad"), c.content);
    }
}

TEST(Settings, AMissingFileGivesTheDefaultsSilently) {
    TempDir dir;
    testing::internal::CaptureStderr();
    const ui::Settings settings(dir / "none.ini");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(settings.Number("speed", 10, 5, 30), 10);
}

TEST(Settings, AFolderThatCannotBeWrittenIsReportedOnceAndNothingFails) {
    TempDir dir;
    ReadOnlyFolder folder(dir / "locked");
    // Root, for one, can write to a folder whatever its permission bits say.
    if (!folder.Ready()) GTEST_SKIP() << "no read-only folder can be had here";
    ui::Settings settings(folder.Path() + "/settings.ini");
    testing::internal::CaptureStderr();
    settings.SetNumber("speed", 12);
    settings.Save();
    // A new value gives the second Save something to write, so its silence is not for want of a
    // change.
    settings.SetNumber("speed", 13);
    settings.Save();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("cannot keep"), std::string::npos) << err;
    // The value set last still holds in memory although neither save reached the disk.
    EXPECT_EQ(settings.Number("speed", 10, 5, 30), 13);
}

TEST(Settings, TheFoldersFollowTheXdgRules) {
    // A relative or empty XDG variable counts as unset and the folder under HOME is used. Without
    // HOME as well, the answer is an empty string.
    const struct {
        const char* config;
        const char* state;
        const char* home;
        const char* configFolder;
        const char* stateFolder;
    } cases[] = {
        {"/x/config", "/x/state", "/home/u", "/x/config/velmora", "/x/state/velmora"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/velmora", "/home/u/.local/state/velmora"},
        {"relative", "", "/home/u", "/home/u/.config/velmora", "/home/u/.local/state/velmora"},
        {nullptr, nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        // Made inside the loop, so the real environment is back before the next case sets its own.
        const ScopedVariable config("XDG_CONFIG_HOME", c.config), state("XDG_STATE_HOME", c.state),
            home("HOME", c.home);
        EXPECT_EQ(ui::ConfigFolder(), c.configFolder);
        EXPECT_EQ(ui::StateFolder(), c.stateFolder);
    }
}

}  // namespace
