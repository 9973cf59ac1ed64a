// Every screen of the program on the real terminal, treated roughly: the
// terminal made 20 x 5 and then given back in the middle of it, and every
// prompt given all 80 characters. The screen comes back cell for cell with
// the cursor where it was, the program goes on answering its keys, and the
// line reaches the command whole; each run ends by the keys, with status 0
// and the terminal as the shell had it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/hostile_fixture.h"

namespace {
std::string Cursor(TmuxSession& tmux) { return tmux.Query("#{cursor_x},#{cursor_y},#{cursor_flag}"); }

class ResizeEveryScreenTest : public HostileTest, public ::testing::WithParamInterface<Stage> {};

TEST_P(ResizeEveryScreenTest, ComesBackWholeAndGoesOn) {
    const Stage& stage = GetParam();
    ASSERT_TRUE(StartAt(stage));
    bool steady = false;
    PaneScreen before = tmux.WaitFor([](const PaneScreen&) { return true; }, &steady);
    std::string cursor = Cursor(tmux);

    tmux.Resize(20, 5);
    WaitForScreen([](const PaneScreen& s) { return s.Contains("Please enlarge to 80"); }, "the request to enlarge");
    tmux.Resize(80, 25);
    PaneScreen after = WaitForScreen([&](const PaneScreen& s) { return SameScreen(before, s, stage.moving); },
                                     "the screen as it was");
    EXPECT_TRUE(SameScreen(before, after, stage.moving));
    if (stage.moving.empty()) {
        EXPECT_EQ(Cursor(tmux), cursor) << "the cursor";
    }
    QuitByKeys();
    ExpectKeptFiles();
}

INSTANTIATE_TEST_SUITE_P(Screens, ResizeEveryScreenTest, ::testing::ValuesIn(AllStages()),
                         [](const auto& test) { return std::string(test.param.name); });

// A prompt and the 80-character line it is given, and what shows that the
// command had the whole line.
struct LongLineCase {
    const char* name;
    const char* stage;              // where the prompt is reached from
    std::vector<std::string> keys;  // from there to the prompt
    StageStep prompt;               // the prompt's row and its words
    std::string line;
    const char* file;                // made beforehand under the line's name: pool, set, plain or directory
    std::vector<std::string> after;  // keys the command wants once it has the line
    const char* made;                // then under the line's name: this extension, or "cwd": the directory
    StageStep shown;                 // and on the screen; row 0 for nothing
};
void PrintTo(const LongLineCase& c, std::ostream* out) { *out << c.name; }

std::string Name80() {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name;
    for (int i = 0; i < 80; ++i) name += letters[static_cast<size_t>(i * 7) % letters.size()];
    return name;
}
std::string Digits80(const std::string& value) { return std::string(80 - value.size(), '0') + value; }

class LongLineTest : public HostileTest, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLineTest, TheEchoKeepsToItsRowAndTheCommandGetsTheWholeLine) {
    const LongLineCase& c = GetParam();
    const std::string file = std::string(c.file);
    if (file == "pool") WriteFile(c.line + ".log", PoolFileBytes(3));
    if (file == "set") WriteFile(c.line + ".fil", std::string(3120, '\x11'));  // every entry in use
    if (file == "plain") WriteFile(c.line, "to be erased");
    if (file == "directory") std::filesystem::create_directory(directory + "/" + c.line);
    ASSERT_TRUE(StartAt(StageNamed(c.stage)));
    ASSERT_TRUE(Reach({c.keys, c.prompt.row, c.prompt.text}));
    const int row = c.prompt.row;
    bool steady = false;
    PaneScreen before = tmux.WaitFor([](const PaneScreen&) { return true; }, &steady);
    const int first = std::stoi(tmux.Query("#{cursor_x}")) + 1;
    const int last = row <= 20 ? 78 : 79;  // the cursor keeps the column behind the echo

    tmux.SendText(c.line.substr(0, 79));
    const std::string tail = c.line.substr(79 - (last - first + 1), last - first + 1);
    PaneScreen typed = WaitForScreen([&](const PaneScreen& s) { return s.Row(row, first, last) == tail; },
                                     "the echo's last characters");
    for (int other = 1; other <= 25; ++other) {
        if (other == row) continue;
        EXPECT_EQ(typed.Row(other), before.Row(other)) << "row " << other << "\n" << typed.Dump();
    }
    EXPECT_EQ(typed.Row(row, 1, first - 1), before.Row(row, 1, first - 1)) << "the prompt";
    EXPECT_EQ(typed.Row(row, last + 1, 80), before.Row(row, last + 1, 80)) << "behind the echo";
    EXPECT_EQ(tmux.Query("#{cursor_y}"), std::to_string(row - 1)) << "the cursor stays on the row";

    tmux.SendText(c.line.substr(79));
    if (c.shown.row != 0) {
        EXPECT_TRUE(Reach(c.shown));
    }
    if (!c.after.empty()) tmux.SendKeys(c.after);
    const std::string made = c.made;
    if (made == "cwd") {
        const std::string cwd = "/proc/" + std::to_string(LensPid()) + "/cwd";
        EXPECT_TRUE(PollUntil([&] { return std::filesystem::read_symlink(cwd).filename() == c.line; }));
    } else if (!made.empty()) {
        const std::string path = directory + "/" + c.line + made;
        EXPECT_TRUE(PollUntil([&] { return std::filesystem::exists(path); })) << path << "\n" << tmux.Capture().Dump();
    }
    QuitByKeys();
    ExpectKeptFiles();
}

const StageStep kFilePrompt = {{}, 19, "DOS file Name to"};
const LongLineCase kLongLines[] = {
    {"FrameSize", "FrameSizeQuestion", {}, {{}, 23, "Specify Frame Size"}, Digits80("1234"), "", {}, "",
     {{}, 8, "Size          1234"}},
    {"Number", "FrameList", {"n"}, {{}, 24, "Frame Number to display"}, Digits80("17"), "", {}, "",
     {{}, 0, ""}},
    {"Get", "Menus", {"f", "g"}, kFilePrompt, Name80(), "pool", {}, "", {{}, 7, "Received         3"}},
    {"Put", "Menus", {"f", "p"}, kFilePrompt, Name80(), "", {}, ".log", {{}, 0, ""}},
    {"Fetch", "Menus", {"f", "f"}, kFilePrompt, Name80(), "set", {}, "", {{}, 12, "ACTIVE"}},
    {"Store", "Menus", {"f", "s"}, kFilePrompt, Name80(), "", {}, ".fil", {{}, 0, ""}},
    {"Ascii", "Menus", {"f", "a"}, kFilePrompt, Name80(), "", {"Enter"}, ".asc", {{}, 9, "Maxmimum Frame size :"}},
    {"Erase", "Menus", {"f", "e"}, kFilePrompt, Name80().substr(0, 76) + ".txt", "plain", {}, "",
     {{}, 12, Name80().substr(54, 22) + ".txt"}},
    {"Dir", "Menus", {"f", "d"}, {{}, 19, "Enter New Working Directory"}, Name80(), "directory", {}, "cwd",
     {{}, 0, ""}},
};
INSTANTIATE_TEST_SUITE_P(Prompts, LongLineTest, ::testing::ValuesIn(kLongLines),
                         [](const auto& test) { return std::string(test.param.name); });
}  // namespace
