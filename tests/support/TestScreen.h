// The headless screen as the tests use it: every problem it reports fails
// the running test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/headless/HeadlessScreen.h"

class TestScreen : public platform::screen::HeadlessScreen {
public:
    TestScreen() : HeadlessScreen([](const std::string& problem) { ADD_FAILURE() << problem; }) {}
};
