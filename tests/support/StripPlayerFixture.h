// A test that writes a kinestrip file of its own bytes and loads it into a
// frame player.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kinestrip/FramePlayer.h"
#include "support/TempDir.h"

class StripPlayerFixture : public ::testing::Test {
protected:
    void Load(const std::vector<std::uint8_t>& content) {
        WriteFileBytes(path, content);
        player.Load(path.c_str());
    }
    TempDir dir;
    std::string path = dir / "strip.ks";
    kinestrip::CFramePlayer player;
};
