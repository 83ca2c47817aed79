/*
 * Runs ReadBitmapFile on real paths and checks both outcomes: a decoded bitmap, or an empty result
 * with the refusal described in the Problem passed in. The fixture gives each test a directory of
 * its own, where it can write a built bitmap, make a FIFO or leave a name missing, and removes it
 * afterwards. Anything that is not a regular file must be turned away as such.
 */
#include "TestPrinting.h"
#include "support/BitmapRecipe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace bmp;
using namespace bmp::test;
using decoding::Problem;
using decoding::Refusal;

namespace {

class ReadBitmapFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs running side by side out of each
        // other's directories.
        m_directory =
            std::filesystem::temp_directory_path() / ("bmp-read-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_directory);
    }
    void TearDown() override { std::filesystem::remove_all(m_directory); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::filesystem::path path = m_directory / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    std::filesystem::path m_directory;
};

TEST_F(ReadBitmapFileTest, DecodesAFileIntoRedGreenBlueRows) {
    BitmapRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    // Bottom row first, blue-green-red pixels, 2 fill bytes a row.
    recipe.pixels = {1, 2, 3, 4, 5, 6, 0xee, 0xee, 7, 8, 9, 10, 11, 12, 0xee, 0xee};
    const std::string path = Write("two.bmp", BuildBitmap(recipe));
    Problem problem{};
    const std::optional<Bitmap> bitmap = ReadBitmapFile(path, problem);
    // Stops here on a refusal, since the lines below dereference the optional.
    ASSERT_TRUE(bitmap) << problem.reason;
    EXPECT_EQ(bitmap->layout.width, 2);
    // Each pixel is reversed (1, 2, 3 becomes 3, 2, 1), the rows keep their stored order, bottom
    // first, and the 0xee fill bytes come back as 0.
    const std::vector<std::uint8_t> expected = {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0};
    EXPECT_EQ(bitmap->frame, expected);
}

TEST_F(ReadBitmapFileTest, MissingFileCannotBeOpened) {
    const std::string path = (m_directory / "missing.bmp").string();
    Problem problem{};
    EXPECT_FALSE(ReadBitmapFile(path, problem));
    EXPECT_EQ(problem.kind, Refusal::CannotOpen);
    EXPECT_EQ(problem.reason, "cannot open \"" + path + "\": no such file or directory");
}

TEST_F(ReadBitmapFileTest, DirectoryIsNotABitmapFile) {
    Problem problem{};
    EXPECT_FALSE(ReadBitmapFile(m_directory.string(), problem));
    EXPECT_EQ(problem.kind, Refusal::CannotOpen);
    EXPECT_EQ(problem.reason, "cannot open \"" + m_directory.string() + "\": not a regular file");
}

TEST_F(ReadBitmapFileTest, FifoIsRefusedWithoutWaitingForAWriter) {
    // Opening a FIFO for reading waits for a writer; the reader must not.
    // Should it wait, the alarm ends the test program instead of hanging it.
    const std::string path = (m_directory / "fifo.bmp").string();
    // Without the FIFO the path would be missing, and the call would be refused for another
    // reason.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ::alarm(10);
    Problem problem{};
    // The alarm is cancelled right after this call; left running, it could end a later test in the
    // same process.
    EXPECT_FALSE(ReadBitmapFile(path, problem));
    ::alarm(0);
    EXPECT_EQ(problem.kind, Refusal::CannotOpen);
    EXPECT_EQ(problem.reason, "cannot open \"" + path + "\": not a regular file");
}

TEST_F(ReadBitmapFileTest, DeviceIsNotABitmapFile) {
    Problem problem{};
    // /dev/zero has no end, so a reader that tried to read it whole would not come back.
    EXPECT_FALSE(ReadBitmapFile("/dev/zero", problem));
    EXPECT_EQ(problem.reason, "cannot open \"/dev/zero\": not a regular file");
}

TEST_F(ReadBitmapFileTest, HeaderRefusalsPassThrough) {
    BitmapRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.pixels.assign(64 * 64 * 3, 0);
    std::vector<std::uint8_t> file = BuildBitmap(recipe);
    // The whole file is 54 + 64 × 64 × 3 = 12342 bytes. Cutting it to 4000 keeps everything before
    // the pixels, so the refusal comes from comparing the promised size with the real one.
    file.resize(4000);
    Problem problem{};
    EXPECT_FALSE(ReadBitmapFile(Write("cut.bmp", file), problem));
    EXPECT_EQ(problem.kind, Refusal::CutShort);
    EXPECT_EQ(problem.reason, "cut short: the pixels need 12288 bytes at offset 54, the file holds 4000");
}

}  // namespace
