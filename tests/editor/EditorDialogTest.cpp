// The kinestrip editor as the user drives it: the file list, Make, the
// picture view and the animated preview.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/FreshEditor.h"
#include "editor/KSCreator.h"
#include "editor/KeptList.h"
#include "editor/MakeProgress.h"
#include "editor/PreviewView.h"
#include "image/ImageFile.h"
#include "kinestrip/Converter.h"
#include "platform/commdlg/commdlg.h"
#include "platform/screen/headless/HeadlessScreen.h"
#include "platform/win/Icons.h"
#include "platform/win/MessageLoop.h"
#include "res/Resources.h"
#include "support/BitmapBuilder.h"
#include "support/FileOpens.h"
#include "support/FileRequestChecks.h"
#include "support/Limits.h"
#include "support/PngBuilder.h"
#include "support/ReadOnlyFolder.h"
#include "support/StripBuilder.h"
#include "support/TempDir.h"
#include "support/TestScreen.h"
#include "ui/Settings.h"

using kinestrip::MakeKinestrip;

namespace {

using platform::gdi::MakePixel;
using platform::gdi::Pixel;
using platform::screen::FileRequest;
using platform::screen::User;

// A frame record of a kinestrip file.
struct Frame {
    // Six 32-bit fields, 24 bytes in all. The first two are the width and the height and the last
    // is the number of pixel bytes that follow: a frame of 4 × 3 has 4, 3, 1, 24, 1, 36.
    std::int32_t header[6];
    std::vector<std::uint8_t> pixels;
};

// Walks the file record by record, each 24 bytes of header and then as many pixel bytes as its
// last field says. It stops at a record that the file does not hold whole; the check after the
// loop then fails, because at falls short of the file's size.
std::vector<Frame> FramesOf(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    std::vector<Frame> frames;
    std::size_t at = 0;
    while (at + 24 <= bytes.size()) {
        Frame frame;
        std::memcpy(frame.header, bytes.data() + at, 24);
        // Taken through uint32_t, a negative size becomes a very large one, which the bound below
        // turns away. Widened as it stands, it could move the walk backwards.
        const auto size = std::size_t(std::uint32_t(frame.header[5]));
        if (at + 24 + size > bytes.size()) break;
        frame.pixels.assign(bytes.begin() + std::ptrdiff_t(at + 24), bytes.begin() + std::ptrdiff_t(at + 24 + size));
        frames.push_back(std::move(frame));
        at += 24 + size;
    }
    EXPECT_EQ(at, bytes.size()) << path << " does not end with a whole record";
    return frames;
}

// The frame a solid bitmap of width 4 becomes: rows of red, green, blue, no fill.
std::vector<std::uint8_t> SolidFramePixels(int height, Pixel colour) {
    // All pixels are alike, so a comparison with this proves size and colour but not the order of
    // rows or columns. A height of 4 gives 48 bytes.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 4 * height; ++i)
        pixels.insert(pixels.end(),
                      {platform::gdi::Red(colour), platform::gdi::Green(colour), platform::gdi::Blue(colour)});
    return pixels;
}

// Colours of the fixture bitmaps, one per entry; none is black or the dialog's grey.
Pixel ColourOf(int entry) { return MakePixel(BYTE(40 + 30 * entry), 90, BYTE(220 - 20 * entry)); }

// Where the picture frame shows a small centred bitmap.
constexpr int kFrameCentreX = 166, kFrameCentreY = 119;

// Tests act as the user. Run queues a script, opens a modal editor and returns when the script has
// closed it; the helpers that take a User belong inside such a script. Globals such as
// g_PreviewIndex and g_PreviewChoices live longer than one editor, so they carry over from one Run
// to the next within a test, while SetUp begins each test afresh.
class Editor : public ::testing::Test {
protected:
    void SetUp() override { StartAsAFreshEditor(); }

    // A bitmap filled with one colour; width 4, so its rows need no fill.
    std::string SolidBitmap(const std::string& name, Pixel colour, int height = 4, int width = 4) {
        Bitmap24Fixture fixture;
        fixture.width = width;
        fixture.height = height;
        fixture.pixel = [colour](int, int) {
            return std::array<std::uint8_t, 3>{platform::gdi::Blue(colour), platform::gdi::Green(colour),
                                               platform::gdi::Red(colour)};
        };
        // Writing under a name used before replaces that file. Tests rely on this to change an
        // entry's picture after it was added.
        const std::string path = dir / name;
        WriteFileBytes(path, BuildBitmap24(fixture));
        return path;
    }
    // Entries A, B, C, ... of distinct colours.
    std::vector<std::string> Bitmaps(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(SolidBitmap(std::string(1, char('A' + i)) + ".bmp", ColourOf(i)));
        return paths;
    }

    // Runs an editor with the script; the script must close it.
    void Run(std::function<void(User&)> steps, std::vector<std::string> stripsToOpen = {}) {
        // The script has to be queued first, since DoModal does not return before the dialog ends.
        // The strips are handed over before the dialog opens, so boxes about them are the first
        // thing a script meets.
        screen.Script(std::move(steps));
        CKSCreator editor(nullptr);
        editor.OpenStrips(std::move(stripsToOpen));
        editor.DoModal();
    }

    // Goes through the picture field and replaces what was in it. The Add button leaves the path
    // there, unlike Enter in the field, so the text is still present afterwards.
    static void Add(User& user, const std::string& path) {
        user.Type(IDC_PICTURE_PATH, path);
        user.Click(IDC_ADD);
    }
    // Types the output name anew. Tests that make onto the same file again click IDC_MAKE alone
    // and so use the name already in the field.
    static void MakeInto(User& user, const std::string& output) {
        user.Type(IDC_OUTPUT_PATH, output);
        user.Click(IDC_MAKE);
    }
    // Answers the box that says Make made the strip.
    static void ExpectCreated(User& user) {
        // Only the first line is held to its words. Tests that care about the count, the size or
        // the path compare the whole text themselves.
        const std::string text = user.MessageBox().text;
        EXPECT_TRUE(text.starts_with("Created!\n")) << text;
    }
    // Answers the question Make asks before writing onto a strip that holds
    // frames, after checking what it says: with a button, or kEscape.
    static constexpr int kEscape = 0;
    // kEscape shares the parameter with the buttons' ids. A failed ASSERT returns from this helper
    // alone, so the calling script goes on after it; the failures that follow in that script may
    // then come from a question that was not there.
    static void AnswerExistingStrip(User& user, int button, const std::string& expected) {
        ASSERT_EQ(user.Caption(), "Kinestrip Creator");
        ASSERT_NE(user.Control(IDC_EXISTING_STRIP_TEXT), nullptr) << "Make did not ask";
        EXPECT_EQ(user.Text(IDC_EXISTING_STRIP_TEXT), expected + " Append the new frames to them, or replace them?");
        // A question, with its icon, centred on the editor like a message box.
        const HWND icon = user.Control(IDC_EXISTING_STRIP_ICON);
        EXPECT_EQ(user.Run([&] { return platform::win::FindWindow(icon)->image; }),
                  platform::win::StockIcon(MB_ICONQUESTION));
        const HWND box = user.Dialog();
        const auto [boxRect, editorRect] = user.Run([&] {
            const platform::win::Window* shown = platform::win::FindWindow(box);
            return std::pair(shown->rect, platform::win::FindWindow(shown->owner)->rect);
        });
        // The sum of two opposite edges is twice the centre, which avoids halves. The tolerance of
        // 1 allows for the half pixel lost when the box and the editor differ in size by an odd
        // number.
        EXPECT_NEAR(boxRect.left + boxRect.right, editorRect.left + editorRect.right, 1);
        EXPECT_NEAR(boxRect.top + boxRect.bottom, editorRect.top + editorRect.bottom, 1);
        if (button == kEscape)
            user.Press(VK_ESCAPE);
        else
            user.Click(button);
    }
    static std::vector<std::string> Entries(User& user) {
        const HWND list = user.Control(IDC_FILE_LIST);
        return user.Run([&] { return platform::win::FindWindow(list)->listEntries; });
    }
    // The entries' first letters, for lists of the Bitmaps() A, B, C, ...
    static std::string Order(User& user) {
        std::string order;
        // The letter comes from the file's name, not from its folder, so this suits lists whose
        // file names start with different letters, as those of Bitmaps do.
        for (const std::string& entry : Entries(user)) order += std::filesystem::path(entry).filename().string()[0];
        return order;
    }
    static std::vector<int> SelectedIndices(User& user) {
        const HWND list = user.Control(IDC_FILE_LIST);
        return user.Run([&] {
            // LB_GETSEL answers above zero for a selected entry, zero for one that is not, and the
            // negative LB_ERR for a bad index, hence the comparison with zero below. The result is
            // in list order, not in the order of the clicks.
            std::vector<int> all;
            for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i)
                if (SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0) all.push_back(i);
            return all;
        });
    }
    // One index even where several entries are selected. When Make refuses the entries 2, 3 and 4,
    // this gives 2, the caret; SelectedIndices gives them all. LB_ERR means that there is none.
    static int Selection(User& user) {
        const HWND list = user.Control(IDC_FILE_LIST);
        return user.Run([&] { return int(SendMessage(list, LB_GETCURSEL, 0, 0)); });
    }
    // The colour at the middle of the picture frame, where a small bitmap lies.
    static Pixel Shown(User& user) {
        // The mask drops the top byte, so what this returns has to be compared with a colour
        // passed through Opaque, which drops it too.
        return user.Pixels(IDC_PICTURE_FRAME).PixelAt(kFrameCentreX, kFrameCentreY) & 0xFFFFFFu;
    }
    // Asks the window record instead of the pixels, which cannot tell an untouched frame from one
    // painted in the dialog's own grey.
    static bool FrameDrawn(User& user) {
        const HWND frame = user.Control(IDC_PICTURE_FRAME);
        return user.Run([&] { return platform::win::FindWindow(frame)->drawn; });
    }
    // One animation step: the timer's 100 ms.
    static void Step(User& user) { user.Advance(kPreviewIntervalMs); }

    TestScreen screen;
    TempDir dir;
    std::string out = dir / "out.ks";
};

// Clears the top byte, as Shown does, so that both sides of a comparison hold red, green and blue
// alone.
Pixel Opaque(Pixel p) { return p & 0xFFFFFFu; }

// Add -------------------------------------------------------------------------

TEST_F(Editor, AddRefusesAnEmptyOrUnopenableNameOrAnUnreadablePictureAndTakesAPicture) {
    WriteFileBytes(dir / "notes.txt", {'n', 'o', 't', 'e', 's'});
    const std::string picture = SolidBitmap("picture.bmp", ColourOf(0));
    const std::string quiet = dir / "quiet";
    std::filesystem::create_directory(quiet);
    const std::string fifo = quiet + "/fifo.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string typed;
        std::string refusal;  // how the refusal starts; empty: added
    };
    const Case cases[] = {
        {"", "Cannot find filename"},
        {dir / "missing.bmp", "This is not .bmp file!"},
        // A folder adds its pictures; this one has none (the FIFO is not waited on).
        {quiet, quiet + " holds no bitmap or PNG file"},
        {fifo, "This is not .bmp file!"},  // opening it would wait for a writer
        {dir / "notes.txt", dir / "notes.txt" + " cannot be added: " + image::kNeitherKind},
        {picture, ""},
    };
    ::alarm(20);  // ends the test program should Add wait on the FIFO
    // Each case has an editor of its own, so its list starts empty and a box left by another case
    // cannot pass for its refusal. An empty refusal marks the one case that must go in without a
    // word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Run([&](User& user) {
            Add(user, c.typed);
            if (!c.refusal.empty()) {
                const auto box = user.MessageBox();
                EXPECT_TRUE(box.text.starts_with(c.refusal)) << box.text;
                EXPECT_GE(box.text.size(), c.refusal.size());
                EXPECT_EQ(box.caption, "Error");
                EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
                EXPECT_EQ(box.owner, user.Dialog());
                EXPECT_TRUE(Entries(user).empty());
            } else {
                EXPECT_FALSE(user.MessageBoxOpen());
                EXPECT_EQ(Entries(user), std::vector<std::string>{c.typed});
                EXPECT_EQ(user.Text(IDC_PICTURE_PATH), c.typed);  // ready to be added again
                // Adding selects nothing, so the picture view does not change by it. Tests that
                // want to see the new entry have to select it.
                EXPECT_EQ(Selection(user), LB_ERR);
            }
            user.Click(IDCANCEL);
        });
    }
    ::alarm(0);
}

TEST_F(Editor, AnEntryThatBecameAFifoIsShownAsNothingWithoutWaiting) {
    const std::vector<std::string> paths = Bitmaps(1);
    Run([&](User& user) {
        Add(user, paths[0]);
        // The exchange comes after Add has read the file as a picture, so the entry is in the list
        // and it is the picture view that meets the FIFO.
        std::filesystem::remove(paths[0]);
        ASSERT_EQ(::mkfifo(paths[0].c_str(), 0600), 0);
        ::alarm(20);  // ends the test program should the picture view wait on it
        user.SelectEntry(IDC_FILE_LIST, 0);
        ::alarm(0);
        EXPECT_EQ(Shown(user), Opaque(platform::gdi::kButtonFace));
        user.Click(IDCANCEL);
    });
}

// Make ------------------------------------------------------------------------

TEST_F(Editor, EntriesAreWrittenInListOrderAndTheSameFileTwiceTwice) {
    const std::string z = SolidBitmap("z.bmp", ColourOf(0), 3);
    const std::string a = SolidBitmap("a.bmp", ColourOf(1), 3);
    Run([&](User& user) {
        // z stands before a and comes twice, so neither a sorted list nor one that drops repeated
        // paths would pass.
        for (const std::string& path : {z, a, z}) Add(user, path);
        EXPECT_EQ(Entries(user), (std::vector<std::string>{z, a, z}));
        MakeInto(user, out);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Created!\n3 frames of 4 \u00d7 3 written to " + out + ".");
        EXPECT_EQ(box.caption, "Message");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONINFORMATION));
        user.Click(IDCANCEL);
    });
    const std::vector<Frame> frames = FramesOf(out);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Width 4, height 3 and, last, 4 × 3 × 3 = 36 bytes of pixels. The whole header is
        // compared, so a change of a field in between fails here as well.
        EXPECT_EQ(std::vector<std::int32_t>(frames[i].header, frames[i].header + 6),
                  (std::vector<std::int32_t>{4, 3, 1, 24, 1, 36}));
        EXPECT_EQ(frames[i].pixels, SolidFramePixels(3, ColourOf(i == 1 ? 1 : 0))) << "frame " << i;
    }
}

// What the editor showed, Make takes as it was shown while its file stays
// as it was, without opening it; an entry not shown, or whose file changed
// since, is read from its file.
TEST_F(Editor, MakeReadsNoEntryItShowedWhileItsFileStaysAsItWas) {
    const std::vector<std::string> paths = Bitmaps(2);
    // Each counter tells how often its file was opened since the last Take. The calls just before
    // Make throw away the opens that Add and the selection caused, so what is read after Make is
    // Make's own.
    FileOpens shownOpens(paths[0]), otherOpens(paths[1]);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        shownOpens.Take();
        otherOpens.Take();
        MakeInto(user, out);
        ExpectCreated(user);
        EXPECT_EQ(shownOpens.Take(), 0u);
        EXPECT_GT(otherOpens.Take(), 0u);
        const std::vector<Frame> made = FramesOf(out);
        ASSERT_EQ(made.size(), 2u);
        EXPECT_EQ(made[0].pixels, SolidFramePixels(4, ColourOf(0)));

        SolidBitmap("A.bmp", ColourOf(2));
        // The new picture has the size of the old one and may be written within the same tick of
        // the file system's clock. Moving the time on by a second makes the change visible however
        // coarse that clock is.
        std::filesystem::last_write_time(paths[0],
                                         std::filesystem::last_write_time(paths[0]) + std::chrono::seconds(1));
        shownOpens.Take();
        // Without the strip of the first Make there is nothing to append to or replace, so the
        // second one writes without asking.
        std::filesystem::remove(out);
        user.Click(IDC_MAKE);
        ExpectCreated(user);
        EXPECT_GT(shownOpens.Take(), 0u);
        user.Click(IDCANCEL);
    });
    const std::vector<Frame> frames = FramesOf(out);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].pixels, SolidFramePixels(4, ColourOf(2)));
    EXPECT_EQ(frames[1].pixels, SolidFramePixels(4, ColourOf(1)));
}

TEST_F(Editor, MakeTwiceAppendsTheListAgain) {
    const std::vector<std::string> paths = Bitmaps(3);
    const std::string typed = dir / "strip";  // used as typed: no extension added
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        MakeInto(user, typed);
        ExpectCreated(user);
        // The second Make meets the strip that the first one wrote and therefore asks. Append puts
        // the same three entries behind the old frames, A B C A B C, which is why frame i has the
        // colour of entry i % 3.
        user.Click(IDC_MAKE);
        AnswerExistingStrip(user, IDC_APPEND, typed + " already holds 3 frames of 4 \u00d7 4.");
        ExpectCreated(user);
        user.Click(IDCANCEL);
    });
    const std::vector<Frame> frames = FramesOf(typed);
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(frames[i].pixels, SolidFramePixels(4, ColourOf(int(i % 3))));
    EXPECT_FALSE(FileExists(typed + ".ks"));
}

TEST_F(Editor, MakeOntoAStripAsksAndReplaceWritesTheListAloneCancelNothing) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        MakeInto(user, out);
        ExpectCreated(user);
        const std::vector<std::uint8_t> three = ReadFileBytes(out);
        const std::string question = out + " already holds 3 frames of 4 \u00d7 4.";
        // The editor's window is noted so that a question still open shows up as a different
        // dialog. Both ways of backing out have to return here without a further box and leave the
        // file byte for byte.
        const HWND editor = user.Dialog();
        for (int answer : {IDCANCEL, kEscape}) {
            user.Click(IDC_MAKE);
            AnswerExistingStrip(user, answer, question);
            EXPECT_EQ(user.Dialog(), editor) << "the question stayed open";
            EXPECT_FALSE(user.MessageBoxOpen());
            EXPECT_EQ(ReadFileBytes(out), three);
        }
        // Replace: the list alone, here without its first entry.
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.Click(IDC_REMOVE);
        user.Click(IDC_MAKE);
        // The question still speaks of three frames: the two answers before wrote nothing, and
        // taking an entry off the list does not touch the file.
        AnswerExistingStrip(user, IDC_REPLACE, question);
        ExpectCreated(user);
        user.Click(IDCANCEL);
    });
    const std::vector<Frame> frames = FramesOf(out);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].pixels, SolidFramePixels(4, ColourOf(1)));
    EXPECT_EQ(frames[1].pixels, SolidFramePixels(4, ColourOf(2)));
}

// A strip's frame shows from where its record starts; once another strip
// takes the file's place, with frames of another size, an entry shows the
// frame at its index there, not what lies where its record used to start.
TEST_F(Editor, AStripFrameShowsFromTheStripAsItIsNow) {
    const std::vector<std::string> small = Bitmaps(3);
    const std::string hero = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(hero, small).Succeeded());
    std::vector<std::string> larger;
    for (int i = 3; i < 6; ++i) larger.push_back(SolidBitmap("large" + std::to_string(i) + ".bmp", ColourOf(i), 6, 6));
    const std::string other = dir / "other.ks";
    ASSERT_TRUE(MakeKinestrip(other, larger).Succeeded());
    Run([&](User& user) {
        Add(user, hero);
        // Two frames are shown before the strip is exchanged, so whatever the editor keeps about
        // the old strip is in place when the rename comes.
        user.SelectEntry(IDC_FILE_LIST, 2);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(2)));
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        // Frame 2 of the small frames starts where frame 1 of the larger does.
        ASSERT_EQ(std::rename(other.c_str(), hero.c_str()), 0);
        user.SelectEntry(IDC_FILE_LIST, 2);
        // A small record takes 24 + 48 = 72 bytes, so index 2 used to start at byte 144. A place
        // remembered from the old strip would hit the record before the wanted one and show the
        // colour of entry 4.
        EXPECT_EQ(Shown(user), Opaque(ColourOf(5)));
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, AStripsFramesBecomeEntriesThatShowAndMakeReadsFromTheStrip) {
    const std::vector<std::string> paths = Bitmaps(4);
    const std::string hero = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(hero, std::vector<std::string>{paths[0], paths[1], paths[2]}).Succeeded());
    // Taken before Make, because the output is the strip that the entries are read from and its
    // old frames are gone afterwards.
    const std::vector<Frame> original = FramesOf(hero);
    Run([&](User& user) {
        Add(user, hero);
        EXPECT_EQ(Entries(user),
                  (std::vector<std::string>{hero + ", frame 1", hero + ", frame 2", hero + ", frame 3"}));
        user.SelectEntry(IDC_FILE_LIST, 1);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(1)));
        // Trimmed, reordered and extended, onto the very strip they come from.
        Add(user, paths[3]);
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.Click(IDC_REMOVE);
        const HWND list = user.Control(IDC_FILE_LIST);
        user.Run([&] {  // the third frame first: entries moved as the list's own data
            // The list is frame 2, frame 3, D at this point. The second row is deleted and added
            // again at the end with its item data, which gives frame 2, D, frame 3. The new row's
            // text names no file, so Make can find the frame through the data only.
            const LPARAM data = SendMessage(list, LB_GETITEMDATA, 1, 0);
            SendMessage(list, LB_DELETESTRING, 1, 0);
            const auto entry = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("moved"));
            SendMessage(list, LB_SETITEMDATA, WPARAM(entry), data);
        });
        MakeInto(user, hero);
        AnswerExistingStrip(user, IDC_REPLACE, hero + " already holds 3 frames of 4 \u00d7 4.");
        ExpectCreated(user);
        // A file that is no strip is refused by its name.
        const std::string notes = dir / "notes.ks";
        WriteFileBytes(notes, {'n', 'o'});
        Add(user, notes);
        EXPECT_EQ(user.MessageBox().text.rfind(notes + " is ", 0), 0u);
        user.Click(IDCANCEL);
    });
    const std::vector<Frame> frames = FramesOf(hero);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].pixels, original[1].pixels);
    EXPECT_EQ(frames[1].pixels, SolidFramePixels(4, ColourOf(3)));
    EXPECT_EQ(frames[2].pixels, original[2].pixels);
}

TEST_F(Editor, MakeNeedsAnOutputNameAndAListAndThenCreatesNothing) {
    const std::vector<std::string> paths = Bitmaps(1);
    Run([&](User& user) {
        // One thing is missing at a time: first an output name without entries, then an entry
        // without an output name. Each has a message of its own, and neither attempt may create
        // the file.
        MakeInto(user, out);
        auto box = user.MessageBox();
        EXPECT_EQ(box.text, "The file list is empty");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));

        Add(user, paths[0]);
        MakeInto(user, "");
        box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot find output filename");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        user.Click(IDCANCEL);
    });
    EXPECT_FALSE(FileExists(out));
}

TEST_F(Editor, MakeNamesAndSelectsEveryEntryItCannotConvertAndWritesNothing) {
    const std::vector<std::string> good = Bitmaps(2);
    const std::string notes = SolidBitmap("notes.bmp", ColourOf(2));
    const std::string larger = SolidBitmap("larger.bmp", ColourOf(3), 8, 8);
    const std::string vanishing = SolidBitmap("vanishing.bmp", ColourOf(4));
    Run([&](User& user) {
        // One good entry is made into a strip first. This gives the later Make something to append
        // to and fixes the size of 4 × 4 that the larger bitmap then fails to match.
        Add(user, good[0]);
        MakeInto(user, out);
        ExpectCreated(user);
        for (const std::string& path : {good[1], notes, larger, vanishing}) Add(user, path);
        // Changed after Add read them.
        std::filesystem::remove(vanishing);
        WriteFileBytes(notes, {'n', 'o', 't', 'e', 's'});
        user.Click(IDC_MAKE);
        // The question about the strip comes before the verdict on the entries, so the refusals
        // are seen only after it is answered.
        AnswerExistingStrip(user, IDC_APPEND, out + " already holds 1 frames of 4 \u00d7 4.");
        const auto box = user.MessageBox();
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        // One line per refused entry, in list order: "path: reason".
        std::vector<std::string> lines;
        std::istringstream text(box.text);
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        // The heading and three refusals. The list is good, good, notes, larger, vanishing, so the
        // refused stand at 2, 3 and 4, and the second good entry is not named.
        ASSERT_EQ(lines.size(), 4u) << box.text;
        EXPECT_EQ(lines[0], "Cannot convert these files:");
        const std::string refused[] = {notes, larger, vanishing};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(lines[i + 1].starts_with(refused[i] + ": ")) << lines[i + 1];
            EXPECT_GT(lines[i + 1].size(), refused[i].size() + 2) << "no reason in: " << lines[i + 1];
        }
        // The refused are the selection, the first of them the caret, which the list keeps in view.
        EXPECT_EQ(SelectedIndices(user), (std::vector<int>{2, 3, 4}));
        EXPECT_EQ(Selection(user), 2);
        user.Click(IDCANCEL);
    });
    // The second good entry could have been appended, yet one refusal stops the whole Make: the
    // strip keeps the single frame it had.
    ASSERT_EQ(FramesOf(out).size(), 1u);
}

TEST_F(Editor, MakeRefusesAnOutputItCannotWriteAndNamesItOnce) {
    const std::vector<std::string> paths = Bitmaps(2);
    const std::vector<std::uint8_t> other = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    WriteFileBytes(out, other);
    const std::string outputs[] = {
        out,                  // another file's content
        dir.Path().string(),  // a folder, not a file
    };
    // Neither output is a strip, so no question about appending comes first; the box that follows
    // Make is already the refusal.
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        Run([&](User& user) {
            for (const std::string& path : paths) Add(user, path);
            MakeInto(user, output);
            const auto box = user.MessageBox();
            const std::string prefix = "Cannot write " + output + ": ";
            EXPECT_TRUE(box.text.starts_with(prefix)) << box.text;
            EXPECT_GT(box.text.size(), prefix.size()) << "no reason given";
            // The search starts behind the prefix, which holds the path once by design. A reason
            // that repeated the path would be found here.
            EXPECT_EQ(box.text.find(output, prefix.size()), std::string::npos) << "the path twice: " << box.text;
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
            user.Click(IDCANCEL);
        });
    }
    EXPECT_EQ(ReadFileBytes(out), other);
}

TEST_F(Editor, AStripEndingInPartOfARecordIsRefusedWithTheWayToMendIt) {
    const std::string bitmap = SolidBitmap("small.bmp", ColourOf(0), 4, 4);
    std::vector<std::uint8_t> damaged;
    Run([&](User& user) {
        Add(user, bitmap);
        MakeInto(user, out);
        ExpectCreated(user);
        // What a make killed part way leaves: a whole frame and part of one more.
        damaged = ReadFileBytes(out);
        damaged.insert(damaged.end(), damaged.begin(), damaged.begin() + 30);
        WriteFileBytes(out, damaged);
        user.Click(IDC_MAKE);
        const std::string text = user.MessageBox().text;
        EXPECT_NE(text.find("\"kinestrip repair " + out + "\""), std::string::npos) << text;
        user.Click(IDCANCEL);
    });
    // The refusal names the command but mends nothing itself: the file is still the damaged one.
    EXPECT_EQ(ReadFileBytes(out), damaged);
}

TEST_F(Editor, MakeOffersToCreateAMissingFolderWithItsParents) {
    const std::vector<std::string> paths = Bitmaps(1);
    const std::string folder = dir / "hero/walk";
    const std::string output = folder + "/move.ks";
    // No comes first and must leave nothing behind, so the run that answers Yes meets the same
    // missing folder and the same question.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        Run([&](User& user) {
            Add(user, paths[0]);
            MakeInto(user, output);
            const auto question = user.AnswerMessageBox(answer);
            EXPECT_EQ(question.text, "The folder " + folder + " does not exist. Create it?");
            EXPECT_EQ(question.type, UINT(MB_YESNO | MB_ICONQUESTION));
            if (answer == IDYES) {
                EXPECT_EQ(user.MessageBox().text, "Created!\n1 frame of 4 \u00d7 4 written to " + output + ".");
            }
            EXPECT_FALSE(user.MessageBoxOpen());
            user.Click(IDCANCEL);
        });
        EXPECT_EQ(FileExists(output), answer == IDYES);
        EXPECT_EQ(std::filesystem::exists(dir / "hero"), answer == IDYES);
    }
}

TEST_F(Editor, AFolderThatCannotBeCreatedIsSaidInTheWordsOfOtherFileErrors) {
    const std::vector<std::string> paths = Bitmaps(1);
    WriteFileBytes(dir / "notes.txt", {'n', 'o'});
    // notes.txt is a file, so a folder beneath it cannot be made by anyone. A test built on
    // missing permissions would depend on the user who runs it.
    const std::string folder = dir / "notes.txt/walk";
    Run([&](User& user) {
        Add(user, paths[0]);
        MakeInto(user, folder + "/move.ks");
        user.AnswerMessageBox(IDYES);
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot create the folder " + folder + ": not a directory");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, MakeAsksBeforeAStripOfMoreFramesThanPlayersLoad) {
    const std::vector<std::string> paths = Bitmaps(2);
    const std::string hero = dir / "hero.ks";
    // 255 frames and the two of the list make 257, one more than the 256 that the question names.
    // The frames are all one bitmap, as only their number matters.
    ASSERT_TRUE(MakeKinestrip(hero, std::vector<std::string>(255, paths[0])).Succeeded());
    const std::vector<std::uint8_t> before = ReadFileBytes(hero);
    const std::string question = hero + " would hold 257 frames; players load only the first 256. Make it anyway?";
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        MakeInto(user, hero);
        AnswerExistingStrip(user, IDC_APPEND, hero + " already holds 255 frames of 4 \u00d7 4.");
        // Two questions follow each other: what to do with the old strip, and whether to make one
        // of so many frames. No to the second has to write nothing, although Append was already
        // chosen.
        auto box = user.AnswerMessageBox(IDNO);
        EXPECT_EQ(box.text, question);
        EXPECT_EQ(box.type, UINT(MB_YESNO | MB_ICONQUESTION));
        EXPECT_FALSE(user.MessageBoxOpen());
        EXPECT_EQ(ReadFileBytes(hero), before);
        user.Click(IDC_MAKE);
        AnswerExistingStrip(user, IDC_APPEND, hero + " already holds 255 frames of 4 \u00d7 4.");
        EXPECT_EQ(user.AnswerMessageBox(IDYES).text, question);
        EXPECT_EQ(user.MessageBox().text, "Created!\n2 frames of 4 \u00d7 4 appended to " + hero + ".");
        EXPECT_EQ(FramesOf(hero).size(), 257u);
        // Replaced by the two entries alone: nothing to ask.
        user.Click(IDC_MAKE);
        AnswerExistingStrip(user, IDC_REPLACE, hero + " already holds 257 frames of 4 \u00d7 4.");
        EXPECT_EQ(user.MessageBox().text, "Created!\n2 frames of 4 \u00d7 4 written to " + hero + ".");
        user.Click(IDCANCEL);
    });
    EXPECT_EQ(FramesOf(hero).size(), 2u);
}

TEST_F(Editor, AStripCutShortIsNotAddedAndTheBoxSaysHowToMendIt) {
    const std::vector<std::string> paths = Bitmaps(1);
    const std::string hero = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(hero, paths).Succeeded());
    std::vector<std::uint8_t> damaged = ReadFileBytes(hero);
    damaged.insert(damaged.end(), damaged.begin(), damaged.begin() + 30);
    WriteFileBytes(hero, damaged);
    Run([&](User& user) {
        Add(user, hero);
        const std::string text = user.MessageBox().text;
        EXPECT_TRUE(text.starts_with(hero + " is cut short: ")) << text;
        EXPECT_NE(text.find("\"kinestrip repair " + hero + "\""), std::string::npos) << text;
        // The strip is judged as a whole: its first frame is intact, but not even that one becomes
        // an entry.
        EXPECT_TRUE(Entries(user).empty());
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, AWriteFailingPartWayCutsTheOutputBackAndSaysSo) {
    const std::string big = SolidBitmap("big.bmp", ColourOf(0), 256, 256);
    std::vector<std::uint8_t> before;
    Run([&](User& user) {
        Add(user, big);
        MakeInto(user, out);
        ExpectCreated(user);
        before = ReadFileBytes(out);
        // The list now holds the bitmap twice, so appending would take the file from one record to
        // three. The limit lets the first new record in whole and breaks off within the second,
        // and both have to go again.
        Add(user, big);
        // Declared outside the block, so that the text can be examined after the limit has been
        // lifted. The limit holds for this one Make.
        std::string text;
        {
            // Room for the first record of three and a half of the second.
            const FileSizeLimit limit(before.size() * 2 + before.size() / 2);
            user.Click(IDC_MAKE);
            AnswerExistingStrip(user, IDC_APPEND, out + " already holds 1 frames of 256 \u00d7 256.");
            text = user.MessageBox().text;
        }
        const std::string prefix = "Cannot write " + out + ": ";
        EXPECT_TRUE(text.starts_with(prefix)) << text;
        EXPECT_GT(text.size(), prefix.size());
        user.Click(IDCANCEL);
    });
    EXPECT_EQ(ReadFileBytes(out), before);
}

TEST_F(Editor, AReadOnlyFolderIsReportedAndGetsNoFile) {
    const ReadOnlyFolder locked(dir / "locked");
    // Permission bits do not hold back a privileged user, so the folder is not read-only for
    // everyone who may run the tests. The test is then skipped instead of failing for a reason
    // that is not the editor's.
    if (!locked.Ready()) GTEST_SKIP() << "no read-only folder can be had here";
    const std::string output = locked.Path() + "/strip.ks";
    Run([&](User& user) {
        for (const std::string& path : Bitmaps(2)) Add(user, path);
        MakeInto(user, output);
        const std::string text = user.MessageBox().text;
        // Two wordings pass, because a folder may be closed by its permissions or by a file system
        // that takes no writes.
        EXPECT_TRUE(text == "Cannot write " + output + ": permission denied" ||
                    text == "Cannot write " + output + ": read-only file system")
            << text;
        user.Click(IDCANCEL);
    });
    // The folder must be empty, not just without strip.ks: a temporary file left behind would
    // count as well.
    EXPECT_TRUE(std::filesystem::is_empty(locked.Path()));
}

TEST_F(Editor, EntriesThatVanishOrChangeAfterAddAreRefusedAtMake) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        std::filesystem::remove(paths[1]);
        SolidBitmap("C.bmp", ColourOf(2), 7);  // the third is now 4 x 7
        MakeInto(user, out);
        // There is no strip yet, so the first entry sets the size of 4 × 4 and the third is
        // measured against it. Both refusals come in one box, in list order, each with its own
        // reason.
        EXPECT_EQ(user.MessageBox().text, "Cannot convert these files:\n" + paths[1] +
                                              ": cannot open: no such file or directory\n" + paths[2] +
                                              ": size 4 × 7 differs from the strip's frames, 4 × 4");
        user.Click(IDCANCEL);
    });
    EXPECT_FALSE(FileExists(out));
}

TEST_F(Editor, PathsLongerThan255CharactersAreUsedWhole) {
    std::filesystem::path deep = dir.Path();
    // Six folders of 50 letters with their separators add 306 characters to the path, while each
    // single name stays well below the 255 bytes that common file systems allow for one.
    for (int i = 0; i < 6; ++i) deep /= std::string(50, char('a' + i));
    std::filesystem::create_directories(deep);
    const std::string bitmap = (deep / "picture.bmp").string();
    ASSERT_GT(bitmap.size(), 300u);
    WriteFileBytes(bitmap, ReadFileBytes(SolidBitmap("short.bmp", ColourOf(2))));
    const std::string output = (deep / "strip.ks").string();
    Run([&](User& user) {
        Add(user, bitmap);
        EXPECT_EQ(Entries(user), std::vector<std::string>{bitmap});
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(2)));
        MakeInto(user, output);
        ExpectCreated(user);
        user.Click(IDCANCEL);
    });
    ASSERT_EQ(FramesOf(output).size(), 1u);
    EXPECT_EQ(FramesOf(output)[0].pixels, SolidFramePixels(4, ColourOf(2)));
}

// A smaller picture after a larger one, also while the preview steps through
// them, shows in a cleared frame: none of the larger one's margin is left.
TEST_F(Editor, EachPictureIsShownInAClearedFrame) {
    const Pixel large = MakePixel(200, 40, 40), small = MakePixel(40, 200, 40);
    const std::vector<std::string> paths = {SolidBitmap("large.bmp", large, 60, 80), SolidBitmap("small.bmp", small)};
    // Just inside the large picture's corner, far outside the small one.
    const int cornerX = kFrameCentreX - 40 + 2, cornerY = kFrameCentreY - 30 + 2;
    // Reads any point of the frame, where Shown reads the centre only. The large picture is 80
    // wide and 60 high, so its corner lies 40 left of the centre and 30 above it; the point looked
    // at is 2 further in. The small one reaches just 2 pixels from the centre.
    auto at = [&](User& user, int x, int y) { return user.Pixels(IDC_PICTURE_FRAME).PixelAt(x, y) & 0xFFFFFFu; };
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        ASSERT_EQ(at(user, cornerX, cornerY), Opaque(large));
        user.SelectEntry(IDC_FILE_LIST, 1);
        EXPECT_EQ(Shown(user), Opaque(small));
        EXPECT_EQ(at(user, cornerX, cornerY), Opaque(platform::gdi::kButtonFace));
        const HWND frame = user.Control(IDC_PICTURE_FRAME);
        const RECT drawn = user.Run([&] { return platform::win::FindWindow(frame)->drawnArea; });
        // The small picture and the counter count as drawn, not the large picture.
        EXPECT_EQ(drawn.left, kFrameCentreX - 2);
        EXPECT_EQ(drawn.top, kFrameCentreY - 2);

        user.Click(IDC_PREVIEW);
        // Four steps over two entries show each of them twice, so the change from large to small
        // is seen as well as the one back.
        for (int step = 0; step < 4; ++step) {
            Step(user);
            const bool onSmall = Selection(user) == 1;
            EXPECT_EQ(at(user, cornerX, cornerY), Opaque(onSmall ? platform::gdi::kButtonFace : large)) << step;
        }
        user.Click(IDC_PREVIEW);
        user.Click(IDCANCEL);
    });
}

// Remove ----------------------------------------------------------------------

TEST_F(Editor, RemoveDeletesTheSelectedEntryAndAlwaysMovesThePreviewIndex) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.Click(IDC_REMOVE);  // nothing selected
        EXPECT_EQ(Entries(user), paths);
        // Each press of Remove moves the index on by one, whether or not an entry goes: from 0 to
        // 1 here with nothing selected, and to 2 below with one entry removed.
        EXPECT_EQ(g_PreviewIndex, 1);

        user.SelectEntry(IDC_FILE_LIST, 1);
        ASSERT_TRUE(FrameDrawn(user));
        user.Click(IDC_REMOVE);
        EXPECT_EQ(Entries(user), (std::vector<std::string>{paths[0], paths[2]}));
        EXPECT_EQ(Selection(user), LB_ERR);
        EXPECT_EQ(g_PreviewIndex, 2);
        EXPECT_FALSE(FrameDrawn(user));  // the removed entry's picture goes with it
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, ThePreviewIndexAtItsLargestGoesBackToTheFirstEntry) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        // One more than this would overflow a signed 32-bit number. Remove therefore leaves the
        // index where it is, and the next step of the preview begins again at 0.
        user.Run([] { g_PreviewIndex = INT32_MAX; });
        user.Click(IDC_REMOVE);  // nothing selected: the index can go no further
        EXPECT_EQ(g_PreviewIndex, INT32_MAX);
        user.Click(IDC_PREVIEW);
        Step(user);
        EXPECT_EQ(g_PreviewIndex, 0);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        // The same once more while the preview is already running, so the return to the first
        // entry does not depend on the preview having just been started.
        user.Run([] { g_PreviewIndex = INT32_MAX; });
        Step(user);
        EXPECT_EQ(g_PreviewIndex, 0);
        EXPECT_EQ(Selection(user), 0);
        user.Click(IDCANCEL);
    });
}

// Any order -------------------------------------------------------------------

struct Gesture {
    enum Kind { Click, Key } kind;
    // For Click the index of an entry in the list, for Key a virtual key code.
    int entryOrKey;
    platform::win::input::Modifiers modifiers;
};

// One row of the table of selections and moves. The gestures run in order on a list of A to E, and
// the fields after them say what the list and the picture frame have to show at the end.
struct ListState {
    const char* name;
    std::vector<Gesture> gestures;
    const char* order;  // the entries' first letters, A to E at the start
    std::vector<int> selected;
    char shown;  // the entry the picture frame shows, 0 for none
    friend void PrintTo(const ListState& c, std::ostream* out) { *out << c.name; }
};

class SelectionMoves : public Editor, public ::testing::WithParamInterface<ListState> {};

TEST_P(SelectionMoves, LeaveTheListAsTheTableSays) {
    const ListState& c = GetParam();
    const std::vector<std::string> paths = Bitmaps(5);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        for (const Gesture& gesture : c.gestures) {
            if (gesture.kind == Gesture::Click) {
                user.SelectEntry(IDC_FILE_LIST, gesture.entryOrKey, gesture.modifiers);
            } else {
                // A key goes to the control that has the focus. The click before it must have
                // brought the focus to the list, or the key would act somewhere else and the row
                // would prove nothing.
                ASSERT_EQ(user.FocusId(), IDC_FILE_LIST);
                user.Press(UINT(gesture.entryOrKey), gesture.modifiers);
            }
        }
        EXPECT_EQ(Order(user), c.order);
        EXPECT_EQ(SelectedIndices(user), c.selected);
        // A row with 0 leaves the frame unexamined; it does not demand that the frame be empty.
        if (c.shown) {
            EXPECT_EQ(Shown(user), Opaque(ColourOf(c.shown - 'A')));
        }
        user.Click(IDCANCEL);
    });
}

using platform::screen::kCtrl;
using platform::screen::kShift;
constexpr Gesture ClickOn(int entry, platform::win::input::Modifiers modifiers = {}) {
    return {Gesture::Click, entry, modifiers};
}
constexpr Gesture Press(UINT key, platform::win::input::Modifiers modifiers = {}) {
    return {Gesture::Key, int(key), modifiers};
}

// In TwoApartDown, B passes C and D passes E, which gives A C B E D with 2 and 4 selected. In
// RangeAtTheTopStays, A has nowhere to go, so B and C stay with it. In CtrlTogglesOneOff, the
// second Ctrl click takes A out of the selection again, and Delete removes C alone.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionMoves,
    ::testing::Values(
        ListState{"OneUp", {ClickOn(2), Press(VK_UP, kCtrl)}, "ACBDE", {1}, 'C'},
        ListState{"TwoApartDown", {ClickOn(1), ClickOn(3, kCtrl), Press(VK_DOWN, kCtrl)}, "ACBED", {2, 4}, 'D'},
        ListState{"RangeAtTheTopStays", {ClickOn(0), ClickOn(2, kShift), Press(VK_UP, kCtrl)}, "ABCDE", {0, 1, 2}, 'C'},
        ListState{"LastDownStays", {ClickOn(4), Press(VK_DOWN, kCtrl)}, "ABCDE", {4}, 'E'},
        ListState{"UpTwice", {ClickOn(3), Press(VK_UP, kCtrl), Press(VK_UP, kCtrl)}, "ADBCE", {1}, 'D'},
        ListState{"RangeDeleted", {ClickOn(1), ClickOn(3, kShift), Press(VK_DELETE)}, "AE", {}, 0},
        ListState{
            "CtrlTogglesOneOff", {ClickOn(0), ClickOn(2, kCtrl), ClickOn(0, kCtrl), Press(VK_DELETE)}, "ABDE", {}, 0},
        ListState{"PlainClickSelectsAlone", {ClickOn(0), ClickOn(2, kShift), ClickOn(4)}, "ABCDE", {4}, 'E'},
        // Without Ctrl the keys move the selection, not the entries.
        ListState{"UpSelectsTheEntryBefore", {ClickOn(2), Press(VK_UP)}, "ABCDE", {1}, 'B'},
        ListState{"DownSelectsTheNextAlone", {ClickOn(1), ClickOn(3, kShift), Press(VK_DOWN)}, "ABCDE", {4}, 'E'},
        ListState{"ShiftDownWidensFromTheAnchor",
                  {ClickOn(1), Press(VK_DOWN, kShift), Press(VK_DOWN, kShift)},
                  "ABCDE",
                  {1, 2, 3},
                  'D'},
        ListState{"UpAtTheTopStays", {ClickOn(0), Press(VK_UP)}, "ABCDE", {0}, 'A'},
        ListState{"EndThenHome", {ClickOn(2), Press(VK_END), Press(VK_HOME)}, "ABCDE", {0}, 'A'},
        ListState{"ShiftEndSelectsToTheLast", {ClickOn(2), Press(VK_END, kShift)}, "ABCDE", {2, 3, 4}, 'E'},
        ListState{"PageDownStopsAtTheLast", {ClickOn(0), Press(VK_NEXT)}, "ABCDE", {4}, 'E'},
        ListState{"PageUpStopsAtTheFirst", {ClickOn(3), Press(VK_PRIOR)}, "ABCDE", {0}, 'A'}));

// The id of the item of that text in the open popup menu.
UINT MenuItemOf(User& user, const std::string& text, const std::string& submenu = {}) {
    // The menu has to be open already. An empty submenu name looks through the menu itself,
    // otherwise through the submenu of that title. A missing item is recorded as a failure, but
    // the function returns 0 and the script goes on.
    for (const platform::win::MenuItem& item : user.PopupMenu(submenu))
        if (item.text == text) return item.id;
    ADD_FAILURE() << "the menu has no item " << text;
    return 0;
}

struct MenuCase {
    const char* name;
    std::vector<Gesture> gestures;  // before the menu is opened
    // Titles of menu items, chosen one after another, the menu being opened anew for each.
    std::vector<const char*> commands;
    const char* order;
    std::vector<int> selected;
    friend void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }
};

class ListMenu : public Editor, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ListMenu, LeavesTheListAsTheTableSays) {
    const MenuCase& c = GetParam();
    const std::vector<std::string> paths = Bitmaps(5);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        // The rows of this table may hold clicks only, because kind is not looked at: the number
        // of a Key gesture would be taken for an entry's index.
        for (const Gesture& gesture : c.gestures)
            user.SelectEntry(IDC_FILE_LIST, gesture.entryOrKey, gesture.modifiers);
        for (const char* command : c.commands) {
            // The click falls on the list's middle, which five entries do not reach. On an entry
            // it could change the selection that the row has just set up; SortBack, which expects
            // none, would show it.
            user.RightClickOn(IDC_FILE_LIST);
            user.ChooseFromPopupMenu(MenuItemOf(user, command));
        }
        EXPECT_EQ(Order(user), c.order);
        EXPECT_EQ(SelectedIndices(user), c.selected);
        user.Click(IDCANCEL);
    });
}

// Reverse with several entries selected lets them trade places among themselves: A, B and D at 0,
// 1 and 3 become D, B and A, while C and E stay, giving D B C A E. With one entry selected or none
// it turns the whole list. Duplicate puts the copies behind the last selected entry and selects
// them.
INSTANTIATE_TEST_SUITE_P(
    Table, ListMenu,
    ::testing::Values(
        MenuCase{"ReverseAll", {ClickOn(2)}, {"Reverse"}, "EDCBA", {2}},
        MenuCase{
            "ReverseTheSelected", {ClickOn(0), ClickOn(1, kCtrl), ClickOn(3, kCtrl)}, {"Reverse"}, "DBCAE", {0, 1, 3}},
        MenuCase{"SortBack", {}, {"Reverse", "Sort by name"}, "ABCDE", {}},
        MenuCase{"SortTheSelected", {ClickOn(0), ClickOn(4, kCtrl)}, {"Reverse", "Sort by name"}, "ABCDE", {0, 4}},
        MenuCase{"Duplicate", {ClickOn(1), ClickOn(3, kCtrl)}, {"Duplicate"}, "ABCDBDE", {4, 5}},
        MenuCase{"MoveDown", {ClickOn(0)}, {"Move down"}, "BACDE", {1}},
        MenuCase{"MoveUpTwice", {ClickOn(4)}, {"Move up", "Move up"}, "ABECD", {2}},
        MenuCase{"Remove", {ClickOn(1), ClickOn(3, kShift)}, {"Remove"}, "AE", {}}));

TEST_F(Editor, TheListsMenuOpensFromTheMenuKeyOffersTheStripAndTheFramesChoices) {
    const std::vector<std::string> paths = Bitmaps(2);
    const std::string strip = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(strip, paths).Succeeded());
    Run([&](User& user) {
        Add(user, paths[0]);
        user.Click(IDC_FILE_LIST);
        user.Press(VK_APPS);
        ASSERT_TRUE(user.PopupMenuOpen());
        std::vector<std::string> titles;
        // Separators are left out and a greyed item is marked (off), so one comparison covers the
        // titles, their order and what can be chosen.
        for (const platform::win::MenuItem& item : user.PopupMenu())
            if (!(item.flags & MF_SEPARATOR)) titles.push_back(item.text + ((item.flags & MF_GRAYED) ? " (off)" : ""));
        // Nothing is selected: what works on the selection is off.
        EXPECT_EQ(titles, (std::vector<std::string>{"Undo Add 1 entry", "Redo (off)", "Move up (off)",
                                                    "Move down (off)", "Remove (off)", "Reverse", "Sort by name",
                                                    "Duplicate (off)", "Open strip...", "Clear list", "Speed", "Zoom",
                                                    "Background", "Play", "Onion skin", "Pin this frame (off)"}));
        user.ChooseFromPopupMenu(MenuItemOf(user, "Open strip..."));
        const FileRequest request = user.FileDialogChoosing({strip});
        EXPECT_EQ(request.filters.front().second, "*.ks");
        EXPECT_EQ(Entries(user), (std::vector<std::string>{paths[0], strip + ", frame 1", strip + ", frame 2"}));
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, DraggingTheSelectionMovesItBeforeTheEntryItIsLetGoOn) {
    const std::vector<std::string> paths = Bitmaps(5);
    const struct {
        // An index in the list as it stands before the move, with 5 for the place after the last
        // entry. B and D put before 4 stand between C and E: A C B D E, where they have the
        // indices 2 and 3.
        int before;
        const char* order;
        std::vector<int> selected;
        char shown;  // the first moved, or the one clicked last
    } cases[] = {
        {0, "BDACE", {0, 1}, 'B'},  // to the top
        {5, "ACEBD", {3, 4}, 'B'},  // past the last entry
        {3, "ABCDE", {1, 3}, 'D'},  // let go on a selected entry: nothing moves
        {4, "ACBDE", {2, 3}, 'B'}, {2, "ABDCE", {1, 2}, 'B'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        Run([&](User& user) {
            for (const std::string& path : paths) Add(user, path);
            user.SelectEntry(IDC_FILE_LIST, 1);
            user.SelectEntry(IDC_FILE_LIST, 3, kCtrl);
            user.DragSelection(IDC_FILE_LIST, c.before);
            EXPECT_EQ(Order(user), c.order);
            EXPECT_EQ(SelectedIndices(user), c.selected);
            EXPECT_EQ(Shown(user), Opaque(ColourOf(c.shown - 'A')));
            user.Click(IDCANCEL);
        });
    }
}

TEST_F(Editor, RemoveTakesEverySelectedEntryAndMovesThePreviewIndexOnce) {
    const std::vector<std::string> paths = Bitmaps(5);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.SelectEntry(IDC_FILE_LIST, 2, kCtrl);
        user.SelectEntry(IDC_FILE_LIST, 4, kCtrl);
        user.Click(IDC_REMOVE);
        EXPECT_EQ(Entries(user), (std::vector<std::string>{paths[1], paths[3]}));
        // One press moves the index by one, from 0 to 1, although three entries went.
        EXPECT_EQ(g_PreviewIndex, 1);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, FilesDroppedOnTheListGoWhereTheyAreDropped) {
    const std::vector<std::string> paths = Bitmaps(5);
    const std::string frames = dir / "frames";
    std::filesystem::create_directory(frames);
    // Compared character by character, f10 would come before f9. The order expected further down
    // shows that the numbers in the names are compared as numbers.
    std::filesystem::copy_file(paths[3], frames + "/f10.bmp");
    std::filesystem::copy_file(paths[4], frames + "/f9.bmp");
    const std::string strip = dir / "two.ks";
    ASSERT_TRUE(MakeKinestrip(strip, std::vector<std::string>{paths[0], paths[1]}).Succeeded());
    // Turns an entry's index into the height of a drop: row + 3 lies within entry 1, 2 within
    // entry 0, and 40 rows below all the entries.
    const int row = platform::win::kListItemHeight;
    Run([&](User& user) {
        Add(user, paths[0]);
        Add(user, paths[1]);
        Add(user, paths[2]);
        // On entry 1: before it, in the order given.
        user.DropFiles(IDC_FILE_LIST, {paths[4], paths[3]}, POINT{10, row + 3});
        EXPECT_EQ(Entries(user), (std::vector<std::string>{paths[0], paths[4], paths[3], paths[1], paths[2]}));
        // Below the last entry: after it; a folder brings its pictures in natural order.
        user.DropFiles(IDC_FILE_LIST, {frames}, POINT{10, 40 * row});
        // On entry 0: a strip's frames; a file that does not open and what
        // names no file here are named in one box.
        user.DropFiles(IDC_FILE_LIST, {strip, dir / "missing.bmp"}, POINT{10, 2},
                       {"file://other/a.png: a file on another computer, other"});
        // One box covers the whole drop, first what names no file here and then the file that did
        // not open. The strip dropped with them goes in all the same.
        const auto box = user.MessageBox();
        EXPECT_EQ(box.text, "Cannot add these files:\nfile://other/a.png: a file on another computer, other\n" +
                                (dir / "missing.bmp") + ": This is not .bmp file!");
        EXPECT_EQ(Entries(user),
                  (std::vector<std::string>{strip + ", frame 1", strip + ", frame 2", paths[0], paths[4], paths[3],
                                            paths[1], paths[2], frames + "/f9.bmp", frames + "/f10.bmp"}));
        // Dropped beside the list, on the dialog: at the end.
        user.DropFiles(IDC_PICTURE_PATH, {paths[2]}, POINT{2, 2});
        EXPECT_EQ(Entries(user).back(), paths[2]);
        user.SelectEntry(IDC_FILE_LIST, 1);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(1)));
        user.Click(IDCANCEL);
    });
}

// Undo and redo ---------------------------------------------------------------

// What the list box shows: entries, their item data and the selection.
struct ListSeen {
    std::vector<std::string> entries;
    // The picture view and Make find an entry through its item data and not through its text, so
    // two lists with the same titles but other data would not be the same list.
    std::vector<LPARAM> data;
    std::vector<int> selected;
    bool operator==(const ListSeen&) const = default;
    friend void PrintTo(const ListSeen& seen, std::ostream* out) {
        for (std::size_t i = 0; i < seen.entries.size(); ++i) *out << "\n  " << seen.entries[i] << " #" << seen.data[i];
        *out << "\n  selected:";
        for (const int index : seen.selected) *out << " " << index;
    }
};

// One change of the list, after the entries it works on are selected.
struct Change {
    std::vector<int> select;  // clicked, with Ctrl after the first; none: as it stands
    std::function<void(User&)> make;
};

struct HistoryCase {
    const char* name;
    std::vector<Change> changes;
    const char* order;  // the first letters after them all
    friend void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }
};

class History : public Editor, public ::testing::WithParamInterface<HistoryCase> {
protected:
    // Gathers the three parts that undo has to give back, so a history test can compare whole
    // states with one ==.
    static ListSeen Seen(User& user) {
        const HWND list = user.Control(IDC_FILE_LIST);
        ListSeen seen{Entries(user), {}, SelectedIndices(user)};
        user.Run([&] {
            for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i)
                seen.data.push_back(SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0));
        });
        return seen;
    }
};

// Opens the menu and chooses in one go. The right click falls on the list's middle, so on a long
// list it may first select the entry there.
void ChooseFromListMenu(User& user, const std::string& text) {
    user.RightClickOn(IDC_FILE_LIST);
    user.ChooseFromPopupMenu(MenuItemOf(user, text));
}

// Returns the step instead of doing it, because the table is built before there is an editor. The
// step keeps the bare pointer, so text must live as long as the table, as the string literals
// there do.
std::function<void(User&)> FromMenu(const char* text) {
    return [text](User& user) { ChooseFromListMenu(user, text); };
}
std::function<void(User&)> Key(UINT key, platform::win::input::Modifiers modifiers = {}) {
    return [key, modifiers](User& user) { user.Press(key, modifiers); };
}

// Every change undone in turn gives back the list as it was just before it,
// with its item data and selection, and redone the list as it was after it.
TEST_P(History, UndoAndRedoWalkBackAndForthThroughTheStates) {
    const HistoryCase& c = GetParam();
    const std::vector<std::string> paths = Bitmaps(5);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        const HWND list = user.Control(IDC_FILE_LIST);
        // A case may begin with a key before anything in the list was clicked, and in a field
        // Ctrl+Z belongs to the field. So the focus is put on the list first.
        user.Run([&] { SetFocus(list); });
        std::vector<ListSeen> before, after;
        for (const Change& change : c.changes) {
            for (std::size_t i = 0; i < change.select.size(); ++i)
                user.SelectEntry(IDC_FILE_LIST, change.select[i], i == 0 ? platform::win::input::Modifiers{} : kCtrl);
            // Taken after the entries are selected but before the change, so the selection that
            // the change worked on is part of what undo has to bring back.
            before.push_back(Seen(user));
            change.make(user);
            after.push_back(Seen(user));
        }
        EXPECT_EQ(Order(user), c.order);
        // Counts down with an unsigned number: the test is made before the step is lowered, so the
        // body sees size - 1 down to 0. Only the changes of the case are undone; the five
        // additions before them stay.
        for (std::size_t step = before.size(); step-- > 0;) {
            user.Press('Z', kCtrl);
            EXPECT_EQ(Seen(user), before[step]) << "undo of change " << step;
        }
        for (std::size_t step = 0; step < after.size(); ++step) {
            // Redo has two keys that have to do the same. Even steps use Ctrl+Shift+Z and odd ones
            // Ctrl+Y, so a case needs two changes to try both.
            if (step % 2)
                user.Press('Y', kCtrl);
            else
                user.Press('Z', {.shift = true, .ctrl = true});
            EXPECT_EQ(Seen(user), after[step]) << "redo of change " << step;
        }
        user.Click(IDCANCEL);
    });
}

// RemoveThenMove leaves A C E, and A moved down gives C A E. ReverseThenSortSome turns the list to
// E D C B A; E, C and A at 0, 2 and 4 are then sorted among themselves, giving A D C B E.
// DuplicateThenDrag makes A B C B C D E and pulls the selected copies to the top.
INSTANTIATE_TEST_SUITE_P(
    Table, History,
    ::testing::Values(
        HistoryCase{"RemoveThenMove", {{{1, 3}, Key(VK_DELETE)}, {{0}, Key(VK_DOWN, kCtrl)}}, "CAE"},
        HistoryCase{"ReverseThenSortSome", {{{}, FromMenu("Reverse")}, {{0, 2, 4}, FromMenu("Sort by name")}}, "ADCBE"},
        HistoryCase{"DuplicateThenDrag",
                    {{{1, 2}, FromMenu("Duplicate")}, {{}, [](User& user) { user.DragSelection(IDC_FILE_LIST, 0); }}},
                    "BCABCDE"},
        HistoryCase{"MovesUpAndDown",
                    {{{4}, FromMenu("Move up")}, {{}, FromMenu("Move up")}, {{}, Key(VK_DOWN, kCtrl)}},
                    "ABCED"},
        HistoryCase{"Drop",
                    {{{},
                      [](User& user) {
                          // The table cannot know the paths, as each test has a folder of its own,
                          // so the first entry's text supplies one. Dropped on entry 1, the two
                          // copies go before it: A A A B C D E.
                          const HWND list = user.Control(IDC_FILE_LIST);
                          const std::string a =
                              user.Run([&] { return platform::win::FindWindow(list)->listEntries[0]; });
                          user.DropFiles(IDC_FILE_LIST, {a, a}, POINT{10, platform::win::kListItemHeight + 3});
                      }}},
                    "AAABCDE"},
        HistoryCase{"RemoveEverything", {{{0, 1, 2, 3, 4}, Key(VK_DELETE)}}, ""},
        HistoryCase{"ClearList", {{{2}, FromMenu("Clear list")}}, ""}));

TEST_F(Editor, ARightClickSelectsTheEntryUnderItAloneUnlessItIsSelectedAndCtrlASelectsAll) {
    const std::vector<std::string> paths = Bitmaps(20);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        const HWND list = user.Control(IDC_FILE_LIST);
        // RightClickOn clicks the list's middle.
        const int middle = user.Run([&] {
            RECT rect;
            GetWindowRect(list, &rect);
            return int(rect.bottom - rect.top) / 2 / platform::win::kListItemHeight;
        });
        // The entry under the click has to exist and have another one below it, or Move down would
        // change nothing that could be seen.
        ASSERT_LT(middle, 19);
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.SelectEntry(IDC_FILE_LIST, 1, kCtrl);
        // Entries 0 and 1 are selected, but the right click lands on another one, which then is
        // the whole selection. Move down thus moves that entry by one place and leaves the first
        // two where they are.
        ChooseFromListMenu(user, "Move down");
        EXPECT_EQ(Order(user)[std::size_t(middle + 1)], char('A' + middle));
        EXPECT_EQ(SelectedIndices(user), std::vector<int>{middle + 1});
        EXPECT_EQ(Shown(user), Opaque(ColourOf(middle)));
        // On a selected entry: the selection stays for the menu to act on.
        user.SelectEntry(IDC_FILE_LIST, middle);
        user.SelectEntry(IDC_FILE_LIST, 0, kCtrl);
        // The entry in the middle is selected already, so the right click keeps entry 0 selected
        // with it and Remove takes both: 20 less 2 is 18.
        ChooseFromListMenu(user, "Remove");
        EXPECT_EQ(Entries(user).size(), 18u);
        user.Press('A', kCtrl);
        EXPECT_EQ(SelectedIndices(user).size(), 18u);
        ChooseFromListMenu(user, "Clear list");
        EXPECT_TRUE(Entries(user).empty());
        user.Press('Z', kCtrl);
        EXPECT_EQ(Entries(user).size(), 18u);
        // Undoing Clear list gives back the selection too, which Ctrl+A had spread over all 18
        // entries.
        EXPECT_EQ(SelectedIndices(user).size(), 18u);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, TheMenuNamesWhatUndoAndRedoWouldDoAndMakeKeepsTheHistory) {
    const std::vector<std::string> paths = Bitmaps(4);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.SelectEntry(IDC_FILE_LIST, 2, kShift);
        user.Press(VK_DELETE);
        // The strip is made after the removal, so it holds D alone. Make adds no step of its own
        // to the history: the menu below still offers to undo the removal.
        MakeInto(user, out);
        ExpectCreated(user);
        const std::vector<std::uint8_t> made = ReadFileBytes(out);
        user.RightClickOn(IDC_FILE_LIST);
        EXPECT_EQ(user.PopupMenu().at(0).text, "Undo Remove 3 entries");
        EXPECT_EQ(user.PopupMenu().at(1).text, "Redo");
        EXPECT_TRUE(user.PopupMenu().at(1).flags & MF_GRAYED);
        user.ChooseFromPopupMenu(user.PopupMenu().at(0).id);
        EXPECT_EQ(Order(user), "ABCD");
        EXPECT_EQ(ReadFileBytes(out), made);  // undo changes the list, never the file
        user.RightClickOn(IDC_FILE_LIST);
        EXPECT_EQ(user.PopupMenu().at(0).text, "Undo Add 1 entry");
        EXPECT_EQ(user.PopupMenu().at(1).text, "Redo Remove 3 entries");
        // No item is chosen: the menu goes away without a change, and the script can get back to
        // the dialog.
        user.ChooseFromPopupMenu(0);
        // In a field Ctrl+Z is the field's own.
        user.Type(IDC_PICTURE_PATH, paths[0]);
        const HWND field = user.Control(IDC_PICTURE_PATH);
        user.Run([&] { SetFocus(field); });
        user.Press('Z', kCtrl);
        EXPECT_EQ(Order(user), "ABCD");
        user.Click(IDCANCEL);
    });
}

// Kept between runs ------------------------------------------------------------

TEST_F(Editor, ClosingKeepsTheListOutputAndSelectionAndAGoneFileComesBackMarked) {
    const std::vector<std::string> paths = Bitmaps(3);
    const std::string hero = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(hero, std::vector<std::string>{paths[0]}).Succeeded());
    // The tests that do not call this keep no list from one run to the next. The folders in the
    // path do not exist yet, so the editor has to create them as it closes.
    KeepEditorListIn(dir / "state/velmora/editor-list");
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        Add(user, hero);
        user.SelectEntry(IDC_FILE_LIST, 1);
        user.SelectEntry(IDC_FILE_LIST, 3, kCtrl);
        user.Type(IDC_OUTPUT_PATH, out);
        user.CloseBox();
    });
    std::filesystem::remove(paths[2]);
    Run([&](User& user) {
        EXPECT_EQ(Entries(user),
                  (std::vector<std::string>{paths[0], paths[1], paths[2] + " (missing)", hero + ", frame 1"}));
        EXPECT_EQ(SelectedIndices(user), (std::vector<int>{1, 3}));
        // The entry clicked last is the caret and the one in view. It is the strip's frame, which
        // was made from A, so the colour checked below is that of A.
        EXPECT_EQ(Selection(user), 3);
        EXPECT_EQ(user.Text(IDC_OUTPUT_PATH), out);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0))) << "the entry in view as it closed shows as it opens";
        // The frame of the strip is read from the strip, as before.
        user.SelectEntry(IDC_FILE_LIST, 3);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        // "Clear list" empties what is kept too.
        ChooseFromListMenu(user, "Clear list");
        user.Click(IDCANCEL);
    });
    // A third run, because the clearing was made in the second: an empty list has to be written
    // over the one kept before, not passed over as nothing to keep.
    Run([&](User& user) {
        EXPECT_TRUE(Entries(user).empty());
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, AKeptListThatCannotBeParsedIsSetAsideAndOneThatCannotBeWrittenIsNoHarm) {
    const std::vector<std::string> paths = Bitmaps(1);
    const std::string kept = dir / "editor-list";
    WriteFileBytes(kept, {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 's', 't', '\n'});
    KeepEditorListIn(kept);
    Run([&](User& user) {
        EXPECT_TRUE(Entries(user).empty());
        user.Click(IDCANCEL);
    });
    // The unreadable file is moved to another name rather than lost. The next step uses it as a
    // file that stands where a folder would be needed.
    EXPECT_TRUE(FileExists(kept + ".bad"));
    // Its folder is a file: nothing can be written there, and the editor closes all the same.
    KeepEditorListIn(dir / "editor-list.bad/editor-list");
    Run([&](User& user) {
        Add(user, paths[0]);
        user.Click(IDCANCEL);
    });
    // Empty although the run before closed with an entry in its list, because that run had no
    // place to keep it.
    Run([&](User& user) {
        EXPECT_TRUE(Entries(user).empty());
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, StartingOnAStripPutsTheKeptListInTheHistoryAndShowsTheStripsFirstFrame) {
    const std::vector<std::string> paths = Bitmaps(3);
    const std::string hero = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(hero, std::vector<std::string>{paths[1], paths[2]}).Succeeded());
    KeepEditorListIn(dir / "editor-list");
    // This run leaves one entry in the kept list, which the editor started on the strip then has
    // to take into its history.
    Run([&](User& user) {
        Add(user, paths[0]);
        user.Click(IDCANCEL);
    });
    screen.Script([&](User& user) {
        EXPECT_EQ(Entries(user), (std::vector<std::string>{hero + ", frame 1", hero + ", frame 2"}));
        EXPECT_EQ(SelectedIndices(user), std::vector<int>{0});
        EXPECT_EQ(Shown(user), Opaque(ColourOf(1)));
        EXPECT_EQ(user.Text(IDC_OUTPUT_PATH), hero);
        const HWND list = user.Control(IDC_FILE_LIST);
        user.Run([&] { SetFocus(list); });
        // Two steps of the history lie between the kept list and the strip's frames, so it takes
        // two undos until the entry of the run before is back.
        user.Press('Z', kCtrl);
        user.Press('Z', kCtrl);
        EXPECT_EQ(Entries(user), std::vector<std::string>{paths[0]});
        user.Click(IDCANCEL);
    });
    CKSCreator editor(nullptr);
    editor.OpenStrips({hero});
    editor.DoModal();
}

TEST_F(Editor, OpenStripOnAnEmptyListMakesItTheOutput) {
    const std::vector<std::string> paths = Bitmaps(2);
    const std::string hero = dir / "hero.ks";
    ASSERT_TRUE(MakeKinestrip(hero, paths).Succeeded());
    Run([&](User& user) {
        ChooseFromListMenu(user, "Open strip...");
        user.FileDialogChoosing({hero});
        EXPECT_EQ(user.Text(IDC_OUTPUT_PATH), hero);
        EXPECT_EQ(SelectedIndices(user), std::vector<int>{0});
        // Onto a list that holds entries, the output stays.
        user.Type(IDC_OUTPUT_PATH, out);
        ChooseFromListMenu(user, "Open strip...");
        user.FileDialogChoosing({hero});
        // The same strip may be opened again: its two frames join the two already there.
        EXPECT_EQ(Entries(user).size(), 4u);
        EXPECT_EQ(user.Text(IDC_OUTPUT_PATH), out);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, ThePreviewsChoicesAndTheChoosersFoldersAreKeptInTheSettings) {
    const std::vector<std::string> paths = Bitmaps(1);
    const std::string settings = dir / "config/velmora/settings.ini";
    ui::KeepProgramSettingsIn(settings);
    Run([&](User& user) {
        user.Click(IDC_SELECT_PICTURE);
        EXPECT_EQ(user.FileDialogChoosing({paths[0]}).initialFolder, "");
        // A new Settings object reads the file, so this sees what has been written and not what
        // the program still holds in memory. The chooser's folder is there at once, while the
        // preview's choices wait until the editor closes.
        EXPECT_EQ(ui::Settings(settings).Text("editor.folder.picture", ""), dir.Path().string())
            << "in the file as the chooser closes";
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(MenuItemOf(user, "4\u00d7", "Zoom"));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(MenuItemOf(user, "Checkerboard", "Background"));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(MenuItemOf(user, "24 frames a second", "Speed"));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(MenuItemOf(user, "Ping-pong", "Play"));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(MenuItemOf(user, "2 frames", "Onion skin"));
        user.RightClickOn(IDC_PICTURE_FRAME);
        user.ChooseFromPopupMenu(MenuItemOf(user, "Tinted", "Onion skin"));
        EXPECT_EQ(ui::Settings(settings).Text("preview.zoom", ""), "") << "not yet: the editor is open";
        user.Click(IDCANCEL);
    });
    EXPECT_EQ(ui::Settings(settings).Text("preview.zoom", ""), "4") << "in the file as the editor closes";
    // A new run: the settings are read from the file again.
    g_PreviewChoices = {};
    ui::KeepProgramSettingsIn(settings);
    Run([&](User& user) {
        // The global was put back to its defaults after the first run, so the values seen here can
        // have come from the file only.
        EXPECT_EQ(g_PreviewChoices.zoom, PreviewZoom::Four);
        EXPECT_EQ(g_PreviewChoices.background, PreviewBackground::Checkerboard);
        EXPECT_EQ(g_PreviewChoices.framesPerSecond, 24);
        EXPECT_EQ(g_PreviewChoices.loop, PreviewLoop::PingPong);
        EXPECT_EQ(g_PreviewChoices.onionFrames, 2);
        EXPECT_TRUE(g_PreviewChoices.onionTinted);
        EXPECT_FALSE(g_PreviewChoices.onionWhilePlaying);
        user.Click(IDC_SELECT_PICTURE);
        EXPECT_EQ(user.FileDialog(std::nullopt).initialFolder, dir.Path().string());
        user.Click(IDCANCEL);
    });
    // A file that is not one of settings: set aside, and the defaults hold.
    WriteFileBytes(settings, {'?', '?', '\n'});
    g_PreviewChoices = {};
    ui::KeepProgramSettingsIn(settings);
    Run([&](User& user) {
        EXPECT_EQ(g_PreviewChoices.zoom, PreviewZoom::One);
        user.Click(IDCANCEL);
    });
    EXPECT_TRUE(FileExists(settings + ".bad"));
}

// The strips a desktop's "Open with" hands over: every file that is no
// usable strip named in one box, whatever their number; a strip of more
// frames than a person would list asked about first.
TEST_F(Editor, StripsGivenAtTheStartAreReadAndTheirRefusalsShownInOneBox) {
    const std::string hero = dir / "hero.ks", notes = dir / "notes.txt", missing = dir / "missing.ks";
    const std::string many = dir / "many.ks", walk = dir / "walk.ks";
    WriteStrip(hero, 2, 4, 4, ColourOf);
    WriteStrip(walk, 1, 4, 4, ColourOf);
    // One frame more than the number that is accepted without a question. Frames of 1 × 1 keep the
    // file small in spite of their count.
    WriteStrip(many, int(CKSCreator::kFramesAskedAbout) + 1, 1, 1, ColourOf);
    WriteFileBytes(notes, {'n', 'o', 't', 'e', 's'});
    const std::string manyWords = "These strips hold more than 10000 frames each:\n" + many +
                                  ": 10001 frames\n\nAdd all their frames to the list?";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "added" : "left out");
        Run(
            [&](User& user) {
                // The two files that are no strips come first and fourth among the five, yet one
                // box names both, and it comes before the question about the long strip.
                EXPECT_EQ(user.MessageBox().text,
                          "Cannot add these files:\n" + notes + " is not a kinestrip file\n" + missing + " is missing");
                const auto question = user.AnswerMessageBox(answer);
                EXPECT_EQ(question.text, manyWords);
                const std::vector<std::string> entries = Entries(user);
                // Two frames of hero, 10001 of many if they were accepted, and one of walk. The
                // last frame of many therefore stands at 2 + 10000, and the answer No leaves out
                // that strip alone.
                ASSERT_EQ(entries.size(), answer == IDYES ? 2u + 10001u + 1u : 3u);
                EXPECT_EQ(entries[1], hero + ", frame 2");
                if (answer == IDYES) {
                    EXPECT_EQ(entries[2], many + ", frame 1");
                    EXPECT_EQ(entries[2 + 10000], many + ", frame 10001");
                }
                EXPECT_EQ(entries.back(), walk + ", frame 1");
                // notes.txt was given first but is no strip, so the output name comes from the
                // first file that could be used.
                EXPECT_EQ(user.Text(IDC_OUTPUT_PATH), hero);
                EXPECT_FALSE(user.MessageBoxOpen());
                user.Click(IDCANCEL);
            },
            {notes, hero, many, missing, walk});
    }
}

// The arguments are the path, the strip's index counted from 0, the number of strips, the frames
// read so far and whether a cancel was asked for. Index 1 of 3 reads as strip 2 of 3, and a single
// strip has no such note. No frame yet, one frame and several have each their own words, and a
// cancel replaces the count.
TEST(ReadingText, SaysTheStripAndTheFramesReadSoFar) {
    EXPECT_EQ(ReadingText("a/hero.ks", 0, 1, 0, false), "Reading hero.ks\nReading its frames...");
    EXPECT_EQ(ReadingText("a/hero.ks", 1, 3, 1, false), "Reading hero.ks (strip 2 of 3)\n1 frame read...");
    EXPECT_EQ(ReadingText("a/hero.ks", 2, 3, 131072, false), "Reading hero.ks (strip 3 of 3)\n131072 frames read...");
    EXPECT_EQ(ReadingText("a/hero.ks", 0, 1, 5, true), "Reading hero.ks\nCancelling...");
}

// Picture view ----------------------------------------------------------------

struct Placement {
    int width, height;  // of the bitmap; a negative height is stored top-down
    int x, y;           // where its top-left corner lands in the frame
    bool png = false;   // the picture as a PNG file (always top row first)
    friend void PrintTo(const Placement& p, std::ostream* out) {
        *out << p.width << " x " << p.height << (p.png ? " PNG" : "");
    }
};

class Centring : public Editor, public ::testing::WithParamInterface<Placement> {};

// The frame's pixels are the bitmap's at the computed position; the rest
// keeps the dialog's grey.
TEST_P(Centring, DrawsTheBitmapAtHalfTheFrameLessHalfTheBitmap) {
    const Placement& p = GetParam();
    Bitmap24Fixture fixture;
    fixture.width = p.width;
    fixture.height = p.height;
    const int rows = std::abs(p.height);
    // Pixel colour from its position in the picture, top row first.
    fixture.pixel = [&](int x, int row) {
        // Blue holds the column and green the row counted from the top, so each pixel of the
        // picture names its own place. Only a bottom-up file needs the row turned round.
        const int y = p.height < 0 ? row : rows - 1 - row;
        return std::array<std::uint8_t, 3>{std::uint8_t(x), std::uint8_t(y), 77};
    };
    const std::string path = dir / "picture";
    if (p.png) {
        // The same picture in the PNG's order of red, green and blue with the top row first, so
        // both kinds of file are held to the same expected pixels.
        PngRecipe recipe;
        recipe.width = std::uint32_t(p.width);
        recipe.height = std::uint32_t(rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < p.width; ++x)
                recipe.samples.insert(recipe.samples.end(), {77, std::uint16_t(y), std::uint16_t(x)});
        WriteFileBytes(path, BuildPng(recipe));
    } else {
        WriteFileBytes(path, BuildBitmap24(fixture));
    }
    Run([&](User& user) {
        const HWND frame = user.Control(IDC_PICTURE_FRAME);
        const RECT rect = user.Run([&] {
            RECT r;
            GetWindowRect(frame, &r);
            return r;
        });
        // The places in the table hold for a frame of this size, whose halves are 166 and 119.
        // With another frame they would have to be worked out again.
        ASSERT_EQ(rect.right - rect.left, 333);
        ASSERT_EQ(rect.bottom - rect.top, 238);
        Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        const platform::gdi::Surface pixels = user.Pixels(IDC_PICTURE_FRAME);
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x) {
                if (x >= pixels.Width() - 40 && y >= pixels.Height() - 20) continue;  // the counter's corner
                const int px = x - p.x, py = y - p.y;
                // The height may be negative, so the picture's lower edge is taken from rows.
                const bool inside = px >= 0 && py >= 0 && px < p.width && py < rows;
                const Pixel expected = inside ? MakePixel(77, BYTE(py), BYTE(px)) : platform::gdi::kButtonFace;
                ASSERT_EQ(pixels.PixelAt(x, y), expected) << "at " << x << ", " << y;
            }
        user.Click(IDCANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, Centring,
                         ::testing::Values(Placement{100, 51, 116, 94},    // 166 - 50, 119 - 25
                                           Placement{101, 51, 116, 94},    // each half truncated on its own
                                           Placement{100, -51, 116, 144},  // 119 - (-25): placed lower
                                           Placement{1, 1, 166, 119},
                                           Placement{100, 51, 116, 94, true}));  // a PNG as its upright bitmap

// At 1×, a picture larger than the frame shows whole, shrunk to fit inside
// the frame's line and below its caption, its sides in proportion.
TEST_F(Editor, APictureLargerThanTheFrameIsShrunkToFitAtOneTimes) {
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "a strip's frame" : "a bitmap");
        Bitmap24Fixture fixture;
        fixture.width = 400;
        fixture.height = 300;
        fixture.pixel = [](int x, int row) {
            // Halving keeps both values within a byte: columns go up to 199 and rows up to 149.
            // The red of 77 is the same throughout and marks what belongs to the picture in the
            // search below.
            return std::array<std::uint8_t, 3>{std::uint8_t(x / 2), std::uint8_t((299 - row) / 2), 77};
        };
        const std::string bitmap = dir / "large.bmp";
        WriteFileBytes(bitmap, BuildBitmap24(fixture));
        const std::string stripPath = dir / "large.ks";
        if (strip) WriteFileBytes(stripPath, StripRecord(400, 300, [](int x, int y) { return RGB(77, y / 2, x / 2); }));
        Run([&](User& user) {
            Add(user, strip ? stripPath : bitmap);
            user.SelectEntry(IDC_FILE_LIST, 0);
            const platform::gdi::Surface pixels = user.Pixels(IDC_PICTURE_FRAME);
            const RECT area = PictureArea(pixels.Width(), pixels.Height());
            // The bounds start inside out, so the first pixel found sets all four. If none is
            // found, right stays at -1, which the check after the loop reports.
            int left = pixels.Width(), top = pixels.Height(), right = -1, bottom = -1;
            for (int y = 0; y < pixels.Height(); ++y)
                for (int x = 0; x < pixels.Width(); ++x)
                    if (platform::gdi::Red(pixels.PixelAt(x, y)) == 77) {
                        left = std::min(left, x), top = std::min(top, y);
                        right = std::max(right, x), bottom = std::max(bottom, y);
                    }
            ASSERT_GE(right, 0) << "nothing drawn";
            EXPECT_GE(left, area.left);
            EXPECT_GE(top, area.top);
            // The area's right and bottom edges are the first column and row outside it, so the
            // last pixel has to lie one before them.
            EXPECT_LE(right, area.right - 1);
            EXPECT_LE(bottom, area.bottom - 1);
            // Both ends belong to the picture, hence the 1 added to each side. The tolerance
            // allows for sides rounded to whole pixels.
            EXPECT_NEAR(double(right - left + 1) / (bottom - top + 1), 4.0 / 3, 0.02);
            EXPECT_EQ(pixels.PixelAt(left, top), MakePixel(77, 0, 0)) << "its top left corner";
            user.Click(IDCANCEL);
        });
    }
}

// Zoomed past the frame, Shift and the arrows or a drag move the view over
// the picture, no further than its edges, and the frame's caption says where.
TEST_F(Editor, ShiftAndTheArrowsOrADragPanAPictureLargerThanTheFrame) {
    Bitmap24Fixture fixture;
    fixture.width = fixture.height = 64;
    fixture.pixel = [](int x, int row) {
        // Four times the place spreads 0 to 63 over 0 to 252, so a single pixel read from the
        // frame tells which column and row of the picture it shows.
        return std::array<std::uint8_t, 3>{77, std::uint8_t(4 * (63 - row)), std::uint8_t(4 * x)};
    };
    const std::string path = dir / "wide.bmp";
    WriteFileBytes(path, BuildBitmap24(fixture));
    g_PreviewChoices.zoom = PreviewZoom::Eight;  // 512 × 512 in a frame of 329 × 222
    std::vector<std::string> captions;
    std::vector<Pixel> corners;
    Run([&](User& user) {
        Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        // Takes the caption and the pixel in the area's corner at the same moment, so the place
        // that the caption names can be compared with the one drawn there.
        auto look = [&] {
            captions.push_back(user.Text(IDC_PICTURE_FRAME));
            const platform::gdi::Surface pixels = user.Pixels(IDC_PICTURE_FRAME);
            const RECT area = PictureArea(pixels.Width(), pixels.Height());
            corners.push_back(pixels.PixelAt(int(area.left), int(area.top)) & 0xFFFFFFu);
        };
        look();
        user.Press(VK_RIGHT, platform::screen::kShift);
        look();
        // Twenty presses of 32 shown pixels would move the view by 640, more than the whole 512 of
        // the picture, so the edge is reached wherever the view stood.
        for (int i = 0; i < 20; ++i) user.Press(VK_RIGHT, platform::screen::kShift);  // past the edge: held there
        look();
        user.Press(VK_DOWN, platform::screen::kShift);
        look();
        // Dragged 40 pixels to the right, the picture follows the mouse.
        user.DragOn(IDC_PICTURE_FRAME, {150, 100}, {190, 100});
        look();
        EXPECT_EQ(Entries(user).size(), 1u);
        user.Click(IDCANCEL);
    });
    // This fixture has no TearDown to put the choices back, so the test does it before the checks
    // that could end it early.
    g_PreviewChoices = {};
    ASSERT_EQ(captions.size(), 5u);
    // 512 shown pixels centred on the frame's x = 166: the area's corner at
    // (3, 14) shows (3 + 90) / 8 = 11 across and (14 + 137) / 8 = 18 down.
    EXPECT_EQ(captions[0], "Picture : 11, 18");
    EXPECT_EQ(captions[1], "Picture : 15, 18") << "32 shown pixels: 4 of the picture";
    EXPECT_EQ(captions[2], "Picture : 23, 18") << "the view's right edge at the picture's: (3 + 182) / 8";
    EXPECT_EQ(captions[3], "Picture : 23, 22") << "and down, not the list's Shift+Down";
    EXPECT_EQ(corners[0], MakePixel(4 * 11, 4 * 18, 77) & 0xFFFFFFu);
    EXPECT_EQ(corners[1], MakePixel(4 * 15, 4 * 18, 77) & 0xFFFFFFu);
    EXPECT_EQ(corners[3], MakePixel(4 * 23, 4 * 22, 77) & 0xFFFFFFu);
    // The view's left edge goes back from 185 shown pixels to 145, and 145 / 8 is 18. The drag was
    // level, so the row stays at 22.
    EXPECT_EQ(captions[4], "Picture : 18, 22") << "40 shown pixels: 5 of the picture back";
}

// With the onion skin laid over it, the frame's caption still says where
// the view stands over a picture larger than the frame.
TEST_F(Editor, TheCaptionSaysTheViewsCornerWithTheOnionSkinOn) {
    // Only the size counts in this test, so the pixels are left as the fixture has them by
    // default.
    Bitmap24Fixture fixture;
    fixture.width = fixture.height = 64;
    const std::string first = dir / "first.bmp", second = dir / "second.bmp";
    WriteFileBytes(first, BuildBitmap24(fixture));
    WriteFileBytes(second, BuildBitmap24(fixture));
    g_PreviewChoices.zoom = PreviewZoom::Eight;
    g_PreviewChoices.onionFrames = 1;
    std::vector<std::string> captions;
    Run([&](User& user) {
        Add(user, first);
        Add(user, second);
        // The second entry is chosen because it has one before it, which gives the onion skin a
        // frame to lay over the view.
        user.SelectEntry(IDC_FILE_LIST, 1);
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        user.Press(VK_RIGHT, platform::screen::kShift);
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        user.Click(IDCANCEL);
    });
    g_PreviewChoices = {};
    // The same corners as without the onion skin: 93 / 8 is 11, and 32 shown pixels further 125 /
    // 8 is 15.
    EXPECT_EQ(captions, (std::vector<std::string>{"Picture : 11, 18", "Picture : 15, 18"}));
}

// Once no entry is in view, the frame's caption names no corner.
TEST_F(Editor, TheCaptionNamesNoCornerOnceNoEntryIsInView) {
    Bitmap24Fixture fixture;
    fixture.width = fixture.height = 64;
    const std::string path = dir / "wide.bmp";
    WriteFileBytes(path, BuildBitmap24(fixture));
    g_PreviewChoices.zoom = PreviewZoom::Eight;
    std::vector<std::string> captions;
    Run([&](User& user) {
        Add(user, path);
        user.SelectEntry(IDC_FILE_LIST, 0);
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        user.Click(IDC_REMOVE);
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        user.Press('Z', kCtrl);  // the entry back, in view
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        user.Press('Z', kCtrl);  // not added
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        // The redo brings the entry back as Add had left it, not selected. It is selected by hand
        // so that the caption names a corner again, which Clear list then has to take away.
        user.Press('Y', kCtrl);
        user.SelectEntry(IDC_FILE_LIST, 0);
        ChooseFromListMenu(user, "Clear list");
        captions.push_back(user.Text(IDC_PICTURE_FRAME));
        user.Click(IDCANCEL);
    });
    g_PreviewChoices = {};
    EXPECT_EQ(captions, (std::vector<std::string>{"Picture : 11, 18", "Picture :", "Picture : 11, 18",
                                                  "Picture :", "Picture :"}));
}

TEST_F(Editor, NothingIsDrawnForAnUnloadableEntryOrWithoutASelection) {
    const std::string notes = SolidBitmap("notes.bmp", ColourOf(0));
    Run([&](User& user) {
        Add(user, notes);
        WriteFileBytes(notes, {'n', 'o', 't', 'e', 's'});  // no picture since it was added
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(Shown(user), Opaque(platform::gdi::kButtonFace));
        // A selection change the list reports with nothing selected.
        const HWND dialog = user.Dialog();
        const HWND list = user.Control(IDC_FILE_LIST);
        user.Run([&] {
            // A list box reports the user's changes of the selection, not those made by a message,
            // so the notice to the dialog is sent by hand after it.
            SendMessage(list, LB_SETCURSEL, WPARAM(-1), 0);
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_FILE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        });
        EXPECT_EQ(Shown(user), Opaque(platform::gdi::kButtonFace));
        EXPECT_FALSE(user.MessageBoxOpen());
        user.Click(IDCANCEL);
    });
}

// Preview ---------------------------------------------------------------------

TEST_F(Editor, TheFirstStepShowsEntryOneAndTheStepsGoRound) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        EXPECT_EQ(user.Text(IDC_PREVIEW), "&Preview");
        user.Click(IDC_PREVIEW);
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Stop Preview");
        EXPECT_TRUE(g_PreviewRunning);
        EXPECT_FALSE(FrameDrawn(user));  // nothing until the first tick
        // The index stands at 0 and a step moves it on before it shows an entry, so entry 1 comes
        // first. After 2 the next would be 3, which the count of three takes back to 0.
        for (int expected : {1, 2, 0, 1}) {
            Step(user);
            EXPECT_EQ(g_PreviewIndex, expected);
            EXPECT_EQ(Selection(user), expected);
            EXPECT_EQ(Shown(user), Opaque(ColourOf(expected)));
        }
        user.Click(IDC_PREVIEW);
        // After a stop the button reads Preview without the ampersand that its label has when the
        // editor opens, so the two states need different texts here.
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Preview");
        EXPECT_FALSE(g_PreviewRunning);
        // Time for ten steps at the usual speed: had the timer outlived the stop, the index would
        // have moved.
        user.Advance(1000);
        EXPECT_EQ(g_PreviewIndex, 1);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, ASelectionByHandShowsAtOnceAndLeavesTheAnimationsPlace) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.Click(IDC_PREVIEW);
        Step(user);
        ASSERT_EQ(g_PreviewIndex, 1);
        user.SelectEntry(IDC_FILE_LIST, 0);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        // The selection changes what is shown but not the index, so the next step goes from 1 to
        // 2. If the click had moved the index to 0, the step would show entry 1 again.
        EXPECT_EQ(g_PreviewIndex, 1);
        Step(user);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(2)));
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, RemoveWhileRunningPassesOverEntries) {
    const std::vector<std::string> paths = Bitmaps(5);  // A to E
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.Click(IDC_PREVIEW);
        // Five steps go through 1, 2, 3, 4 and back to 0, so the animation itself has selected A
        // when Remove is pressed.
        for (int i = 0; i < 5; ++i) Step(user);
        ASSERT_EQ(g_PreviewIndex, 0);
        ASSERT_EQ(Selection(user), 0);  // A, selected by the step
        user.Click(IDC_REMOVE);
        EXPECT_EQ(Entries(user), (std::vector<std::string>{paths[1], paths[2], paths[3], paths[4]}));
        EXPECT_EQ(g_PreviewIndex, 1);
        Step(user);
        // Remove moved the index to 1 and the step moves it to 2. In the list B C D E that is D,
        // so B and C are passed over.
        EXPECT_EQ(Selection(user), 2);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(3)));  // D
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, TheCountIsReadAgainAtEveryStep) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        Add(user, paths[0]);
        user.Click(IDC_PREVIEW);
        Step(user);
        EXPECT_EQ(g_PreviewIndex, 0);  // a single entry is shown at every step
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        // Each addition comes just before the step that would have gone back to 0: with two
        // entries 0 + 1 is a valid index, and with three 1 + 1 is.
        Add(user, paths[1]);
        Step(user);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(1)));
        Add(user, paths[2]);
        Step(user);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(2)));
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, APreviewOverAnEmptyListReadsAndDrawsNothing) {
    const std::vector<std::string> paths = Bitmaps(1);
    Run([&](User& user) {
        user.Click(IDC_PREVIEW);
        user.Advance(500);
        EXPECT_EQ(g_PreviewIndex, 0);
        EXPECT_FALSE(FrameDrawn(user));
        // Remove can empty the list while the animation runs.
        Add(user, paths[0]);
        user.SelectEntry(IDC_FILE_LIST, 0);
        user.Click(IDC_REMOVE);
        user.Advance(500);
        // Remove had moved the index to 1, so the steps over the empty list do not just leave it
        // alone: they put it back to 0.
        EXPECT_EQ(g_PreviewIndex, 0);
        EXPECT_EQ(Selection(user), LB_ERR);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, AnEntryThatCannotBeLoadedIsPassedOverSilently) {
    const std::vector<std::string> paths = Bitmaps(3);
    std::filesystem::remove(paths[1]);
    Run([&](User& user) {
        for (const std::string& path : {paths[0], paths[2]}) Add(user, path);
        const std::string late = SolidBitmap("late.bmp", ColourOf(1));
        Add(user, late);
        WriteFileBytes(late, {'x'});  // index 2: readable, no longer a bitmap
        user.Click(IDC_PREVIEW);
        // The list is A, C, late, and the first step shows index 1, which is C. The spoilt entry
        // comes with the second step.
        Step(user);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(2)));
        Step(user);
        EXPECT_EQ(Selection(user), 2);
        // Nothing to show: the frame holds only the step's counter.
        EXPECT_EQ(Shown(user), Opaque(platform::gdi::kButtonFace));
        const HWND frame = user.Control(IDC_PICTURE_FRAME);
        const RECT drawn = user.Run([&] { return platform::win::FindWindow(frame)->drawnArea; });
        EXPECT_GT(drawn.left, kFrameCentreX);
        EXPECT_GT(drawn.top, kFrameCentreY);
        EXPECT_FALSE(user.MessageBoxOpen());
        // The entry that could not be loaded takes up one step like any other, and the animation
        // goes on from there to the first entry.
        Step(user);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        user.Click(IDCANCEL);
    });
}

// Ending the editor -----------------------------------------------------------

enum class Ending { CloseButton, Escape, CloseBox };
void PrintTo(Ending ending, std::ostream* out) {
    *out << (ending == Ending::CloseButton ? "close button" : ending == Ending::Escape ? "Escape" : "close box");
}

class Closing : public Editor, public ::testing::WithParamInterface<Ending> {};

TEST_P(Closing, StopsARunningPreviewSoTheNextEditorStartsWithOnePress) {
    const std::vector<std::string> paths = Bitmaps(3);
    Run([&](User& user) {
        for (const std::string& path : paths) Add(user, path);
        user.Click(IDC_PREVIEW);
        Step(user);
        Step(user);
        switch (GetParam()) {
            case Ending::CloseButton: user.Click(IDCANCEL); break;
            case Ending::Escape: user.Press(VK_ESCAPE); break;
            case Ending::CloseBox: user.CloseBox(); break;
        }
    });
    EXPECT_FALSE(g_PreviewRunning);
    EXPECT_FALSE(platform::win::NextTimerDue().has_value()) << "a timer outlived the editor";
    // Closing stops the preview but does not reset the index: after two steps it is still 2 when
    // the next editor opens.
    EXPECT_EQ(g_PreviewIndex, 2);

    // The index carries over and wraps at the new list's count.
    const std::vector<std::string> two = {paths[0], paths[1]};
    Run([&](User& user) {
        for (const std::string& path : two) Add(user, path);
        EXPECT_EQ(user.Text(IDC_PREVIEW), "&Preview");
        user.Click(IDC_PREVIEW);
        // One press is enough to start. Had the running flag outlived the first editor, this press
        // would have been taken for a stop.
        EXPECT_EQ(user.Text(IDC_PREVIEW), "Stop Preview");
        Step(user);
        // 2 + 1 lies past the end of a list of two, so the first step shows entry 0.
        EXPECT_EQ(g_PreviewIndex, 0);
        EXPECT_EQ(Shown(user), Opaque(ColourOf(0)));
        user.Click(IDCANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::Values(Ending::CloseButton, Ending::Escape, Ending::CloseBox));

TEST_F(Editor, EnterInAnEditOrTheListKeepsTheEditorAndItsList) {
    const std::vector<std::string> paths = Bitmaps(1);
    Run([&](User& user) {
        const HWND editor = user.Dialog();
        Add(user, paths[0]);
        // In a plain dialog Enter presses the default button wherever the focus is, which could
        // end the editor. So the two fields and the list are tried one by one, the focus being
        // checked before each press.
        for (int control : {IDC_PICTURE_PATH, IDC_OUTPUT_PATH, IDC_FILE_LIST}) {
            user.Click(control);
            ASSERT_EQ(user.FocusId(), control);
            user.Press(VK_RETURN);
            EXPECT_EQ(user.Dialog(), editor) << "Enter in control " << control << " ended the editor";
        }
        // Enter in the picture field added its path once more and emptied it.
        EXPECT_EQ(Entries(user), (std::vector<std::string>{paths[0], paths[0]}));
        EXPECT_EQ(user.Text(IDC_PICTURE_PATH), "");
        // Enter on a push button presses it.
        user.Click(IDC_ABOUT);
        EXPECT_EQ(user.Caption(), "About Kinestrip editor");
        user.Click(IDOK);
        EXPECT_EQ(user.Dialog(), editor);
        user.Press(VK_RETURN);  // the focus is on "A&bout"
        EXPECT_EQ(user.Caption(), "About Kinestrip editor");
        // Escape ends the About box alone; the click after it still has to find the editor and
        // close it.
        user.Press(VK_ESCAPE);
        user.Click(IDCANCEL);
    });
}

// File selection --------------------------------------------------------------

struct FileChoice {
    int button;
    int edit;
    bool save;
    const char* description;
    const char* pattern;
    DWORD flags;
    friend void PrintTo(const FileChoice& s, std::ostream* out) { *out << "button " << s.button; }
};

class Selecting : public Editor, public ::testing::WithParamInterface<FileChoice> {};

TEST_P(Selecting, ShowsItsFilterAndReplacesTheWholeTextOrNothing) {
    const FileChoice& selection = GetParam();
    Run([&](User& user) {
        // The field is filled first, so a cancelled chooser can be seen to keep the text and a
        // chosen name to replace all of it.
        user.Type(selection.edit, "typed by hand");
        user.Click(selection.button);
        const FileRequest request = user.FileDialog(std::nullopt);  // cancelled
        EXPECT_EQ(user.Text(selection.edit), "typed by hand");
        EXPECT_FALSE(user.MessageBoxOpen());
        ExpectSelectRequest(request, selection.save, {selection.description, selection.pattern}, {"Any Files", "*.*"},
                            selection.flags);

        // Longer than the dialog record's 256 characters, and no picture.
        const std::filesystem::path folder = dir / std::string(200, 'n');
        // With the folder's 200 letters the path passes 256 characters, while the folder's and the
        // file's own names each stay short enough for common file systems.
        const std::string chosen = folder / (std::string(150, 'm') + ".x");
        std::filesystem::create_directory(folder);
        WriteFileBytes(chosen, {'x'});
        user.Click(selection.button);
        user.FileDialog(chosen);
        // The file is no picture, yet its name goes into the field: the chooser does not look at
        // the content, which is judged when Add or Make uses the name.
        EXPECT_EQ(user.Text(selection.edit), chosen);
        user.Click(IDCANCEL);
    });
}

// A desktop chooser lets one type any name; the dialog's flags decide what
// it may give back: a picture must exist, an output's folder must.
TEST_P(Selecting, ANameTheFlagsForbidIsRefusedAndOfferedAgain) {
    const FileChoice& selection = GetParam();
    const std::string missingFolder = dir / "no such folder/walk.bmp";
    const std::string missingFile = dir / "no such walk.bmp";
    const std::string existing = dir / "walk.bmp";
    WriteFileBytes(existing, {'B', 'M'});
    Run([&](User& user) {
        user.Type(selection.edit, "typed by hand");
        user.Click(selection.button);
        // A refused name leads to a warning and then to the same chooser again, so each answer in
        // this script is followed by the box or the dialog that it causes. The order of these
        // calls has to match.
        user.FileDialog(missingFolder);
        const auto warning = user.MessageBox();
        EXPECT_EQ(warning.text, missingFolder + "\nPath does not exist.\nCheck the path and try again.");
        EXPECT_EQ(warning.type, UINT(MB_OK | MB_ICONWARNING));
        EXPECT_EQ(warning.caption, selection.save ? "Save As" : "Open");
        // The same dialog again, with the refused name to correct.
        FileRequest again = user.FileDialog(missingFile);
        EXPECT_EQ(again.initialName, missingFolder);
        EXPECT_EQ(again.save, selection.save);
        if (selection.save) {
            EXPECT_FALSE(user.MessageBoxOpen()) << "a new output is what a save dialog is for";
            EXPECT_EQ(user.Text(selection.edit), missingFile);
        } else {
            EXPECT_EQ(user.MessageBox().text, missingFile + "\nFile not found.\nCheck the file name and try again.");
            again = user.FileDialog(std::nullopt);
            EXPECT_EQ(again.initialName, missingFile);
            EXPECT_EQ(user.Text(selection.edit), "typed by hand") << "cancelled after a refusal: nothing changes";
            user.Click(selection.button);
            // One missing name among several refuses the whole choice. The chooser comes back, and
            // this time a single file that exists is given, which fills the field.
            user.FileDialogChoosing({existing, missingFile});
            EXPECT_EQ(user.MessageBox().text, missingFile + "\nFile not found.\nCheck the file name and try again.");
            user.FileDialog(existing);
            EXPECT_EQ(user.Text(selection.edit), existing);
        }
        user.Click(IDCANCEL);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Selecting,
    ::testing::Values(FileChoice{IDC_SELECT_OUTPUT, IDC_OUTPUT_PATH, true, "Kinestrip Files *.ks", "*.ks", 0x1804},
                      // Several pictures may be chosen at once.
                      FileChoice{IDC_SELECT_PICTURE, IDC_PICTURE_PATH, false, "Bitmap and PNG Files", "*.bmp;*.png",
                                 0x1804 | OFN_ALLOWMULTISELECT | OFN_EXPLORER}));

TEST_F(Editor, SeveralChosenPicturesGoToTheListInNaturalOrder) {
    for (const char* name : {"walk2.bmp", "walk1.bmp"}) SolidBitmap(name, ColourOf(0));
    PngRecipe png;
    png.samples.assign(3 * 2 * 3, 50);
    WriteFileBytes(dir / "walk10.png", BuildPng(png));
    WriteFileBytes(dir / "notes.bmp", {'B', 'M'});
    Run([&](User& user) {
        user.Type(IDC_PICTURE_PATH, "kept");
        user.Click(IDC_SELECT_PICTURE);
        user.FileDialogChoosing({dir / "walk10.png", dir / "notes.bmp", dir / "walk2.bmp", dir / "walk1.bmp"});
        // One that cannot be read is named and left out.
        EXPECT_TRUE(user.MessageBox().text.starts_with(dir / "notes.bmp cannot be added: "));
        // The files were chosen as 10, 2, 1 and go in as 1, 2, 10. Plain comparison of characters
        // would have put walk10 before walk2.
        EXPECT_EQ(Entries(user), (std::vector<std::string>{dir / "walk1.bmp", dir / "walk2.bmp", dir / "walk10.png"}));
        EXPECT_EQ(user.Text(IDC_PICTURE_PATH), "kept");
        // One chosen fills the field, as before.
        user.Click(IDC_SELECT_PICTURE);
        user.FileDialogChoosing({dir / "walk2.bmp"});
        EXPECT_EQ(user.Text(IDC_PICTURE_PATH), dir / "walk2.bmp");
        // A single choice only fills the field; the list keeps its three entries until Add is
        // pressed.
        EXPECT_EQ(Entries(user).size(), 3u);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, AFolderAddsTheBitmapsAndPngFilesDirectlyInItInNaturalOrder) {
    const std::string frames = dir / "frames";
    std::filesystem::create_directories(frames + "/deeper");
    const std::vector<std::string> pictures = Bitmaps(2);
    std::filesystem::copy_file(pictures[0], frames + "/run10.bmp");
    std::filesystem::copy_file(pictures[1], frames + "/run9.BMP");
    PngRecipe png;
    png.samples.assign(3 * 2 * 3, 50);
    WriteFileBytes(frames + "/run11.png", BuildPng(png));
    std::filesystem::copy_file(pictures[1], frames + "/notes.txt");  // a bitmap by its content: taken
    WriteFileBytes(frames + "/readme.bmp", {'h', 'i'});              // not one, whatever its name
    WriteFileBytes(frames + "/broken.bmp", {'B', 'M', '?'});         // a bitmap's start, and nothing more
    std::filesystem::copy_file(pictures[0], frames + "/deeper/run1.bmp");
    const std::string empty = dir / "empty";
    std::filesystem::create_directory(empty);
    Run([&](User& user) {
        user.Type(IDC_PICTURE_PATH, frames);
        user.Click(IDC_ADD);
        // The one that cannot be read is named; the others go in.
        const std::string refusal = user.MessageBox().text;
        EXPECT_TRUE(refusal.starts_with(frames + "/broken.bmp cannot be added: ")) << refusal;
        // A refusal of one line names one file: broken.bmp, which starts like a bitmap and then
        // ends. readme.bmp has nothing of a picture in it and is passed over without a word.
        EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
        // Numbers are compared by value, so run9 comes before run10, and the capitals in .BMP make
        // no difference. notes.txt is in because its content is a bitmap, and run1.bmp is not,
        // because the folder below is not entered.
        EXPECT_EQ(Entries(user), (std::vector<std::string>{frames + "/notes.txt", frames + "/run9.BMP",
                                                           frames + "/run10.bmp", frames + "/run11.png"}));
        user.Type(IDC_PICTURE_PATH, empty);
        user.Click(IDC_ADD);
        const platform::screen::MessageBoxSeen box = user.MessageBox();
        EXPECT_EQ(box.text, empty + " holds no bitmap or PNG file");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        EXPECT_EQ(Entries(user).size(), 4u);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, EnterInThePictureFieldAddsAndClearsItOrKeepsItWhenRefused) {
    const std::vector<std::string> paths = Bitmaps(2);
    Run([&](User& user) {
        const HWND editor = user.Dialog();
        for (const std::string& path : paths) {
            user.Type(IDC_PICTURE_PATH, path);
            // Enter adds the path like the Add button but also empties the field, so the next path
            // can be typed at once. The button leaves the text where it is.
            user.Press(VK_RETURN);
            EXPECT_EQ(user.Text(IDC_PICTURE_PATH), "");
        }
        EXPECT_EQ(Entries(user), paths);
        user.Type(IDC_PICTURE_PATH, dir / "missing.bmp");
        user.Press(VK_RETURN);
        EXPECT_EQ(user.MessageBox().text, "This is not .bmp file!");
        // A refused path stays in the field, where it can be corrected; only a path that went into
        // the list is cleared.
        EXPECT_EQ(user.Text(IDC_PICTURE_PATH), dir / "missing.bmp");
        user.Type(IDC_PICTURE_PATH, "");
        user.Press(VK_RETURN);
        EXPECT_EQ(user.MessageBox().text, "Cannot find filename");
        EXPECT_EQ(user.Dialog(), editor);
        EXPECT_EQ(Entries(user), paths);
        user.Click(IDCANCEL);
    });
}

TEST_F(Editor, AChosenPictureAndOutputAreWhatAddAndMakeUse) {
    const std::vector<std::string> paths = Bitmaps(1);
    const std::string output = dir / "new name.ks";  // need not exist yet
    Run([&](User& user) {
        // The two choosers only fill their fields. Add and Make then read the fields as if the
        // names had been typed, so the whole way from chooser to strip is covered here.
        user.Click(IDC_SELECT_PICTURE);
        user.FileDialog(paths[0]);
        user.Click(IDC_ADD);
        user.Click(IDC_SELECT_OUTPUT);
        user.FileDialog(output);
        user.Click(IDC_MAKE);
        ExpectCreated(user);
        user.Click(IDCANCEL);
    });
    EXPECT_EQ(FramesOf(output).size(), 1u);
}

}  // namespace
