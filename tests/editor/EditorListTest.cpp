// The editor's list model and its history, without a dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/EditorList.h"
#include "editor/KeptList.h"
#include "editor/UndoStack.h"

namespace {

using kinestrip::FrameSource;

// A command that counts what was done with it and holds a given size.
class Counted : public UndoCommand {
public:
    // Keeps a reference to the state, so that integer must outlive the history that owns the
    // command.
    Counted(std::string name, std::size_t bytes, int& state, int step)
        : m_name(std::move(name)), m_bytes(bytes), m_state(state), m_step(step) {}
    // Takes away what Redo adds, so the shared state tells which commands were run and in which
    // direction.
    void Undo() override { m_state -= m_step; }
    void Redo() override { m_state += m_step; }
    std::string ActionText() const override { return m_name; }
    // The size is whatever the test claims, which lets a small command stand for a large one.
    std::size_t Bytes() const override { return m_bytes; }

private:
    std::string m_name;
    std::size_t m_bytes;
    int& m_state;
    int m_step;
};

// The names are numbered from 0, so a text tells where its entry first stood. No strip frame is
// given, which makes each entry a picture file.
std::vector<FrameSource> Pictures(int count) {
    std::vector<FrameSource> sources;
    for (int i = 0; i < count; ++i) sources.push_back({"frame" + std::to_string(i) + ".bmp", std::nullopt});
    return sources;
}

std::vector<std::string> Texts(const EditorList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.TextOf(i));
    return texts;
}

TEST(UndoStack, ForgetsTheOldestPastItsStepsOrBytesAndWhatARedoWouldHaveDone) {
    int state = 0;
    UndoStack history(3, 100);
    // Four commands of 10 bytes stay well under the 100, so it is the bound of three steps that
    // drops the first.
    for (int i = 1; i <= 4; ++i) history.Push(std::make_unique<Counted>("Step " + std::to_string(i), 10, state, i));
    EXPECT_EQ(history.Steps(), 3u);  // step 1 is forgotten
    history.Undo();
    history.Undo();
    history.Undo();
    EXPECT_FALSE(history.CanUndo());
    // Push does not run a command, so the state is still 0 before the undos, which take away 4, 3
    // and 2.
    EXPECT_EQ(state, -9);
    EXPECT_EQ(history.RedoText(), "Redo Step 2");
    history.Redo();
    // After the redo, step 2 stands done and steps 3 and 4 wait to be redone. The push drops those
    // two, leaving step 2 and this one: two steps, 20 bytes.
    history.Push(std::make_unique<Counted>("Other", 10, state, 100));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoText(), "Undo Other");
    EXPECT_EQ(history.Steps(), 2u);
    EXPECT_EQ(history.Bytes(), 20u);
    // One larger than the bound is kept alone, the newest always.
    history.Push(std::make_unique<Counted>("Large", 500, state, 1));
    EXPECT_EQ(history.Steps(), 1u);
    EXPECT_EQ(history.UndoText(), "Undo Large");
    // With its only step undone, the history has nothing left to name and the text is empty.
    history.Undo();
    EXPECT_EQ(history.UndoText(), "");
}

TEST(EditorList, AThousandChangesOfThreeThousandEntriesUndoBackToTheStartWithinTheBound) {
    EditorList list;
    list.Insert(0, Pictures(3000), "Add");
    const std::vector<std::string> start = Texts(list);
    list.SelectAlone(10);
    // Moves and reversals alternate, so each change meets an order the one before it left, and a
    // single wrong undo would upset the final comparison.
    for (int i = 0; i < 1000; ++i) {
        if (i % 2)
            ASSERT_TRUE(list.ReverseSelected());
        else
            ASSERT_TRUE(list.MoveSelected(1));
    }
    // The insertion counts as a step beside the 1000 changes, while SelectAlone adds none. All
    // must fit within the bytes, or the oldest would be forgotten and the start out of reach.
    EXPECT_EQ(list.History().Steps(), 1001u);
    EXPECT_LE(list.History().Bytes(), UndoStack::kMaxBytes);
    // One undo fewer than there are steps: the insertion stays done, so the list ends with its
    // 3000 entries.
    for (int i = 0; i < 1000; ++i) list.History().Undo();
    EXPECT_EQ(Texts(list), start);
    // An undo brings back the selection along with the order.
    EXPECT_EQ(list.Selection(), (EditorSelection{{10}, 10}));
}

TEST(EditorList, ChangesNameWhatTheyTouchAndDoNothingWhenThereIsNothingToDo) {
    EditorList list;
    EXPECT_FALSE(list.Insert(0, {}, "Add"));
    EXPECT_FALSE(list.Clear());
    EXPECT_FALSE(list.RemoveSelected());
    list.Insert(0, Pictures(4), "Add 4 entries");
    // Strip frames are counted from 0 in the source but from 1 in the text, so 2 reads as frame 3.
    list.Insert(2, {{"hero.ks", 2}}, "Open 1 entry");
    EXPECT_EQ(list.TextOf(2), "hero.ks, frame 3");
    EXPECT_FALSE(list.MoveSelected(-1));  // nothing selected
    list.SelectAlone(0);
    EXPECT_FALSE(list.MoveSelected(-1));  // at the top
    // The list now holds five entries. The copies of 1 and 3 go in together behind the last one
    // selected, at 4 and 5, and become the selection, so the removal below takes out the copies
    // and leaves the five.
    list.Select({{1, 3}, 3});
    ASSERT_TRUE(list.DuplicateSelected());
    EXPECT_EQ(list.History().UndoText(), "Undo Duplicate 2 entries");
    EXPECT_EQ(list.Selection(), (EditorSelection{{4, 5}, 5}));
    ASSERT_TRUE(list.RemoveSelected());
    EXPECT_EQ(list.History().UndoText(), "Undo Remove 2 entries");
    ASSERT_TRUE(list.Clear());
    EXPECT_EQ(list.History().UndoText(), "Undo Clear list");
    list.History().Undo();
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"frame0.bmp", "frame1.bmp", "hero.ks, frame 3", "frame2.bmp", "frame3.bmp"}));
    // A copy is an entry of its own: ids stay unique.
    list.SelectAlone(0);
    // The copy stands right behind its original with the same text, so only the id tells them
    // apart.
    list.DuplicateSelected();
    EXPECT_NE(list.IdOf(0), list.IdOf(1));
}

TEST(EditorList, ARearrangementByTheViewIsTakenOnlyWhenItHoldsTheSameEntries) {
    EditorList list;
    list.Insert(0, Pictures(3), "Add");
    const std::vector<std::uint64_t> ids{list.IdOf(0), list.IdOf(1), list.IdOf(2)};
    // The refused orders are in turn empty, one with an id twice, one with an entry left out and
    // one with a foreign id. The second and fourth have the right length, so comparing counts
    // would not be enough.
    EXPECT_FALSE(list.Rearranged(ids, {}));
    EXPECT_FALSE(list.Rearranged({ids[0], ids[0], ids[1]}, {}));
    EXPECT_FALSE(list.Rearranged({ids[0], ids[1]}, {}));
    EXPECT_FALSE(list.Rearranged({ids[0], ids[1], 999}, {}));
    // The last entry goes to the top. All three positions change, yet the step is named for the
    // one entry moved.
    ASSERT_TRUE(list.Rearranged({ids[2], ids[0], ids[1]}, {{0}, 0}));
    EXPECT_EQ(list.History().UndoText(), "Undo Move 1 entry");
    EXPECT_EQ(list.TextOf(0), "frame2.bmp");
    list.History().Undo();
    EXPECT_EQ(list.TextOf(0), "frame0.bmp");
}

TEST(KeptList, EveryPathComesBackAsItWasAndABrokenTextIsRefusedByItsLine) {
    KeptList kept;
    // The second path holds a tab, a line break and a backslash, which the text itself uses to
    // part fields, end lines and mark escapes.
    for (const char* path : {"/a/plain.bmp", "/odd\tname\nwith\\slashes.bmp", "/b/hero.ks"})
        kept.entries.push_back({{path, std::nullopt}, false});
    kept.entries.back().source.stripFrame = 41;
    kept.selection = {{0, 2}, 2};
    kept.output = "/out\tput.ks";
    std::string error;
    const std::optional<KeptList> back = ParseKeptList(KeptListText(kept), error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->entries[i].source.path, kept.entries[i].source.path);
        EXPECT_EQ(back->entries[i].source.stripFrame, kept.entries[i].source.stripFrame);
    }
    EXPECT_EQ(back->selection, kept.selection);
    EXPECT_EQ(back->output, kept.output);

    const std::string header = KeptListText({});
    const struct {
        std::string text;
        std::string error;
    } broken[] = {
        {"", "it is empty"},
        {"a list\n", "line 1 does not name the format"},
        {header + "entry\tselected\t-\n", "line 4 is not one of the list's"},
        {header + "entry\tmaybe\t-\t/a.bmp\n", "line 4 is no entry"},
        {header + "entry\t-\t-1\t/a.bmp\n", "line 4 is no entry"},
        {header + "entry\t-\t-\t/a\\q.bmp\n", "line 4 is no entry"},
        {header + "caret\tthree\n", "line 4 is no caret"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(ParseKeptList(c.text, error));
        EXPECT_EQ(error, c.error);
    }
    // A caret beyond the entries is none.
    const std::optional<KeptList> far = ParseKeptList(header + "caret\t7\n", error);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->selection.caret, -1);
}

}  // namespace
