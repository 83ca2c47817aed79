// What the model dialog says of the four files before it makes anything.
#include "model/rules/ModelCheck.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/audio/SoundFixtures.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"

namespace {

// Gives each test four good files to start from. A test spoils one or points a field elsewhere,
// then compares what CheckModelSources lists with what DescribeModel tells. The check lists
// problems only, so an empty list means it found none.
class ModelCheck : public ::testing::Test {
protected:
    void SetUp() override {
        WriteStrip(good.moveFrames, 12, 64, 48, [](int i) { return RGB(BYTE(i), 0, 0); });
        WriteStrip(good.jumpFrames, 8, 64, 48, [](int i) { return RGB(0, BYTE(i), 0); });
        // 110250 sample pairs at 44100 Hz make the 2.5 seconds the description must tell; the mono
        // sound has 11025 samples at 22050 Hz, 0.5 seconds.
        WriteSound(good.moveSound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, StereoRamp(44100 * 5 / 2));
        WriteSound(good.jumpSound, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                   std::vector<std::int16_t>(22050 / 2, 1000));
    }

    // Declared before good, whose paths are built from it: members are initialised in the order of
    // their declaration.
    TempDir dir;
    // Filled by position: jump sound, move sound, jump frames, move frames. These are a model
    // folder's fixed names, which the test of the folder's own files relies on.
    ModelSources good{dir / "jump.wav", dir / "move.wav", dir / "jump.ks", dir / "move.ks"};
};

TEST_F(ModelCheck, AGoodModelIsDescribedFileByFile) {
    EXPECT_TRUE(CheckModelSources(good).empty());
    // The text goes move frames, jump frames, move sound, jump sound, which is not the order of
    // the fields in ModelSources. Play time is the frame count / 10, so 12 frames take 1.2
    // seconds.
    EXPECT_EQ(DescribeModel(good),
              "Move frames: " + good.moveFrames + "\n    12 frames of 64 × 48, 1.2 seconds at ten frames a second\n" +
                  "Jump frames: " + good.jumpFrames +
                  "\n    8 frames of 64 × 48, 0.8 seconds at ten frames a second\n" + "Move sound: " + good.moveSound +
                  "\n    2.5 seconds, 44100 Hz, stereo\n" + "Jump sound: " + good.jumpSound +
                  "\n    0.5 seconds, 22050 Hz, mono\n\n" + "The move and jump frames share one size, 64 × 48.");
}

TEST_F(ModelCheck, StripsOfTwoSizesAreSaidToDiffer) {
    WriteStrip(good.jumpFrames, 1, 32, 16, [](int) { return RGB(1, 2, 3); });
    // Two sizes are not a problem to the check; only the description tells of them.
    EXPECT_TRUE(CheckModelSources(good).empty());
    const std::string text = DescribeModel(good);
    EXPECT_NE(text.find("\n    1 frame of 32 × 16, 0.1 seconds at ten frames a second\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nThe move and jump frames differ in size: 64 × 48 and 32 × 16."), std::string::npos)
        << text;
}

TEST_F(ModelCheck, AStripWhoseFramesChangeSizeSaysWherePlayStops) {
    StripBytes strip = StripRecord(4, 4, RGB(1, 1, 1));
    const StripBytes other = StripRecord(2, 2, RGB(2, 2, 2));
    strip.insert(strip.end(), strip.begin(), strip.end());
    strip.insert(strip.end(), other.begin(), other.end());
    WriteFileBytes(good.moveFrames, strip);
    // Frames are counted from 0, so frame 2 is the third, the 2 × 2 one. The total and the play
    // time still include it, though play stops there.
    EXPECT_NE(DescribeModel(good).find("3 frames of 4 × 4, 0.3 seconds at ten frames a second; frame 2 is of "
                                       "another size, and play stops there"),
              std::string::npos)
        << DescribeModel(good);
}

struct BadFile {
    const char* name;
    // Puts the bad file at path, or does nothing for a missing one. It returns void because
    // GoogleTest's ASSERT_ macros need that; a failed one leaves only this function, not the test.
    std::function<void(const std::string& path)> make;
    const char* problem;  // follows "is"
};

// Each kind of bad file, in the move frames' field and in the move sound's.
const BadFile kBadStrips[] = {
    {"missing", [](const std::string&) {}, "missing"},
    {"text", [](const std::string& p) { WriteFileBytes(p, StripBytes(200, 'x')); }, "not a kinestrip file"},
    {"shorter than a header",
     [](const std::string& p) {
         WriteFileBytes(p, {1, 2, 3});
     },
     "not a kinestrip file"},
    {"empty", [](const std::string& p) { WriteFileBytes(p, {}); }, "empty: it holds no frames"},
    {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a kinestrip file"},
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a kinestrip file"},
    {"a record cut short",
     [](const std::string& p) {
         // One whole record and the first 30 bytes of a second: the "30 bytes after its 1 whole
         // frame" of the expected advice.
         StripBytes bytes = StripRecord(4, 4, RGB(9, 9, 9));
         const StripBytes second = StripRecord(4, 4, RGB(8, 8, 8));
         bytes.insert(bytes.end(), second.begin(), second.begin() + 30);
         WriteFileBytes(p, bytes);
     },
     nullptr},  // the repair advice, which names the file
};

const BadFile kBadSounds[] = {
    {"missing", [](const std::string&) {}, "missing"},
    {"text", [](const std::string& p) { WriteFileBytes(p, StripBytes(200, 'x')); }, "not a sound the player can play"},
    {"a strip", [](const std::string& p) { WriteFileBytes(p, StripRecord(4, 4, RGB(1, 2, 3))); },
     "not a sound the player can play"},
    {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     "not a sound the player can play"},
};

TEST_F(ModelCheck, EachKindOfBadStripIsNamedWithWhatIsWrong) {
    // Opening a FIFO for reading waits for a writer, and none comes here, so a check that simply
    // opened the file would hang the test.
    for (const BadFile& bad : kBadStrips) {
        SCOPED_TRACE(bad.name);
        ModelSources sources = good;
        sources.moveFrames = dir / (std::string("bad-") + bad.name + ".ks");
        bad.make(sources.moveFrames);
        // A null problem stands for the repair advice, which quotes the path and so can only be
        // put together here.
        const std::string problem =
            bad.problem ? bad.problem
                        : "cut short: it ends in part of a record (30 bytes after its 1 whole frame), as a make "
                          "that was stopped leaves it, and was left untouched; \"kinestrip repair " +
                              sources.moveFrames + "\" cuts the part off and keeps the whole frames";
        EXPECT_EQ(CheckModelSources(sources),
                  std::vector<std::string>{"Move frames: " + sources.moveFrames + " is " + problem});
        const std::string text = DescribeModel(sources);
        EXPECT_NE(text.find("Move frames: " + sources.moveFrames + "\n    It is " + problem + "\n"), std::string::npos)
            << text;
        // With one strip unusable the sizes are not compared, even where a whole frame is there,
        // as in the strip cut short.
        EXPECT_NE(text.find("\n\nWhether the move and jump frames share one size shows once both can be used."),
                  std::string::npos)
            << text;
    }
}

TEST_F(ModelCheck, EachKindOfBadSoundIsNamedWithWhatIsWrong) {
    for (const BadFile& bad : kBadSounds) {
        SCOPED_TRACE(bad.name);
        ModelSources sources = good;
        // The name ends in .wav in each case, so the text and the strip are refused for what they
        // hold.
        sources.moveSound = dir / (std::string("bad-") + bad.name + ".wav");
        bad.make(sources.moveSound);
        EXPECT_EQ(CheckModelSources(sources),
                  std::vector<std::string>{"Move sound: " + sources.moveSound + " is " + bad.problem});
        EXPECT_NE(DescribeModel(sources).find("Move sound: " + sources.moveSound + "\n    It is " + bad.problem),
                  std::string::npos);
    }
}

TEST_F(ModelCheck, EmptyFieldsAreNamedAsFieldsAndEveryFailureIsListed) {
    // With no folder given, an empty field means that nothing was chosen, and its message names
    // the field, as there is no path to name.
    const ModelSources sources{"", dir / "nothing.wav", "", dir / "notes.txt"};
    WriteFileBytes(dir / "notes.txt", {'h', 'e', 'l', 'l', 'o'});
    // The check goes on after a problem: two unusable files and two empty fields give four lines.
    EXPECT_EQ(CheckModelSources(sources),
              (std::vector<std::string>{
                  "Move frames: " + dir / "notes.txt" + " is not a kinestrip file", "The jump frames are not chosen",
                  "Move sound: " + dir / "nothing.wav" + " is missing", "The jump sound is not chosen"}));
    const std::string text = DescribeModel(sources);
    EXPECT_NE(text.find("Jump frames: not chosen\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Jump sound: not chosen\n"), std::string::npos) << text;
}

TEST_F(ModelCheck, EmptyFieldsAreTheFolderOwnFiles) {
    // good's files lie in dir under the fixed names: dir is a model folder.
    const ModelSources fields{"", "", "", good.moveFrames};
    EXPECT_TRUE(CheckModelSources(fields, dir.Path()).empty());
    const std::string text = DescribeModel(fields, dir.Path());
    EXPECT_NE(text.find("Move frames: " + good.moveFrames + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Jump frames: " + good.jumpFrames + " (the model folder's own)\n    8 frames of 64 × 48"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Jump sound: " + good.jumpSound + " (the model folder's own)\n    0.5 seconds"),
              std::string::npos)
        << text;

    // An empty field whose file is gone is reported as not chosen; one whose file is there but
    // unusable is reported by its path, like a chosen file.
    std::filesystem::remove(good.jumpSound);
    WriteFileBytes(good.moveSound, {'n', 'o'});
    EXPECT_EQ(CheckModelSources(fields, dir.Path()),
              (std::vector<std::string>{"Move sound: " + good.moveSound + " is not a sound the player can play",
                                        "The jump sound is not chosen and the model folder holds no jump.wav"}));
}

}  // namespace
