// What velmora's command line asks for: the kinestrip files to open in the
// editor, or its help or version, or a usage error.
#pragma once

#include <span>
#include <string>
#include <vector>

struct CommandLine {
    enum class Asks { Run, Help, Version, UsageError };
    Asks asks = Asks::Run;
    std::vector<std::string> strips;  // to open, for Run
    std::string problem;              // for UsageError, one line
};

// "--" ends the options: every argument after it is a file, whatever its name.
CommandLine ReadCommandLine(std::span<const std::string> arguments);

// What --help prints; the usage line is also told with an error.
extern const char* const kVelmoraUsage;
