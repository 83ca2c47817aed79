// Points the folders the program keeps its settings and state in at a place
// that does not exist, before any test runs, so that a test keeps nothing in
// the home of whoever runs it. (ctest's ENVIRONMENT cannot carry these:
// gtest_discover_tests splits a list of variables into properties.)
#include <cstdlib>

namespace {

const bool kKeepsNothing = [] {
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/velmora-tests/config", 1);
    ::setenv("XDG_STATE_HOME", "/nonexistent/velmora-tests/state", 1);
    return true;
}();

}  // namespace
