/*
 * Sorts the arguments in one pass: files are gathered in order, while a request for help or the
 * version, or an unknown option, ends the reading at once.
 */
#include "app/CommandLine.h"

const char* const kVelmoraUsage =
    "usage: velmora [FILE.ks...]   make a model; the kinestrip files named open in the editor\n"
    "       velmora --help         print this\n"
    "       velmora --version      print the version\n"
    "Exit status: 0 done, 1 no display, 2 usage.\n";

CommandLine ReadCommandLine(std::span<const std::string> arguments) {
    CommandLine read;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            // Files gathered so far are dropped: "a.ks --help" gives Help with no strips.
            return {CommandLine::Asks::Help, {}, {}};
        } else if (options && argument == "--version") {
            return {CommandLine::Asks::Version, {}, {}};
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            // A lone "-" is one character long, so it counts as a file.
            return {CommandLine::Asks::UsageError, {}, "unknown option '" + argument + "'"};
        } else {
            read.strips.push_back(argument);
        }
    }
    return read;
}
