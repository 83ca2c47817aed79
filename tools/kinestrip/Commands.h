// The subcommands of the kinestrip tool. Each returns the exit status:
// 0 done, 1 refused input or failed write, 2 usage.
#pragma once

#include <cstdio>
#include <span>
#include <string>

struct CommandOutput {
    std::FILE* out;     // results
    std::FILE* err;     // errors and the progress line
    bool showProgress;  // err is a terminal
};

int RunMake(std::span<const std::string> args, const CommandOutput& io);
int RunInfo(std::span<const std::string> args, const CommandOutput& io);
int RunExtract(std::span<const std::string> args, const CommandOutput& io);
int RunThumbnail(std::span<const std::string> args, const CommandOutput& io);
int RunSheet(std::span<const std::string> args, const CommandOutput& io);
