// Runs the kinestrip command as a script would, for the command's tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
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

// Starts the command (args after the program) as a child that a test can
// signal; its stdout goes nowhere and its stderr to errPath, with
// VELMORA_TEST_PAUSE_AT_COMMIT set to pauseMarker when one is given. The
// child is ended after a minute. Returns its pid, or -1.
inline pid_t StartKinestrip(const std::vector<std::string>& args, const std::string& errPath,
                            const std::string& pauseMarker = "") {
    std::vector<std::string> command = {KINESTRIP_COMMAND};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        if (!pauseMarker.empty()) ::setenv("VELMORA_TEST_PAUSE_AT_COMMIT", pauseMarker.c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr)) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
