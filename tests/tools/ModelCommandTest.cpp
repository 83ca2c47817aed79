// kinestrip model: a model folder checked and made with the model dialog's
// own rules and words, and refused folders and files copying nothing.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "model/rules/ModelCheck.h"
#include "platform/audio/SoundFixtures.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "tools/KinestripRun.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Every file under a folder with its bytes: what a refused command must leave as it was.
std::map<std::string, Bytes> Contents(const std::string& folder) {
    // Keyed by path, so two snapshots compare equal whatever order the directory iterator gives. A
    // folder, FIFO or other non-regular entry is kept with empty bytes, so its appearing or
    // vanishing changes the map too; an added empty folder is noticed as well as an added file.
    std::map<std::string, Bytes> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        contents[entry.path().string()] = entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : Bytes{};
    return contents;
}

// Fixture with four good sources (two strips, two sounds) and one text file beside an empty model
// folder. googletest builds a new fixture object for each test, so a test may overwrite walk or
// fill hero without touching the next.
class ModelCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Three frames of 8 × 8 that differ in one colour channel. hop has two frames of the same
        // size, which is what lets the pair pass as one model: frame counts may differ, sizes are
        // reported as sameSize.
        WriteStrip(walk, 3, 8, 8, [](int i) { return RGB(BYTE(i), 1, 2); });
        WriteStrip(hop, 2, 8, 8, [](int i) { return RGB(3, BYTE(i), 4); });
        // 4000 samples at 8000 Hz in one channel last half a second. The sounds differ in rate,
        // channels and length, so a report that mixed them up would fail the checks on boing.
        WriteSound(step, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, std::vector<std::int16_t>(4000, 5));
        WriteSound(boing, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, StereoRamp(22050));
        // Plain text that is no strip; the tests hand it over as one to get a refusal.
        WriteFileBytes(notes, {'n', 'o', 't', 'e', 's'});
        fs::create_directory(hero);
    }

    // The options naming all four sources, which lie outside hero. Tests append them after the
    // verb, with or without a folder, so nothing here may depend on a folder.
    std::vector<std::string> AllFour() const {
        return {"--move", walk, "--jump", hop, "--move-sound", step, "--jump-sound", boing};
    }

    // The four files copied into hero under their fixed names.
    void FillHero() const {
        // The std::pair spelled out in the first entry fixes the element type for the braced
        // entries after it. Overwriting is allowed, so a call on a folder already filled restores
        // the good files instead of throwing.
        for (const auto& [from, name] :
             {std::pair{walk, "move.ks"}, {hop, "jump.ks"}, {step, "move.wav"}, {boing, "jump.wav"}})
            fs::copy_file(from, hero + name, fs::copy_options::overwrite_existing);
    }

    // Declared before the paths because members are initialised in declaration order and each path
    // below is built from dir.
    TempDir dir;
    std::string walk = dir / "walk.ks", hop = dir / "hop.ks", step = dir / "step.wav", boing = dir / "boing.wav";
    std::string notes = dir / "notes.txt";
    // The slash at the end is needed: the tests form file paths as hero + "move.ks", and expected
    // messages contain that same text.
    std::string hero = dir / "hero/";
};

TEST_F(ModelCommand, CheckPrintsTheDialogDescriptionOfAGoodModel) {
    FillHero();
    const CommandRun run = Kinestrip(dir, {"model", "check", hero});
    EXPECT_EQ(run.status, 0) << run.err;
    // Compares with the description function itself, given no chosen files, so the command cannot
    // drift from it in wording.
    EXPECT_EQ(run.out, DescribeModel(ModelSources{}, hero) + "\n");
    // A literal piece of the text as well, since the comparison above would still pass if the
    // shared function changed its words. It also pins that a file taken from the folder is marked
    // as the folder's own.
    EXPECT_NE(run.out.find("Move frames: " + hero + "move.ks (the model folder's own)\n    3 frames of 8 × 8"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");

    // The same four named one by one, with no folder at all.
    const CommandRun named = Kinestrip(dir, [&] {
        // Built in a lambda called on the spot, so that the fixed words and the shared options
        // form one argument list.
        std::vector<std::string> args{"model", "check"};
        for (const std::string& arg : AllFour()) args.push_back(arg);
        return args;
    }());
    EXPECT_EQ(named.status, 0) << named.err;
    // A chosen file is printed with its bare path, without the note about the folder.
    // StereoRamp(22050) at 22050 Hz gives the 1.0 seconds.
    EXPECT_NE(named.out.find("Jump sound: " + boing + "\n    1.0 seconds, 22050 Hz, stereo\n"), std::string::npos)
        << named.out;
}

TEST_F(ModelCommand, CheckJsonSaysTheSame) {
    FillHero();
    // hero holds a good move.ks of its own, yet --move is given too: the chosen file has to win
    // over the folder's, which the path and chosen checks below tell apart although both files
    // have the same bytes.
    const CommandRun run = Kinestrip(dir, {"model", "check", "--json", hero, "--move", walk});
    // Stops here on failure, because parsing output that is not JSON would throw and hide run.err.
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["folder"], hero);
    EXPECT_EQ(report["model"], true);
    EXPECT_EQ(report["sameSize"], true);
    EXPECT_TRUE(report["failures"].empty());
    // walk stands in the fourth field of ModelSources, matching --move; the three empty strings
    // leave the other files to the folder.
    EXPECT_EQ(report["description"], DescribeModel(ModelSources{"", "", "", walk}, hero));
    ASSERT_EQ(report["files"].size(), 4u);
    // The entries are read by position: 0 is move.ks, 1 the jump strip and 3 jump.wav. Reordering
    // them in the report breaks these checks.
    const nlohmann::json& move = report["files"][0];
    EXPECT_EQ(move["name"], "move.ks");
    EXPECT_EQ(move["path"], walk);
    EXPECT_EQ(move["chosen"], true);
    EXPECT_TRUE(move["problem"].is_null());
    EXPECT_EQ(move["frames"], 3);
    EXPECT_EQ(move["width"], 8);
    const nlohmann::json& jumpSound = report["files"][3];
    EXPECT_EQ(jumpSound["path"], hero + "jump.wav");
    EXPECT_EQ(jumpSound["chosen"], false);
    EXPECT_EQ(jumpSound["rate"], 22050);
    EXPECT_EQ(jumpSound["channels"], 2);
    EXPECT_DOUBLE_EQ(jumpSound["seconds"].get<double>(), 1.0);

    // A refusal still prints a whole JSON report on stdout, with status 1 telling scripts the
    // result.
    const CommandRun bad = Kinestrip(dir, {"model", "check", "--json", hero, "--jump", notes});
    EXPECT_EQ(bad.status, 1);
    const nlohmann::json refused = nlohmann::json::parse(bad.out);
    EXPECT_EQ(refused["model"], false);
    // Null and not false: with the jump strip unreadable there is no second size to compare.
    EXPECT_TRUE(refused["sameSize"].is_null());
    // The failure list holds full sentences with label and path, while the file's own problem
    // field holds just the reason.
    EXPECT_EQ(refused["failures"], nlohmann::json::array({"Jump frames: " + notes + " is not a kinestrip file"}));
    EXPECT_EQ(refused["files"][1]["problem"], "not a kinestrip file");
}

TEST_F(ModelCommand, RefusedFoldersAndFilesListEveryFailureAndCopyNothing) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // hero starts empty
        std::vector<std::string> args;  // after the folder
        std::vector<std::string> failures;
    };
    const std::string fifo = dir / "fifo.wav";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // command that simply opened it would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Failures are expected in a fixed order, move frames, jump frames, move sound, jump sound,
    // whatever the order of the options. The last case gives --jump-sound first and still expects
    // the move sound named first.
    const Case cases[] = {
        {"an empty folder",
         [] {},
         {},
         {"The move frames are not chosen and the model folder holds no move.ks",
          "The jump frames are not chosen and the model folder holds no jump.ks",
          "The move sound is not chosen and the model folder holds no move.wav",
          "The jump sound is not chosen and the model folder holds no jump.wav"}},
        {"text as the folder's move strip",
         [&] {
             FillHero();
             // Written after FillHero, so one bad file stands among three good ones and must be
             // the single failure listed.
             WriteFileBytes(hero + "move.ks", {'t', 'e', 'x', 't'});
         },
         {},
         {"Move frames: " + hero + "move.ks is not a kinestrip file"}},
        {"text given as the jump strip and a sound missing",
         [&] { FillHero(); },
         {"--jump", notes, "--move-sound", dir / "gone.wav"},
         {"Jump frames: " + notes + " is not a kinestrip file", "Move sound: " + dir / "gone.wav" + " is missing"}},
        {"a FIFO as a sound, a strip as the other",
         [&] { FillHero(); },
         {"--jump-sound", fifo, "--move-sound", walk},
         {"Move sound: " + walk + " is not a sound the player can play",
          "Jump sound: " + fifo + " is not a sound the player can play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since files left by an earlier one would fill gaps that the next
        // case expects to be reported.
        fs::remove_all(hero);
        fs::create_directory(hero);
        c.prepare();
        // Taken after prepare and before the first run, so both verbs are measured against the
        // same state.
        const auto before = Contents(hero);
        // Both verbs must refuse with the same words: check foretells exactly what make would say.
        for (const char* verb : {"check", "make"}) {
            SCOPED_TRACE(verb);
            std::vector<std::string> args{"model", verb, hero};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const CommandRun run = Kinestrip(dir, args);
            EXPECT_EQ(run.status, 1);
            std::string expected = "kinestrip: cannot make the model:\n";
            for (const std::string& failure : c.failures) expected += "  " + failure + "\n";
            EXPECT_EQ(run.err, expected);
            EXPECT_EQ(Contents(hero), before) << "something was copied";
        }
    }
    // With no folder given, the sentence ends after "not chosen" instead of going on about what
    // the folder holds.
    const CommandRun nothing = Kinestrip(dir, {"model", "check"});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_TRUE(Contains(nothing.err, "  The move frames are not chosen\n")) << nothing.err;
}

TEST_F(ModelCommand, MakeCreatesTheFolderAndKeepsOrReplacesWhatItHolds) {
    // Neither models nor new exists yet, so make has to create the parents too. This path has no
    // slash at its end, unlike hero.
    const std::string made = dir / "models/new/hero";
    std::vector<std::string> args{"model", "make", made};
    for (const std::string& arg : AllFour()) args.push_back(arg);
    const CommandRun first = Kinestrip(dir, args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "made the model " + made + "\n");
    EXPECT_EQ(ReadFileBytes(made + "/move.ks"), ReadFileBytes(walk));
    EXPECT_EQ(ReadFileBytes(made + "/jump.wav"), ReadFileBytes(boing));

    // A new walk only: the other three are the folder's own.
    WriteStrip(walk, 5, 8, 8, [](int i) { return RGB(9, 9, BYTE(i)); });
    // walk now has five frames while the folder still holds the three-frame copy, so keeping and
    // replacing give different bytes.
    const Bytes oldMove = ReadFileBytes(made + "/move.ks");
    // --jump names the file already in the folder. That is no conflict with itself: the error
    // below lists move.ks alone.
    const CommandRun kept = Kinestrip(dir, {"model", "make", made, "--move", walk, "--jump", made + "/jump.ks"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.err, "kinestrip: cannot make the model:\n  " + made +
                            "/move.ks: already exists, kept unchanged\n"
                            "hero already holds move.ks; --replace replaces it with the files given\n");
    EXPECT_EQ(ReadFileBytes(made + "/move.ks"), oldMove);

    // One source and --replace: the other three files come from the folder and must survive the
    // replacement, as the jump.ks check shows.
    const CommandRun replaced = Kinestrip(dir, {"model", "make", made, "--move", walk, "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(ReadFileBytes(made + "/move.ks"), ReadFileBytes(walk));
    EXPECT_EQ(ReadFileBytes(made + "/jump.ks"), ReadFileBytes(hop));
    // Exactly the four model files; a temporary file from either make, the refused or the
    // successful one, would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(made), {}), 4) << "a copy left something behind";
}

TEST_F(ModelCommand, AFolderThatIsAFileReceivesNothing) {
    WriteFileBytes(dir / "plain", {'x'});
    std::vector<std::string> args{"model", "make", dir / "plain"};
    for (const std::string& arg : AllFour()) args.push_back(arg);
    const CommandRun run = Kinestrip(dir, args);
    EXPECT_EQ(run.status, 1);
    // All four files are reported although the first failure would be enough to stop, here from
    // jump.wav back to move.ks, the reverse of the order in which check lists failures.
    EXPECT_EQ(run.err, "kinestrip: cannot make the model:\n  " + dir / "plain/jump.wav" + ": folder not found\n  " +
                           dir / "plain/move.wav" + ": folder not found\n  " + dir / "plain/jump.ks" +
                           ": folder not found\n  " + dir / "plain/move.ks" + ": folder not found\n");
    EXPECT_EQ(ReadFileBytes(dir / "plain"), Bytes{'x'});
}

TEST_F(ModelCommand, WrongUsageSaysWhatIsWrongAndGivesTheUsage) {
    // Pairs of arguments and the message they earn. A near miss such as chek or --jsn gets a
    // suggestion, while frob, close to neither verb, gets none. Options belong to one verb: --json
    // is unknown to make and --replace to check.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } wrong[] = {
        {{"model"}, "model expects check or make"},
        {{"model", "chek"}, "model expects check or make, not chek; did you mean check?"},
        {{"model", "frob"}, "model expects check or make, not frob"},
        {{"model", "make"}, "make expects the model folder DIR"},
        {{"model", "make", "--move", "a.ks"}, "make expects the model folder DIR"},
        {{"model", "make", hero, "--json"}, "unknown option --json"},
        {{"model", "check", "--replace"}, "unknown option --replace"},
        {{"model", "check", "--jsn"}, "unknown option --jsn; did you mean --json?"},
        {{"model", "check", hero, dir / "other"}, "expects one model folder, not " + hero + " and " + dir / "other"},
        {{"model", "check", "--move"}, "--move needs a file"},
    };
    for (const auto& c : wrong) {
        SCOPED_TRACE(c.says);
        const CommandRun run = Kinestrip(dir, c.args);
        // Status 2 marks a wrong command line, apart from the 1 of a model that was understood and
        // refused.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("kinestrip: " + c.says + "\nusage: kinestrip model check")) << run.err;
    }
    // Help that was asked for goes to stdout with status 0; the same usage after a mistake goes to
    // stderr.
    const CommandRun help = Kinestrip(dir, {"model", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: kinestrip model check")) << help.out;
}

}  // namespace
