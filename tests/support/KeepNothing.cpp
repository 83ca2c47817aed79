// Points the folders the program keeps its settings and state in at a place
// that cannot be made, before any test runs, so that a test keeps nothing in
// the home of whoever runs it, nor anywhere a later test would find it. A
// folder under /dev/null is refused to everyone, root too (who can create
// /nonexistent). ctest's ENVIRONMENT cannot carry the variables:
// gtest_discover_tests splits a list of them into properties of their own.
#include <cstdlib>

namespace {

const bool kKeepsNothing = [] {
    ::setenv("XDG_CONFIG_HOME", "/dev/null/velmora-tests/config", 1);
    ::setenv("XDG_STATE_HOME", "/dev/null/velmora-tests/state", 1);
    return true;
}();

}  // namespace
