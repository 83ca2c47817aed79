// What velmora makes of its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// One argument list and the whole reading expected of it. In the table, strips stays empty for
// every answer but Run, even when a file was named before --help, and problem is filled only for a
// usage error.
struct CommandLineCase {
    std::vector<std::string> arguments;
    CommandLine::Asks asks;
    std::vector<std::string> strips;
    std::string problem;
};

TEST(CommandLine, TellsFilesFromOptions) {
    using Asks = CommandLine::Asks;
    const CommandLineCase cases[] = {
        {{}, Asks::Run, {}, ""},
        {{"walk.ks", "jump.ks"}, Asks::Run, {"walk.ks", "jump.ks"}, ""},
        {{"--version"}, Asks::Version, {}, ""},
        {{"walk.ks", "--help"}, Asks::Help, {}, ""},
        {{"-h"}, Asks::Help, {}, ""},
        {{"--verbose", "walk.ks"}, Asks::UsageError, {}, "unknown option '--verbose'"},
        {{"-x"}, Asks::UsageError, {}, "unknown option '-x'"},
        // A file of any name after "--"; "-" alone is no option either.
        {{"--", "--version", "-walk.ks"}, Asks::Run, {"--version", "-walk.ks"}, ""},
        {{"-"}, Asks::Run, {"-"}, ""},
    };
    for (const CommandLineCase& c : cases) {
        const CommandLine read = ReadCommandLine(c.arguments);
        // Names the failing case by its first argument. The empty list needs a text of its own,
        // because front() of an empty vector is undefined.
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        EXPECT_EQ(read.asks, c.asks);
        EXPECT_EQ(read.strips, c.strips);
        EXPECT_EQ(read.problem, c.problem);
    }
}

}  // namespace
