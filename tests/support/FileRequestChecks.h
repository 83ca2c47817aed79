// What a dialog's Select button must ask of the file dialog: its own file
// type first, anything second, and nothing else set (no owner, title, name
// or folder; the flags and structure size the classic call passes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/screen/Screen.h"

inline void ExpectSelectRequest(const platform::screen::FileRequest& request, bool save,
                                const std::pair<std::string, std::string>& typeFilter,
                                const std::pair<std::string, std::string>& anyFilter, DWORD flags = 0x1804) {
    EXPECT_EQ(request.save, save);
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0], typeFilter);
    EXPECT_EQ(request.filters[1], anyFilter);
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.flags, flags);
    EXPECT_EQ(request.structSize, 76u);
    EXPECT_EQ(request.owner, nullptr);
    EXPECT_EQ(request.initialName, "");
    EXPECT_EQ(request.initialFolder, "");
    EXPECT_EQ(request.title, "");
}
