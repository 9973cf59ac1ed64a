// Hostile files at the file prompt, on the real terminal: names with
// blanks, control characters and bytes beyond ASCII, a directory of ten
// thousand files, and a file made unreadable or removed between the
// chooser's listing and the open. The chooser lists what it can show and
// leaves the rest out, its screen keeps its frames and colours whatever
// the names hold, the file commands reach each file by its name, and a
// file gone or closed to the user is told of while the program goes on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/hostile_fixture.h"

namespace {
constexpr uint8_t kChosen = 0x3F;  // the highlighted name: white on cyan

// The pool's frames once a file command is done: the status screen's count.
StageStep Received(long frames) {
    char text[32];
    std::snprintf(text, sizeof text, "Received %9ld", frames);
    return {{}, 7, text};
}

// A name on the disk, what the chooser shows of it (its glyphs up to the
// first dot, at most eight), and the bytes that name it at the prompt.
struct NameCase {
    const char* name;
    std::string disk;
    bool listed;
    std::string shown;
    std::string typed;  // empty: the keys cannot name it (Esc, Enter, Backspace)
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class NameTest : public HostileTest, public ::testing::WithParamInterface<NameCase> {
protected:
    // The case's file alone among the buffer-pool files.
    void SetUp() override {
        HostileTest::SetUp();
        if (IsSkipped()) return;
        std::filesystem::remove(directory + "/keep.log");
        std::filesystem::remove(directory + "/damaged.log");
    }
};

TEST_P(NameTest, TheChooserShowsWhatItCanAndTheCommandsReachTheFileByItsName) {
    const NameCase& c = GetParam();
    WriteFile(c.disk, PoolFileBytes(7));
    ASSERT_TRUE(StartAt(StageNamed("Menus")));
    tmux.SendKeys({"f", "g"});
    ASSERT_TRUE(Reach({{}, 19, "Name to get"}));
    PaneScreen screen = tmux.Capture();
    EXPECT_TRUE(FramesWhole(screen));
    if (c.listed) {
        EXPECT_EQ(screen.Row(5, 4, 3 + static_cast<int>(CellCount(c.shown))), c.shown) << screen.Dump();
        EXPECT_TRUE(RowHasAttribute(screen, 5, 4, 3 + static_cast<int>(CellCount(c.shown)), kChosen));
        EXPECT_NE(screen.Row(18).find("Frames[    7]"), std::string::npos) << screen.Dump();
        tmux.SendKeys({"Enter"});
        ASSERT_TRUE(Reach(Received(7))) << "Get loads the highlighted file";
    } else {
        EXPECT_EQ(screen.Row(5, 2, 79), std::string(78, ' ')) << screen.Dump();
        tmux.SendKeys({"F3"});
    }
    if (!c.typed.empty()) {
        // Put (the Files menu still open) under the typed name writes the
        // file of that name again.
        std::filesystem::remove(directory + "/" + c.disk);
        tmux.SendKeys({"p"});
        ASSERT_TRUE(Reach({{}, 19, "Name to put"}));
        SendBytes(c.typed);
        tmux.SendKeys({"Enter"});
        EXPECT_TRUE(PollUntil([&] { return PoolFileRecords(Slurp(directory + "/" + c.disk)) == 7; }))
            << "no whole " << c.disk << "\n" << tmux.Capture().Dump();
    }
    QuitByKeys();
}

const NameCase kNames[] = {
    {"Blank", "with blank.log", true, "with bla", "with blank"},
    {"LeadingBlank", " lead.log", true, " lead", " lead"},
    {"ControlCharacters", "\x01\x02\x07" "ctl.log", true, "☺☻•ctl", "\x01\x02\x07" "ctl"},
    {"Tab", "tab\there.log", true, "tab○here", "tab\there"},
    {"EscapeSequence", "\x1b[31mred.log", true, "←[31mred", ""},
    {"LineEnd", "new\nline.log", true, "new◙line", ""},
    {"Delete", "\x7f" "del.log", true, "⌂del", ""},
    {"Accented", "é-acute.log", true, "é-acute", "é-acute"},
    {"BoxDrawing", "╔═╗.log", true, "╔═╗", "╔═╗"},
    {"Eighty", std::string(76, 'n') + ".log", true, "nnnnnnnn", std::string(76, 'n')},
    // Names the chooser leaves out: beyond code page 437, not UTF-8, longer
    // than the prompt takes.
    {"OutsideTheCodePage", "日本.log", false, "", ""},
    {"NotUtf8", "bad\xff\xfe.log", false, "", ""},
    {"EightyOne", std::string(77, 'n') + ".log", false, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(kNames),
                         [](const auto& test) { return std::string(test.param.name); });

// Ten thousand buffer-pool files: the chooser looks at 4096 of them and
// fills its grid with the first 104 it lists; the keys move over the grid
// and Enter gets the highlighted one.
TEST_F(HostileTest, TenThousandFilesFillTheChoosersGridAndTheKeysStillMoveOverIt) {
    const std::string pool = PoolFileBytes(1);
    for (int i = 0; i < 10000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.log", i);
        WriteFile(name, pool);
    }
    ASSERT_TRUE(StartAt(StageNamed("Menus")));
    tmux.SendKeys({"f", "g"});
    ASSERT_TRUE(Reach({{}, 18, "Frames[    1]"}));
    PaneScreen screen = tmux.Capture();
    EXPECT_TRUE(FramesWhole(screen));
    for (int row = 5; row <= 17; ++row)
        for (int entry = 0; entry < 8; ++entry)
            EXPECT_EQ(screen.Row(row, 4 + 9 * entry, 4 + 9 * entry), "f") << "row " << row << "\n" << screen.Dump();
    EXPECT_TRUE(RowHasAttribute(screen, 5, 4, 9, kChosen));

    tmux.SendKeys({"End"});  // the 104th name, the last of row 17
    screen = WaitForScreen([](const PaneScreen& s) { return RowHasAttribute(s, 17, 67, 72, kChosen); },
                           "the last name highlighted");
    std::string last = screen.Row(17, 67, 72);
    tmux.SendKeys({"Up", "Down"});
    WaitForScreen([](const PaneScreen& s) { return RowHasAttribute(s, 17, 67, 72, kChosen); }, "back on the last");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(Reach(Received(1)));
    EXPECT_NE(tmux.Capture().Row(2).find("Working Directory"), std::string::npos);
    QuitByKeys();
    ExpectKeptFiles();
    EXPECT_EQ(last.substr(0, 1), "f");
}

// What happens to the file after the chooser listed it, and how the
// operator then names it.
enum class Vanishing { Unreadable, Removed };
enum class Naming { Typed, Highlighted };

struct VanishCase {
    const char* name;
    std::vector<std::string> command;  // the Files menu's keys
    const char* file;
    Vanishing what;
    Naming how;
};
void PrintTo(const VanishCase& c, std::ostream* out) { *out << c.name; }

class VanishTest : public HostileTest, public ::testing::WithParamInterface<VanishCase> {
protected:
    void Vanish(const VanishCase& c) {
        std::string path = directory + "/" + c.file;
        if (c.what == Vanishing::Removed) std::filesystem::remove(path);
        else chmod(path.c_str(), 0);
    }
};

// As the user nobody, whom the permission bits bind. The open fails and
// says so on row 20; a key brings the prompt back, and the program goes on
// with what it held.
TEST_P(VanishTest, TheOpenFailureIsToldAndThePromptComesBack) {
    const VanishCase& c = GetParam();
    const std::string extension = std::filesystem::path(c.file).extension().string();
    const std::string bytes = extension == ".fil" ? std::string(3120, '\x11') : PoolFileBytes(3);
    WriteFile(c.file, bytes);
    for (const char* other : {"a0", "a1", "a2"}) WriteFile(other + extension, bytes);  // neighbours in the grid
    ASSERT_TRUE(StartAt(StageNamed("Menus"), true));
    tmux.SendKeys(c.command);
    ASSERT_TRUE(Reach({{}, 19, "DOS file Name to"}));
    std::string shortName = std::string(c.file).substr(0, std::string(c.file).find('.'));
    if (c.how == Naming::Highlighted) {
        // The file's place in the grid, which the first look listed.
        PaneScreen screen = tmux.Capture();
        int index = -1;
        const int length = static_cast<int>(shortName.size());
        for (int entry = 0; entry < 24 && index < 0; ++entry) {
            int column = 4 + 9 * (entry % 8);
            if (screen.Row(5 + entry / 8, column, column + length - 1) == shortName) index = entry;
        }
        ASSERT_GE(index, 0) << screen.Dump();
        // A file removed is no longer found when the grid is drawn again:
        // it goes once highlighted. An unreadable one stays listed (only a
        // look from the first name opens every file again), and
        // highlighted it says it cannot be opened.
        if (c.what == Vanishing::Removed) {
            for (int i = 0; i < index; ++i) tmux.SendKeys({"Right"});
            ASSERT_TRUE(Reach({{}, 18, "Ver["}));
            Vanish(c);
        } else {
            Vanish(c);
            for (int i = 0; i < index; ++i) tmux.SendKeys({"Right"});
            if (index > 0) {
                EXPECT_TRUE(Reach({{}, 17, std::string(" UNABLE to OPEN file [") + c.file + "]"}));
            }
        }
        tmux.SendKeys({"Enter"});
    } else {
        Vanish(c);
        tmux.SendText(c.file);
        tmux.SendKeys({"Enter"});
    }
    ASSERT_TRUE(Reach({{}, 20, std::string("Unable to open file [") + c.file + "] Any key"}));
    EXPECT_TRUE(FramesWhole(tmux.Capture()));
    tmux.SendKeys({"x"});
    ASSERT_TRUE(Reach({{}, 20, "F3 to cancel"}));
    tmux.SendKeys({"F3"});
    ASSERT_TRUE(Reach(Received(0)));
    QuitByKeys();
    ExpectKeptFiles();
}

const VanishCase kVanishing[] = {
    {"GetTypedUnreadable", {"f", "g"}, "victim.log", Vanishing::Unreadable, Naming::Typed},
    {"GetTypedRemoved", {"f", "g"}, "victim.log", Vanishing::Removed, Naming::Typed},
    {"GetHighlightedUnreadable", {"f", "g"}, "victim.log", Vanishing::Unreadable, Naming::Highlighted},
    {"GetHighlightedRemoved", {"f", "g"}, "victim.log", Vanishing::Removed, Naming::Highlighted},
    {"FetchHighlightedUnreadable", {"f", "f"}, "victim.fil", Vanishing::Unreadable, Naming::Highlighted},
    {"FetchTypedRemoved", {"f", "f"}, "victim.fil", Vanishing::Removed, Naming::Typed},
    {"EraseTypedUnreadable", {"f", "e"}, "victim.txt", Vanishing::Unreadable, Naming::Typed},
    {"EraseHighlightedRemoved", {"f", "e"}, "victim.txt", Vanishing::Removed, Naming::Highlighted},
};
INSTANTIATE_TEST_SUITE_P(Files, VanishTest, ::testing::ValuesIn(kVanishing),
                         [](const auto& test) { return std::string(test.param.name); });

// A file removed while the Erase confirmation shows it: Enter cannot
// delete it, says so, and the prompt comes back.
TEST_F(HostileTest, AFileRemovedAtTheEraseConfirmationIsToldOf) {
    WriteFile("victim.txt", "to go");
    ASSERT_TRUE(StartAt(StageNamed("Menus"), true));
    tmux.SendKeys({"f", "e"});
    ASSERT_TRUE(Reach({{}, 19, "to save database"}));
    tmux.SendText("victim.txt");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(Reach({{}, 11, "FILE TO BE DELETED  :  victim.txt"}));
    std::filesystem::remove(directory + "/victim.txt");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(Reach({{}, 20, "CANNOT DELETE FILE"}));
    EXPECT_TRUE(FramesWhole(tmux.Capture()));
    tmux.SendKeys({"x"});
    ASSERT_TRUE(Reach({{}, 19, "to save database"}));
    QuitByKeys();
    ExpectKeptFiles();
}
}  // namespace
