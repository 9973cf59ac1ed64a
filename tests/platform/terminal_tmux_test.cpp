// The terminal console on a real terminal: key_probe runs inside tmux at
// 80 x 25 under several terminal descriptions; keys go in with send-keys,
// the screen comes back with capture-pane, the bytes the probe read come
// back through its file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
struct CommandResult {
    int status;  // -1 when it could not run or was killed
    std::string output;
};

CommandResult Run(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, ""};
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        unsetenv("TMUX");  // not nested in a tmux the tests may run in
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) return {-1, output};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMilliseconds = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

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

// One colour cell as capture-pane -e shows it.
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

struct Cell {
    std::string glyph;  // one UTF-8 character
    Look look;
};

void ApplySgr(const std::vector<int>& parameters, Look* look) {
    for (size_t i = 0; i < parameters.size(); ++i) {
        int p = parameters[i];
        if (p == 0) *look = Look{};
        else if (p == 1) look->bold = true;
        else if (p == 22) look->bold = false;
        else if (p == 7) look->reverse = true;
        else if (p == 27) look->reverse = false;
        else if (p >= 30 && p <= 37) look->foreground = p - 30;
        else if (p == 39) look->foreground = -1;
        else if (p >= 40 && p <= 47) look->background = p - 40;
        else if (p == 49) look->background = -1;
        else if (p >= 90 && p <= 97) look->foreground = p - 90 + 8;
        else if (p >= 100 && p <= 107) look->background = p - 100 + 8;
        else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters[i + 1] == 5) {
            (p == 38 ? look->foreground : look->background) = parameters[i + 2];
            i += 2;
        }
    }
}

// The rows of capture-pane -e output as cells. SGR sequences set the look,
// which carries on from row to row as tmux writes only the changes; other
// control sequences and shifts are skipped.
std::vector<std::vector<Cell>> ParseScreen(const std::string& text) {
    std::vector<std::vector<Cell>> rows(1);
    Look look;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            size_t end = i + 2;
            while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
            if (end < text.size() && text[end] == 'm') {
                std::vector<int> parameters;
                std::stringstream list(text.substr(i + 2, end - i - 2));
                std::string item;
                while (std::getline(list, item, ';')) parameters.push_back(std::atoi(item.c_str()));
                if (parameters.empty()) parameters.push_back(0);
                ApplySgr(parameters, &look);
            }
            i = end + 1;
        } else if (byte == '\n') {
            rows.emplace_back();
            ++i;
        } else if (byte < 0x20) {
            ++i;
        } else {
            size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            rows.back().push_back({text.substr(i, length), look});
            i += length;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// The text of cells first..first+count-1 (1-based), blanks beyond the line.
std::string CellText(const std::vector<Cell>& cells, int first, int count) {
    std::string text;
    for (int column = first; column < first + count; ++column)
        text += column - 1 < static_cast<int>(cells.size()) ? cells[column - 1].glyph : " ";
    return text;
}

int serverCount = 0;

// One tmux server of our own with the probe in its only pane. The server
// goes when the test ends, passed or not.
class TmuxProbe {
public:
    TmuxProbe() {
        std::string name = "lens-terminal-" + std::to_string(getpid()) + "-" +
                           std::to_string(++serverCount);
        socket = name;
        recordPath = ::testing::TempDir() + name + ".keys";
        pipePath = ::testing::TempDir() + name + ".pipe";
    }
    ~TmuxProbe() {
        Tmux({"kill-server"});
        if (!socketPath.empty()) unlink(socketPath.c_str());  // tmux leaves it behind
        std::remove(recordPath.c_str());
        std::remove(pipePath.c_str());
    }

    CommandResult Tmux(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = {"tmux", "-u", "-L", socket, "-f", "/dev/null"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Run(command);
    }

    // The probe under this terminal description and locale, waited for
    // until it is ready (or, with keyBeforeOpen, until it waits for a key).
    bool Start(const std::string& term, const std::string& locale = "C.UTF-8", int width = 80,
               int height = 25, bool keyBeforeOpen = false) {
        std::vector<std::string> command = {
            "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-s", "escape-time", "0",
            ";", "set-option", "-g", "status", "off", ";", "new-session", "-d", "-s", "probe",
            "-x", std::to_string(width), "-y", std::to_string(height), "env", "TERM=" + term,
            "LC_ALL=" + locale, LENS_KEY_PROBE, recordPath};
        if (keyBeforeOpen) command.push_back("--before");
        CommandResult started = Tmux(command);
        if (started.status != 0) {
            ADD_FAILURE() << "tmux did not start: " << started.output;
            return false;
        }
        socketPath = Format("#{socket_path}");
        if (keyBeforeOpen) return WaitUntil([&] { return !Record().header.empty(); });
        return WaitUntil([&] { return Record().ready; });
    }

    ProbeRecord Record() const { return ParseRecord(ReadWholeFile(recordPath)); }

    void SendKey(const std::string& key) const { Tmux({"send-keys", "-t", "probe", key}); }
    void SendText(const std::string& text) const {
        Tmux({"send-keys", "-t", "probe", "-l", text});
    }

    std::vector<std::string> Screen() const {
        return Lines(Tmux({"capture-pane", "-p", "-t", "probe"}).output);
    }
    std::vector<std::vector<Cell>> ScreenWithColours() const {
        return ParseScreen(Tmux({"capture-pane", "-p", "-e", "-t", "probe"}).output);
    }
    std::string Row(int row) const {
        std::vector<std::string> screen = Screen();
        return row - 1 < static_cast<int>(screen.size()) ? screen[row - 1] : "";
    }
    // The pane's exit status once it is dead. tmux 3.3 now and then misses
    // the SIGCHLD of a pane's process and leaves it a zombie with no status;
    // a child of its own (run-shell) makes it reap every child again.
    std::string DeadStatus() const {
        std::string status = Format("#{pane_dead}:#{pane_dead_status}");
        if (status == "1:") Tmux({"run-shell", "true"});
        return status.rfind("1:", 0) == 0 ? status.substr(2) : "";
    }

    std::string Format(const std::string& format) const {
        std::string text = Tmux({"display-message", "-p", "-t", "probe", format}).output;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    std::string socket;
    std::string socketPath;
    std::string recordPath;
    std::string pipePath;
};

bool TmuxInstalled() { return Run({"tmux", "-V"}).status == 0; }

class TmuxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxInstalled())
            GTEST_SKIP() << "tmux is not installed: the real-terminal tests need it "
                            "(make test installs it)";
    }
};

// --- Keys -------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<std::string> keys;  // tmux key names; "-l" before literal text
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
};

class KeysOnTerminalTest : public TmuxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeysOnTerminalTest, EveryKeyArrivesAsTheProgramReadsIt) {
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start(GetParam())) << probe.Tmux({"capture-pane", "-p"}).output;
    size_t seen = 0;
    for (const KeyCase& c : kKeyCases) {
        for (size_t i = 0; i < c.keys.size(); ++i) {
            if (c.keys[i] == "-l")
                probe.SendText(c.keys[++i]);
            else
                probe.SendKey(c.keys[i]);
        }
        size_t wanted = seen + c.expected.size();
        WaitUntil([&] { return probe.Record().keys.size() >= wanted; }, 3000);
        std::vector<int> keys = probe.Record().keys;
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
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start(c.term, c.locale));
    ProbeRecord record = probe.Record();
    ASSERT_FALSE(record.header.empty());
    EXPECT_EQ(record.header[0], c.monochrome ? "monochrome 1" : "monochrome 0");
    std::vector<std::vector<Cell>> screen = probe.ScreenWithColours();
    ASSERT_EQ(screen.size(), 25u);
    for (const ExpectedCell& expected : c.cells) {
        const std::vector<Cell>& cells = screen[expected.row - 1];
        int count = 0;
        for (const char* p = expected.text; *p != '\0'; ++p)
            if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;
        EXPECT_EQ(CellText(cells, expected.column, count), expected.text)
            << "row " << expected.row << " column " << expected.column;
        for (int column = expected.column; column < expected.column + count; ++column) {
            if (column - 1 >= static_cast<int>(cells.size())) break;
            EXPECT_EQ(cells[column - 1].look, expected.look)
                << "row " << expected.row << " column " << column;
        }
    }
    // The cursor where the probe put it (row 7, column 10), hidden if it can be.
    EXPECT_EQ(probe.Format("#{cursor_x},#{cursor_y} #{cursor_flag}"),
              c.cursorHides ? "9,6 0" : "9,6 1");
}

INSTANTIATE_TEST_SUITE_P(Terms, ScreenOnTerminalTest, ::testing::ValuesIn(kScreenCases),
                         [](const auto& test) { return std::string(test.param.name); });

std::string Normalised(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + " ";
    std::string single;
    for (char c : text)
        if (c != ' ' || (!single.empty() && single.back() != ' ')) single += c;
    while (!single.empty() && single.back() == ' ') single.pop_back();
    return single;
}

bool ShowsRequest(const TmuxProbe& probe, const std::string& size) {
    return Normalised(probe.Screen()) == "Please enlarge to 80 x 24 (now " + size + ")";
}

bool ShowsMarker(const TmuxProbe& probe) { return probe.Row(2).substr(0, 8) == "  MARKER"; }

TEST_F(TmuxTest, TooSmallTerminalHoldsAndIsRepaintedFromTheCells) {
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start("tmux-256color"));
    probe.Tmux({"resize-window", "-t", "probe", "-x", "70", "-y", "20"});
    EXPECT_TRUE(WaitUntil([&] { return ShowsRequest(probe, "70 x 20"); }))
        << Normalised(probe.Screen());
    probe.SendKey("x");  // ignored while holding
    // 80 x 24 is enough: everything but row 25 comes back, though the probe
    // draws nothing again.
    probe.Tmux({"resize-window", "-t", "probe", "-x", "80", "-y", "24"});
    EXPECT_TRUE(WaitUntil([&] { return ShowsMarker(probe); })) << Normalised(probe.Screen());
    EXPECT_EQ(probe.Screen().size(), 24u);
    EXPECT_EQ(probe.Row(3).substr(0, 2 + 3 * 4), "  ╔══╗");
    probe.Tmux({"resize-window", "-t", "probe", "-x", "80", "-y", "25"});
    EXPECT_TRUE(WaitUntil([&] { return probe.Row(25).find("BOTTOMRT") == 72; }))
        << probe.Row(25);
    probe.SendKey("a");
    WaitUntil([&] { return !probe.Record().keys.empty(); });
    EXPECT_EQ(probe.Record().keys, std::vector<int>{97});
}

TEST_F(TmuxTest, TerminalTooSmallFromTheStartHoldsUntilEnlarged) {
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start("xterm-256color", "C.UTF-8", 60, 30));
    EXPECT_TRUE(WaitUntil([&] { return ShowsRequest(probe, "60 x 30"); }))
        << Normalised(probe.Screen());
    probe.Tmux({"resize-window", "-t", "probe", "-x", "100", "-y", "30"});
    EXPECT_TRUE(WaitUntil([&] { return ShowsMarker(probe); })) << Normalised(probe.Screen());
    EXPECT_EQ(probe.Row(1), "");  // nothing of the request is left
}

// The program redraws identical text on every key: that must cost no output.
TEST_F(TmuxTest, UnchangedCellsSendNothing) {
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start("tmux-256color"));
    probe.Tmux({"pipe-pane", "-o", "-t", "probe", "cat >> " + probe.pipePath});
    for (const char* key : {"r", "z", "c", "z"}) probe.SendKey(key);
    ASSERT_TRUE(WaitUntil([&] { return probe.Record().keys.size() == 4; }));
    ASSERT_TRUE(WaitUntil([&] {
        return ReadWholeFile(probe.pipePath).find("CHANGED") != std::string::npos;
    }));
    // Only the changed text went out, with whatever moved the cursor and set
    // the colours around it.
    std::string output = ReadWholeFile(probe.pipePath);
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
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start("tmux-256color"));
    ASSERT_EQ(probe.Format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "1 0 1");
    if (c.signalNumber == 0)
        probe.SendKey("q");
    else
        ASSERT_EQ(kill(probe.Record().pid, c.signalNumber), 0);
    ASSERT_TRUE(WaitUntil([&] { return !probe.Record().ended.empty(); }));
    EXPECT_EQ(probe.Record().ended, "ended exit " + std::to_string(c.status) + " tty 1");
    // Out of the alternate screen, cursor shown, cursor keys in normal mode.
    EXPECT_EQ(probe.Format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}"), "0 1 0");
    EXPECT_EQ(Normalised(probe.Screen()), "");
    probe.SendKey("Enter");
    EXPECT_TRUE(WaitUntil([&] { return probe.DeadStatus() != ""; }));
    EXPECT_EQ(probe.Format("#{pane_dead}:#{pane_dead_status}#{pane_dead_signal}"),
              "1:" + std::to_string(c.status));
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
    TmuxProbe probe;
    ASSERT_TRUE(probe.Start("xterm-mono", "C.UTF-8", 80, 25, true));
    EXPECT_EQ(probe.Record().header, std::vector<std::string>{"monochrome 1"});
    EXPECT_EQ(probe.Format("#{alternate_on}"), "0");
    probe.SendKey("x");
    ASSERT_TRUE(WaitUntil([&] { return probe.Record().ready; }));
    EXPECT_EQ(probe.Record().header, (std::vector<std::string>{"monochrome 1", "before 120 tty 1"}));
    EXPECT_EQ(probe.Format("#{alternate_on}"), "1");
    probe.SendKey("Up");
    WaitUntil([&] { return probe.Record().keys.size() >= 2; });
    EXPECT_EQ(probe.Record().keys, (std::vector<int>{0, 72}));
}
}  // namespace
