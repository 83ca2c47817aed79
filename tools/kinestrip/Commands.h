// The subcommands of the kinestrip tool, each in a file of its own, and the
// exit statuses and help convention they share. Each returns the exit
// status: 0 done, 1 refused input or failed write, 2 usage.
#pragma once

#include <cstdio>
#include <span>
#include <string>

struct CommandOutput {
    std::FILE* out;     // results
    std::FILE* err;     // errors and the progress line
    bool showProgress;  // err is a terminal
};

inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kUsage = 2;

inline bool AsksForHelp(std::span<const std::string> args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") return true;
    return false;
}

// Prints a command's usage: on stdout with status 0 when asked for, on
// stderr with status 2 after wrong usage.
inline int Usage(const CommandOutput& io, bool asked, const char* text) {
    std::fputs(text, asked ? io.out : io.err);
    return asked ? kDone : kUsage;
}

// The arguments as main is given them: a make may be given thousands.
int RunMake(std::span<char* const> arguments, const CommandOutput& io);
int RunInfo(std::span<const std::string> args, const CommandOutput& io);
int RunExtract(std::span<const std::string> args, const CommandOutput& io);
int RunRepair(std::span<const std::string> args, const CommandOutput& io);
int RunThumbnail(std::span<const std::string> args, const CommandOutput& io);
int RunSheet(std::span<const std::string> args, const CommandOutput& io);
int RunAnimation(std::span<const std::string> args, const CommandOutput& io);
int RunExport(std::span<const std::string> args, const CommandOutput& io);
int RunModel(std::span<const std::string> args, const CommandOutput& io);
