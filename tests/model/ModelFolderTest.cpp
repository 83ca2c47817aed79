#include "model/ModelFolder.h"

#include <gtest/gtest.h>

TEST(FolderPrefix, GivesTheFolderItsSeparatorOnce) {
    EXPECT_EQ(FolderPrefix("/models/hero"), "/models/hero/");
    EXPECT_EQ(FolderPrefix("/models/hero/"), "/models/hero/");
    EXPECT_EQ(FolderPrefix("/"), "/");
}
