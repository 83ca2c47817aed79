// Linked into a test program beside tests written for any machine: confines
// the program to the processor it starts on before any test runs, so the
// paths a make takes where it has one processor are tested on every machine.
#include <sched.h>

#include <gtest/gtest.h>

#include "kinestrip/WorkSharing.h"

using kinestrip::UsableProcessors;

namespace {

const bool g_confined = [] {
    cpu_set_t one;
    CPU_ZERO(&one);
    const int here = ::sched_getcpu();
    if (here < 0) return false;
    CPU_SET(here, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0;
}();

TEST(OnOneProcessor, TheProgramRunsOnOneProcessor) {
    ASSERT_TRUE(g_confined);
    EXPECT_EQ(UsableProcessors(), 1u);
}

}  // namespace
