// The terminal console on a real terminal: key_probe runs inside tmux at
// 80 x 25 under several terminal descriptions; keys go in with send-keys,
// the screen comes back with capture-pane, the bytes the probe read come
// back through its file.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pane_screen.h"
#include "tests/support/tmux_session.h"

namespace {
std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// What the probe wrote: its header lines, the keys read since "ready", and
// the parent's "ended" line.
struct ProbeRecord {
    std::vector<std::string> header;
    bool ready = false;
    int pid = 0;
    std::vector<int> keys;
    std::string ended;
};

ProbeRecord ParseRecord(const std::string& text) {
    ProbeRecord record;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("ready ", 0) == 0) {
            record.ready = true;
            record.pid = std::atoi(line.c_str() + 6);
        } else if (line.rfind("ended ", 0) == 0) {
            record.ended = line;
        } else if (!record.ready) {
            record.header.push_back(line);
        } else {
            std::stringstream numbers(line);
            int key = 0;
            while (numbers >> key) record.keys.push_back(key);
        }
    }
    return record;
}

// A cell's colours as the probe set them, reverse video not yet applied:
// what tells the monochrome and the colour descriptions apart.
struct Look {
    int foreground = -1;  // -1: the terminal's default; bright colours are 8..15
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& look) {
    return out << "{fg " << look.foreground << ", bg " << look.background
               << (look.bold ? ", bold" : "") << (look.reverse ? ", reverse" : "") << "}";
}

Look LookOf(const PaneCell& cell) {
    return {cell.colours.foreground, cell.colours.background, cell.bold, cell.reverse};
}

// The probe alone in a tmux pane of a server of its own; its record and the
// pane's output go to files named after the session. The server goes when
// the test ends, passed or not.
class TmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!TmuxSession::Available(&reason)) GTEST_SKIP() << reason;
        recordPath = ::testing::TempDir() + tmux.Name() + ".keys";
        pipePath = ::testing::TempDir() + tmux.Name() + ".pipe";
    }
    void TearDown() override {
        if (!recordPath.empty()) std::remove(recordPath.c_str());
        if (!pipePath.empty()) std::remove(pipePath.c_str());
    }

    // The probe under this terminal description and locale, waited for
    // until it is ready (or, with keyBeforeOpen, until it waits for a key).
    bool StartProbe(const std::string& term, const std::string& locale = "C.UTF-8", int columns = 80,
                    int rows = 25, bool keyBeforeOpen = false) {
        PaneSpec pane;
        pane.term = term;
        pane.columns = columns;
        pane.rows = rows;
        std::vector<std::string> command = {"env", "LC_ALL=" + locale, LENS_KEY_PROBE, recordPath};
        if (keyBeforeOpen) command.push_back("--before");
        std::string error;
        if (!tmux.Start(pane, command, &error)) {
            ADD_FAILURE() << "tmux did not start: " << error;
            return false;
        }
        if (keyBeforeOpen) return PollUntil([&] { return !Record().header.empty(); });
        return PollUntil([&] { return Record().ready; });
    }

    ProbeRecord Record() const { return ParseRecord(ReadWholeFile(recordPath)); }

    TmuxSession tmux;
    std::string recordPath;
    std::string pipePath;
};

// --- Keys -------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<std::string> keys;  // tmux key names; "-l" before literal text, "-H" before bytes in hex
    std::vector<int> expected;
};

const std::vector<KeyCase> kKeyCases = {
    {"Home", {"Home"}, {0, 71}},
    {"CtrlHome", {"C-Home"}, {0, 119}},
    {"AltHome", {"M-Home"}, {0, 151}},
    {"PgUp", {"PPage"}, {0, 73}},
    {"CtrlPgUp", {"C-PPage"}, {0, 132}},
    {"AltPgUp", {"M-PPage"}, {0, 153}},
    {"End", {"End"}, {0, 79}},
    {"CtrlEnd", {"C-End"}, {0, 117}},
    {"AltEnd", {"M-End"}, {0, 159}},
    {"PgDn", {"NPage"}, {0, 81}},
    {"CtrlPgDn", {"C-NPage"}, {0, 118}},
    {"AltPgDn", {"M-NPage"}, {0, 161}},
    {"Up", {"Up"}, {0, 72}},
    {"Down", {"Down"}, {0, 80}},
    {"Left", {"Left"}, {0, 75}},
    {"Right", {"Right"}, {0, 77}},
    {"F3", {"F3"}, {0, 61}},
    {"F5", {"F5"}, {0, 63}},
    {"ShiftTab", {"BTab"}, {0, 15}},
    {"Esc", {"Escape"}, {27}},
    {"Enter", {"Enter"}, {13}},
    {"Backspace", {"BSpace"}, {8}},
    {"CtrlH", {"C-h"}, {8}},
    {"Tab", {"Tab"}, {9}},
    {"CtrlCIsAKey", {"C-c"}, {3}},
    {"Letters", {"a", "Z", "5"}, {97, 90, 53}},
    {"AltLetterIsEscThenLetter", {"M-x"}, {27, 120}},
    {"AccentedLetterIsItsCp437Byte", {"-l", "é"}, {130}},
    {"OtherFunctionKeysAreIgnored", {"F1", "F12", "d"}, {100}},
    {"DeleteIsIgnored", {"DC", "e"}, {101}},
    {"UnknownSequenceIsDropped", {"-l", "\033[99~", "f"}, {102}},
    // A character broken off: the keys after it still arrive.
    {"LoneLeadByteIsDropped", {"-H", "c3", "g"}, {103}},
    {"UnfinishedCharacterKeepsTheByteAfterIt", {"-H", "e6 97 68"}, {104}},
    {"StrayContinuationByteIsDropped", {"-H", "97 69"}, {105}},
    {"InvalidLeadByteIsDropped", {"-H", "ff c0 6a"}, {106}},
};

class KeysOnTerminalTest : public TmuxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeysOnTerminalTest, EveryKeyArrivesAsTheProgramReadsIt) {
    ASSERT_TRUE(StartProbe(GetParam())) << tmux.Capture().Dump();
    size_t seen = 0;
    for (const KeyCase& c : kKeyCases) {
        for (size_t i = 0; i < c.keys.size(); ++i) {
            if (c.keys[i] == "-l") {
                tmux.SendText(c.keys[++i]);
            } else if (c.keys[i] == "-H") {
                std::vector<std::string> bytes = {"-H"};
                std::istringstream hex(c.keys[++i]);
                for (std::string byte; hex >> byte;) bytes.push_back(byte);
                tmux.SendKeys(bytes);
            } else
                tmux.SendKeys({c.keys[i]});
        }
        size_t wanted = seen + c.expected.size();
        PollUntil([&] { return Record().keys.size() >= wanted; }, std::chrono::milliseconds(3000));
        std::vector<int> keys = Record().keys;
        std::vector<int> got(keys.begin() + static_cast<long>(std::min(seen, keys.size())),
                             keys.end());
        EXPECT_EQ(got, c.expected) << c.name << " under TERM=" << GetParam();
        seen = keys.size();
    }
}

// Descriptions with the modified keys (the first two) and without them.
INSTANTIATE_TEST_SUITE_P(Terms, KeysOnTerminalTest,
                         ::testing::Values("tmux-256color", "xterm-256color", "screen",
                                           "xterm-color"),
                         [](const auto& test) {
                             std::string name = test.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// --- The screen -------------------------------------------------------------

struct ExpectedCell {
    int row, column;
    const char* text;
    Look look;
};

struct ScreenCase {
    const char* name;
    const char* term;
    const char* locale;
    bool monochrome;
    bool cursorHides;  // the description has civis
    std::vector<ExpectedCell> cells;
};

const Look kGreyOnBlack{7, 0, false, false};

const std::vector<ScreenCase> kScreenCases = {
    {"SixteenColours",
     "tmux-256color",
     "C.UTF-8",
     false,
     true,
     {{1, 1, " ", kGreyOnBlack},
      {2, 3, "MARKER", {11, 4, false, false}},
      {3, 3, "╔══╗", {0, 7, false, false}},
      {4, 3, "╚══╝", {0, 7, false, false}},
      {5, 3, "►◄↑↓⌂░▒▓ß", {15, 1, false, false}},
      {25, 73, "BOTTOMRT", kGreyOnBlack}}},
    {"EightColoursWithBold",
     "screen",
     "C.UTF-8",
     false,
     true,
     {{1, 1, " ", kGreyOnBlack},
      {2, 3, "MARKER", {3, 4, true, false}},
      {3, 3, "╔══╗", {0, 7, false, false}},
      {5, 3, "►◄↑↓⌂░▒▓ß", {7, 1, true, false}},
      {25, 73, "BOTTOMRT", kGreyOnBlack}}},
    {"Monochrome",
     "xterm-mono",
     "C.UTF-8",
     true,
     false,
     {{2, 3, "MARKER", {-1, -1, true, false}},
      {3, 3, "╔══╗", {-1, -1, false, true}},
      {25, 73, "BOTTOMRT", {}}}},
    // tmux shows cells of the alternate character set by their letters.
    {"LineDrawingWithoutUtf8",
     "screen",
     "C",
     false,
     true,
     {{2, 3, "MARKER", {3, 4, true, false}},
      {3, 3, "lqqk", {0, 7, false, false}},
      {5, 3, "+,-.?aaa?", {7, 1, true, false}}}},
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ScreenOnTerminalTest : public TmuxTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenOnTerminalTest, MarkerIsDrawnInItsCells) {
    const ScreenCase& c = GetParam();
    ASSERT_TRUE(StartProbe(c.term, c.locale));
    ProbeRecord record = Record();
    ASSERT_FALSE(record.header.empty());
    EXPECT_EQ(record.header[0], c.monochrome ? "monochrome 1" : "monochrome 0");
    // The last cell the probe draws is on the screen, and nothing moves.
    PaneScreen screen = tmux.WaitForScreen(
        [](const PaneScreen& s) { return s.Row(25).find("BOTTOMRT") != std::string::npos; }, "the marker");
    ASSERT_EQ(screen.capturedRows(), 25);
    for (const ExpectedCell& expected : c.cells) {
        int count = static_cast<int>(CellCount(expected.text));
        EXPECT_EQ(screen.Row(expected.row, expected.column, expected.column + count - 1), expected.text)
            << "row " << expected.row << " column " << expected.column;
        for (int column = expected.column; column < expected.column + count; ++column)
            EXPECT_EQ(LookOf(screen.Cell(expected.row, column)), expected.look)
                << "row " << expected.row << " column " << column;
    }
    // The cursor where the probe put it (row 7, column 10), hidden if it can be.
    EXPECT_EQ(tmux.Query("#{cursor_x},#{cursor_y} #{cursor_flag}"),
              c.cursorHides ? "9,6 0" : "9,6 1");
}

INSTANTIATE_TEST_SUITE_P(Terms, ScreenOnTerminalTest, ::testing::ValuesIn(kScreenCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The rows as one line, every run of blanks one blank.
std::string Normalised(const PaneScreen& screen) {
    std::string text;
    for (int row = 1; row <= screen.rows(); ++row) text += screen.Row(row) + " ";
    std::string single;
    for (char c : text)
        if (c != ' ' || (!single.empty() && single.back() != ' ')) single += c;
    while (!single.empty() && single.back() == ' ') single.pop_back();
    return single;
}

// The request to enlarge the terminal, for a size "<columns> x <rows>".
PaneScreen::Predicate ShowsRequest(const std::string& size) {
    return [size](const PaneScreen& screen) {
        return Normalised(screen) == "Please enlarge to 80 x 24 (now " + size + ")";
    };
}

bool ShowsMarker(const PaneScreen& screen) { return screen.Row(2, 1, 8) == "  MARKER"; }

TEST_F(TmuxTest, TooSmallTerminalHoldsAndIsRepaintedFromTheCells) {
    ASSERT_TRUE(StartProbe("tmux-256color"));
    tmux.Resize(70, 20);
    tmux.WaitForScreen(ShowsRequest("70 x 20"), "the request at 70 x 20");
    tmux.SendKeys({"x"});  // ignored while holding
    // 80 x 24 is enough: everything but row 25 comes back, though the probe
    // draws nothing again.
    tmux.Resize(80, 24);
    PaneScreen screen = tmux.WaitForScreen(ShowsMarker, "the marker at 80 x 24");
    EXPECT_EQ(screen.capturedRows(), 24);
    EXPECT_EQ(screen.Row(3, 1, 6), "  ╔══╗") << screen.Dump();
    tmux.Resize(80, 25);
    tmux.WaitForScreen([](const PaneScreen& s) { return s.Row(25).find("BOTTOMRT") == 72; },
                       "row 25 at 80 x 25");
    tmux.SendKeys({"a"});
    PollUntil([&] { return !Record().keys.empty(); });
    EXPECT_EQ(Record().keys, std::vector<int>{97});
}

TEST_F(TmuxTest, TerminalTooSmallFromTheStartHoldsUntilEnlarged) {
    ASSERT_TRUE(StartProbe("xterm-256color", "C.UTF-8", 60, 30));
    tmux.WaitForScreen(ShowsRequest("60 x 30"), "the request at 60 x 30");
    tmux.Resize(100, 30);
    PaneScreen screen = tmux.WaitForScreen(ShowsMarker, "the marker at 100 x 30");
    EXPECT_ROW(screen, 1, "");  // nothing of the request is left
}

// The program redraws identical text on every key: that must cost no output.
TEST_F(TmuxTest, UnchangedCellsSendNothing) {
    ASSERT_TRUE(StartProbe("tmux-256color"));
    tmux.PipeOutputTo(pipePath);
    for (const char* key : {"r", "z", "c", "z"}) tmux.SendKeys({key});
    ASSERT_TRUE(PollUntil([&] { return Record().keys.size() == 4; }));
    ASSERT_TRUE(PollUntil([&] { return ReadWholeFile(pipePath).find("CHANGED") != std::string::npos; }));
    // Only the changed text went out, with whatever moved the cursor and set
    // the colours around it.
    std::string output = ReadWholeFile(pipePath);
    std::string text;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\033') {
            ++i;
            if (i < output.size() && output[i] == '[')
                while (i + 1 < output.size() && (output[i + 1] < 0x40 || output[i + 1] > 0x7E)) ++i;
            ++i;
            continue;
        }
        if (static_cast<unsigned char>(output[i]) >= 0x20) text += output[i];
    }
    EXPECT_EQ(text, "CHANGED");
}

// --- Ending -----------------------------------------------------------------

struct EndingCase {
    const char* name;
    int signalNumber;  // 0: the probe quits on 'q'
    int status;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class EndingOnTerminalTest : public TmuxTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingOnTerminalTest, TerminalIsRestored) {
    const EndingCase& c = GetParam();
    ASSERT_TRUE(StartProbe("tmux-256color"));
    ASSERT_EQ(tmux.Query("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "1 0 1");
    if (c.signalNumber == 0)
        tmux.SendKeys({"q"});
    else
        ASSERT_EQ(kill(Record().pid, c.signalNumber), 0);
    ASSERT_TRUE(PollUntil([&] { return !Record().ended.empty(); }));
    EXPECT_EQ(Record().ended, "ended exit " + std::to_string(c.status) + " tty 1");
    // Out of the alternate screen, cursor shown, cursor keys in normal mode.
    EXPECT_EQ(tmux.Query("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "0 1 0");
    EXPECT_EQ(Normalised(tmux.Capture()), "");
    tmux.SendKeys({"Enter"});
    // The probe passes on its console's status, and no signal ends it.
    PaneEnd end = tmux.WaitForEnd();
    ASSERT_TRUE(end.ended) << tmux.Capture().Dump();
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingOnTerminalTest,
                         ::testing::Values(EndingCase{"Quit", 0, 0},
                                           EndingCase{"Sigterm", SIGTERM, 143},
                                           EndingCase{"Sigint", SIGINT, 130},
                                           EndingCase{"Sighup", SIGHUP, 129}),
                         [](const auto& test) { return std::string(test.param.name); });

// The start-up notice on a monochrome display waits for a key before the
// screen is taken.
TEST_F(TmuxTest, KeyBeforeTheScreenIsTakenLeavesTheTtyAsItWas) {
    ASSERT_TRUE(StartProbe("xterm-mono", "C.UTF-8", 80, 25, true));
    EXPECT_EQ(Record().header, std::vector<std::string>{"monochrome 1"});
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    tmux.SendKeys({"x"});
    ASSERT_TRUE(PollUntil([&] { return Record().ready; }));
    EXPECT_EQ(Record().header, (std::vector<std::string>{"monochrome 1", "before 120 tty 1"}));
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "1");
    tmux.SendKeys({"Up"});
    PollUntil([&] { return Record().keys.size() >= 2; });
    EXPECT_EQ(Record().keys, (std::vector<int>{0, 72}));
}
}  // namespace
