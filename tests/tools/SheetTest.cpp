// kinestrip sheet: every frame where its JSON rectangle says, the JSON in
// the layout importers read, and refused strips writing nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <nlohmann/json.hpp>

#include "kinestrip/FrameHeader.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;

// Fixture that holds paths alone; none of the three files exists until a test or the command
// writes it. dir comes first because the paths are initialised from it.
class Sheet : public ::testing::Test {
protected:
    TempDir dir;
    std::string strip = dir / "strip.ks";
    std::string png = dir / "sheet.png";
    std::string data = dir / "sheet.json";
};

// A strip to lay out and the grid expected for it.
struct GridCase {
    // A negative height means rows stored top row first; the picture is as high as its absolute
    // value.
    int width, height, count;
    std::vector<std::string> columns;  // the --columns option, or none
    // Written out by hand and not computed, so the test does not repeat the command's own
    // arithmetic.
    std::uint32_t gridColumns, gridRows;
    const char* report = nullptr;  // what the command says it wrote, where a case checks it
};

TEST_F(Sheet, EveryFrameLiesWhereItsRectangleSays) {
    // Rows are the frames divided by the columns, rounded up: 5 frames in 3 columns need 2 rows, 6
    // in 4 need 2. The case of 24 × 16 has 384 pixels a frame, 1920 in all, past the 256 entries
    // of a PNG palette.
    const GridCase cases[] = {
        {4, 3, 1, {}, 1, 1, "1 frame of 4 × 3 in 1 × 1"},
        {4, 3, 5, {}, 3, 2, "5 frames of 4 × 3 in 3 × 2"},  // near-square: ceil(sqrt(5)) columns
        {5, -2, 9, {}, 3, 3, "9 frames of 5 × 2 (top row first) in 3 × 3"},
        {3, 3, 7, {"--columns", "7"}, 7, 1},
        {3, 3, 7, {"--columns", "1"}, 1, 7},
        {2, 5, 6, {"--columns", "4"}, 4, 2},
        {2, 2, 3, {"--columns", "10"}, 3, 1},  // never more columns than frames
        {24, 16, 5, {}, 3, 2},                 // more colours than a palette holds
    };
    for (const GridCase& c : cases) {
        const std::string which =
            std::to_string(c.count) + " frames of " + std::to_string(c.width) + " × " + std::to_string(c.height);
        WriteFileBytes(strip, BuildStrip(c.width, c.height, c.count));
        std::vector<std::string> args{"sheet", strip, png, "--data", data};
        args.insert(args.end(), c.columns.begin(), c.columns.end());
        const CommandRun run = Kinestrip(dir, args);
        ASSERT_EQ(run.status, 0) << which << ": " << run.err;
        // Null where a case leaves the wording unchecked; streaming or joining a null pointer here
        // would be undefined.
        if (c.report) {
            EXPECT_EQ(run.out, png + ": " + c.report + "\n");
        }

        // The sign only tells the row order, so -2 gives 2 rows.
        const std::uint32_t rows = std::uint32_t(c.height < 0 ? -c.height : c.height);
        const std::uint32_t width = std::uint32_t(c.width);
        const auto sheet = ReadPngPixels(png);
        // Stops before the pixels are read through an empty result.
        ASSERT_TRUE(sheet) << which;
        // No border or gap between cells: 5 frames of 4 × 3 in 3 columns and 2 rows make a sheet
        // of 12 × 6.
        EXPECT_EQ(sheet->width, c.gridColumns * width) << which;
        EXPECT_EQ(sheet->height, c.gridRows * rows) << which;

        const json document = json::parse(Slurp(data));
        const json& frames = document.at("frames");
        ASSERT_TRUE(frames.is_array()) << which;
        ASSERT_EQ(frames.size(), std::size_t(c.count)) << which;
        for (int i = 0; i < c.count; ++i) {
            const json& frame = frames[i];
            char name[32];
            // The number is padded to four digits, so the names sort in frame order: frame0004.png
            // is the fifth.
            std::snprintf(name, sizeof name, "frame%04d.png", i);
            EXPECT_EQ(frame.at("filename"), name) << which;
            const json& rect = frame.at("frame");
            const std::uint32_t x = rect.at("x"), y = rect.at("y");
            // Frames fill the grid row by row. With 3 columns of 4 × 3 cells, frame 4 has column 4
            // % 3 = 1 and row 4 / 3 = 1, so it lies at 4, 3. The operators bind from left to
            // right, so the column is taken before it is multiplied.
            EXPECT_EQ(x, i % c.gridColumns * width) << which << ", frame " << i;
            EXPECT_EQ(y, i / c.gridColumns * rows) << which << ", frame " << i;
            EXPECT_EQ(rect.at("w"), width) << which;
            EXPECT_EQ(rect.at("h"), rows) << which;
            // Braced pairs that begin with a string become a JSON object, which compares whatever
            // the order of its keys.
            EXPECT_EQ(frame.at("sourceSize"), (json{{"w", width}, {"h", rows}})) << which;
            // Nothing is trimmed away, so the picture covers its whole source frame from 0, 0.
            EXPECT_EQ(frame.at("spriteSourceSize"), (json{{"x", 0}, {"y", 0}, {"w", width}, {"h", rows}})) << which;
            EXPECT_EQ(frame.at("rotated"), false);
            EXPECT_EQ(frame.at("trimmed"), false);
            EXPECT_EQ(frame.at("duration"), 100);
            // DistinctPixel depends on frame, column and row, so swapped frames, a flipped picture
            // or a shift by one pixel all fail here. The strip with a negative height must match
            // the same upright picture.
            for (std::uint32_t py = 0; py < rows; ++py)
                for (std::uint32_t px = 0; px < width; ++px)
                    ASSERT_EQ(sheet->At(x + px, y + py), DistinctPixel(i, int(px), int(py)))
                        << which << ", frame " << i << " at " << px << ", " << py;
        }
        // The cells after the last frame are black.
        for (std::uint32_t cell = std::uint32_t(c.count); cell < c.gridColumns * c.gridRows; ++cell)
            for (std::uint32_t py = 0; py < rows; ++py)
                for (std::uint32_t px = 0; px < width; ++px)
                    ASSERT_EQ(sheet->At(cell % c.gridColumns * width + px, cell / c.gridColumns * rows + py),
                              (std::array<std::uint8_t, 3>{0, 0, 0}))
                        << which;

        // The metadata describes the picture just read: its size is compared with the decoded PNG,
        // not with the numbers of the case.
        const json& meta = document.at("meta");
        EXPECT_EQ(meta.at("app"), "Velmora");
        EXPECT_EQ(meta.at("version"), VELMORA_VERSION);
        EXPECT_EQ(meta.at("image"), "sheet.png");
        EXPECT_EQ(meta.at("format"), "RGB888");
        EXPECT_EQ(meta.at("size"), (json{{"w", sheet->width}, {"h", sheet->height}}));
    }
}

TEST_F(Sheet, TheImageIsNamedAsSeenFromTheJsonFile) {
    WriteFileBytes(strip, BuildStrip(2, 2, 2));
    // Picture and JSON go to different branches, so a bare file name or the path as typed would
    // not lead from one to the other.
    std::filesystem::create_directories(dir.Path() / "art/sheets");
    std::filesystem::create_directories(dir.Path() / "data");
    const CommandRun run =
        Kinestrip(dir, {"sheet", strip, dir / "art/sheets/hero.png", "--data", dir / "data/hero.json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // From data, ".." climbs to the temporary folder and the path goes down again through
    // art/sheets. The result holds no absolute path, so the whole tree can be moved.
    EXPECT_EQ(json::parse(Slurp(dir / "data/hero.json")).at("meta").at("image"), "../art/sheets/hero.png");
}

TEST_F(Sheet, WithoutDataOnlyThePictureIsWritten) {
    WriteFileBytes(strip, BuildStrip(2, 2, 2));
    ASSERT_EQ(Kinestrip(dir, {"sheet", strip, png}).status, 0);
    EXPECT_TRUE(ReadPngPixels(png));
    // Counts every entry in the folder, so a JSON file written without being asked for, or a
    // leftover temporary file, would make five.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4)
        << "strip, sheet, and the run's stdout and stderr";
}

TEST_F(Sheet, RefusedStripsWriteNothing) {
    // Records simply follow one another, so appending a second strip gives frames 0 and 1 of 4 × 4
    // and frame 2 of 4 × 5. The message has to name the first frame that differs and the size it
    // should have matched.
    Bytes mixed = BuildStrip(4, 4, 2);
    const Bytes other = BuildStrip(4, 5, 1);
    mixed.insert(mixed.end(), other.begin(), other.end());
    Bytes cut = BuildStrip(4, 4, 2);
    // One byte short at the very end. A record of 4 × 4 takes 72 bytes, 48 of them pixels, so the
    // second one, the damaged one, begins at byte 72.
    cut.resize(cut.size() - 1);
    Bytes thirtyTwo = BuildStrip(2, 2, 2);
    // Byte 12 of the record holds the low byte of the bit depth. The 16 bytes of pixels fit 2 × 2
    // at either depth, two rows of 6 padded to 8 or two rows of 8, so the depth alone is what
    // makes the frame refused.
    thirtyTwo[12] = 32;
    const struct {
        const char* what;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"no frames", {}, "no frames"},
        {"frames of different sizes", mixed, "frames of different sizes: frame 2 is 4 × 5, frame 0 is 4 × 4"},
        {"a record cut short", cut, "cut short: the record at byte 72"},
        {"a 32-bit frame", thirtyTwo, "frame 0 (2 × 2, 32 bits, 16 bytes) is not a 24-bit frame"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(strip, c.bytes);
        // An older picture is put in place first: refusing must leave it as it is, not empty or
        // delete it.
        WriteFileBytes(png, {'o', 'l', 'd'});
        const CommandRun run = Kinestrip(dir, {"sheet", strip, png, "--data", data});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(png), (Bytes{'o', 'l', 'd'})) << c.what;
        EXPECT_FALSE(FileExists(data)) << c.what;
    }
}

// The picture and its JSON are replaced together or not at all, never
// written over the strip being read or over each other, and a link at
// either is written through to the file it names.
TEST_F(Sheet, OutputsAreReplacedTogetherOrLeftAsTheyWere) {
    // A sheet of some 50 KiB, of pixels that no filter or deflate shrinks.
    const Bytes frames = BuildStrip(64, 64, 4, [](int frame, int x, int y) {
        // Each pixel has its own number, since a frame holds 64 × 64 = 4096 of them; frame 1
        // starts at 4096. The added 1 keeps the first product from being 0, and the
        // multiplication, wrapping at 32 bits, scatters neighbours. Three bytes for 16384 pixels
        // make 49152 bytes.
        const std::uint32_t mixed = (std::uint32_t(frame * 4096 + y * 64 + x) + 1) * 2654435761u;
        return std::array<std::uint8_t, 3>{std::uint8_t(mixed >> 24), std::uint8_t(mixed >> 16),
                                           std::uint8_t(mixed >> 8)};
    });
    WriteFileBytes(strip, frames);
    const Bytes old = {'o', 'l', 'd'};
    // The link's target is not created, so writing through it would have to make a new file at a
    // place the user did not name.
    ASSERT_EQ(::symlink("nowhere.png", (dir / "dangling.png").c_str()), 0);
    // Writing to a FIFO without a reader would block, and replacing it would destroy it; it has to
    // be refused by its type.
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string says;
        // Shell text put before the command, empty for most cases. The limit of 16 blocks is 8 or
        // 16 KiB depending on the shell, well below the 48 KiB of pixels in either case. Going
        // over it raises SIGXFSZ, which kills a process by default, so the expected message and
        // status 1 need a command that outlives that signal.
        std::string shellPrefix = {};
    } cases[] = {
        {"the strip as the picture", {strip, strip}, "cannot write " + strip + ": it is the file being read"},
        {"the strip as the JSON",
         {strip, png, "--data", strip},
         "cannot write " + strip + ": it is the file being read"},
        {"the picture as the JSON",
         {strip, png, "--data", png},
         "cannot write " + png + ": it is also the output " + png},
        {"the JSON in no folder",
         {strip, png, "--data", dir / "missing/sheet.json"},
         "cannot write " + dir / "missing/sheet.json" + ": no such file or directory"},
        {"a link to nothing",
         {strip, dir / "dangling.png"},
         "a symbolic link to \"nowhere.png\", which does not exist"},
        {"a FIFO", {strip, dir / "fifo.png"}, "fifo.png: not a regular file"},
        {"a file-size limit",
         {strip, png, "--data", data},
         "cannot write " + png + ": file too large",
         "ulimit -f 16; "},
    };
    for (const auto& c : cases) {
        // Both outputs are set back for each case: the picture old, the JSON absent. Either one
        // changing then shows a half-done replacement.
        WriteFileBytes(png, old);
        std::filesystem::remove(data);
        std::vector<std::string> args{"sheet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandRun run = Kinestrip(dir, args, c.shellPrefix);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(Contains(run.err, c.says)) << c.what << ": " << run.err;
        EXPECT_EQ(ReadFileBytes(png), old) << c.what;
        // Checked in every case, since two of them name the strip itself as an output and opening
        // it for writing would already have emptied it.
        EXPECT_EQ(ReadFileBytes(strip), frames) << c.what;
        EXPECT_FALSE(FileExists(data)) << c.what;
        // Temporary files carry names that begin with a dot, so any such name left in the folder
        // is an unfinished output.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << c.what << ": " << entry.path();
    }

    std::filesystem::create_directory(dir / "real");
    WriteFileBytes(dir / "real/sheet.png", old);
    std::filesystem::remove(png);
    // The link's text is relative and is resolved from the link's own folder, not from the current
    // one.
    ASSERT_EQ(::symlink("real/sheet.png", png.c_str()), 0);
    const CommandRun run = Kinestrip(dir, {"sheet", strip, png});
    ASSERT_EQ(run.status, 0) << run.err;
    // Renaming a finished file over png would have turned the link into a regular file and left
    // the old picture in real.
    EXPECT_TRUE(std::filesystem::is_symlink(png));
    EXPECT_TRUE(ReadPngPixels(dir / "real/sheet.png")) << "the link's target is the sheet";
}

// Whenever a signal comes, the picture and its JSON are both old or both new
// and no hidden file is left beside them. At the moment both are whole (where
// the test hook pauses), the signal no longer stops the sheet: it is put in
// place, the signal mentioned, and the status 0.
TEST_F(Sheet, ASignalLeavesBothOutputsOldOrBothNewAndNothingHidden) {
    // 64 frames of 64 × 64 give the command enough work for a signal to land in the middle of it.
    WriteFileBytes(strip, BuildStrip(64, 64, 64));
    const Bytes old = {'o', 'l', 'd'};
    // This file appears when the command has reached its pause, so the test waits for an event and
    // not for a guessed time.
    const std::string marker = dir / "at-commit";
    // Counts names that begin with a dot; the bool adds 0 or 1.
    auto hiddenFiles = [&] {
        std::size_t hidden = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            hidden += entry.path().filename().string().starts_with(".");
        return hidden;
    };
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string which = ::sigdescr_np(signal);
        WriteFileBytes(png, old);
        WriteFileBytes(data, old);
        std::filesystem::remove(marker);
        // Started without waiting, because the signal must come while it runs. The loop after this
        // ends when the marker appears or when the child has exited, so a command that fails early
        // does not leave the test waiting for ever.
        const pid_t child = StartKinestrip({"sheet", strip, png, "--data", data}, dir / "err", marker);
        ASSERT_GE(child, 0);
        while (!FileExists(marker) && ::waitpid(child, nullptr, WNOHANG) == 0) ::usleep(100);
        // Shows that the pause lies where it matters: both files complete, neither yet in place.
        EXPECT_EQ(hiddenFiles(), 2u) << which << ": both new files wait, whole, under hidden names";
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A normal exit and not death by the signal, which WIFEXITED tells apart.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << which << ": status " << status;
        // The old three bytes are no PNG and no JSON, so being readable proves that both files are
        // the new ones.
        EXPECT_TRUE(ReadPngPixels(png)) << which;
        EXPECT_TRUE(json::accept(Slurp(data))) << which;
        EXPECT_TRUE(Contains(Slurp(dir / "err"), "came after " + data + " was written in full")) << Slurp(dir / "err");
        EXPECT_EQ(hiddenFiles(), 0u) << which;
    }
    // At other moments: before the outputs are whole the sheet is stopped
    // and ends by the signal, with both files as they were.
    for (int delayMs = 0; delayMs < 40; delayMs += 4) {
        WriteFileBytes(png, old);
        WriteFileBytes(data, old);
        // No marker is passed, so the command runs straight through and the delay decides where
        // the signal meets it: from 0 to 36 ms in steps of 4.
        const pid_t child = StartKinestrip({"sheet", strip, png, "--data", data}, dir / "err");
        ASSERT_GE(child, 0);
        ::usleep(useconds_t(delayMs) * 1000);
        ::kill(child, SIGTERM);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Which of the two endings comes depends on the machine's speed, so the test accepts both
        // and checks that the files agree with the one that came.
        const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A stopped run must die by SIGTERM itself rather than return a status, so that a calling
        // shell sees it was interrupted.
        EXPECT_TRUE(done || (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) << delayMs << " ms: " << status;
        if (done) {
            EXPECT_TRUE(ReadPngPixels(png)) << delayMs << " ms";
            EXPECT_TRUE(json::accept(Slurp(data))) << delayMs << " ms";
        } else {
            // Both files are compared with the old bytes: one new beside one old is the mixture
            // that must not happen.
            EXPECT_EQ(ReadFileBytes(png), old) << delayMs << " ms";
            EXPECT_EQ(ReadFileBytes(data), old) << delayMs << " ms";
        }
        // Holds for both endings: a stopped run has to remove its hidden files before it dies.
        EXPECT_EQ(hiddenFiles(), 0u) << delayMs << " ms";
    }
}

TEST_F(Sheet, WrongUsageExitsWithTwo) {
    // A good strip, so the arguments are the one thing left to refuse.
    WriteFileBytes(strip, BuildStrip(2, 2, 2));
    // In turn: no picture named, a column count of zero, a count that is no number, an option
    // without its value, and an option sheet does not have.
    const std::vector<std::vector<std::string>> usages = {
        {"sheet", strip},
        {"sheet", strip, png, "--columns", "0"},
        {"sheet", strip, png, "--columns", "two"},
        {"sheet", strip, png, "--data"},
        {"sheet", strip, png, "--rows", "2"},
    };
    for (const auto& args : usages) {
        // Status 2 for a wrong command line, where a refused strip gives 1. The last argument
        // serves as the label of the case.
        EXPECT_EQ(Kinestrip(dir, args).status, 2) << args.back();
        // The picture is checked after each usage, as some of them name a valid output and could
        // have written it before the fault was noticed.
        EXPECT_FALSE(FileExists(png)) << args.back();
    }
}

}  // namespace
