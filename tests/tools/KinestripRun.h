// Runs the kinestrip command as a script would, for the command's tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TempDir.h"

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

inline std::string Quote(const std::string& arg) {
    std::string quoted(1, '\'');
    for (char c : arg) {
        if (c == '\'') quoted.append("'\\''");
        else quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

inline std::string Slurp(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the command; `shellPrefix` goes in front of it (a ulimit, say). A run
// that hangs is ended after a minute and fails with status 124.
inline CommandRun Kinestrip(const TempDir& dir, const std::vector<std::string>& args,
                            const std::string& shellPrefix = "") {
    std::string command = shellPrefix + "timeout 60 " + Quote(KINESTRIP_COMMAND);
    for (const std::string& arg : args) command.append(" ").append(Quote(arg));
    command.append(" >").append(Quote(dir / "stdout")).append(" 2>").append(Quote(dir / "stderr"));
    const int raw = std::system(command.c_str());
    return CommandRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "stdout"), Slurp(dir / "stderr")};
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
