// Leaving the program on the real terminal: the quit prompts, the keys and
// the signals that end it, the terminals it refuses before it takes the
// screen, and the terminal it leaves behind.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <set>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/lens_fixture.h"

namespace {
constexpr uint8_t kGreyOnBlack = 0x07, kMenu = 0x70, kMenuHot = 0x7F;

PaneScreen::Predicate RowShows(int row, const std::string& text) {
    return [row, text](const PaneScreen& screen) { return screen.Row(row) == Padded(text); };
}

struct PromptCase {
    const char* name;
    std::string key;     // tmux's name of the key that asks
    std::string cancel;  // a key that must not quit
    int hotColumns;      // the key's name in white
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class QuitPromptTest : public LensTest, public ::testing::WithParamInterface<PromptCase> {};

// The cancelling key is consumed by the prompt: an a that reached the
// Config menu would open its Appear item.
TEST_P(QuitPromptTest, AsksOnRow24AndAnotherKeyGoesBackToTheMenus) {
    const PromptCase& c = GetParam();
    StartLens();
    WaitForStartUp();

    tmux.SendKeys({c.key});
    PaneScreen screen = WaitForScreen(RowShows(24, QuitPrompt(c.key)), "the quit prompt");
    EXPECT_TRUE(RowHasAttribute(screen, 24, 1, c.hotColumns, kMenuHot));
    EXPECT_TRUE(RowHasAttribute(screen, 24, c.hotColumns + 1, 80, kMenu));
    ExpectTopBar(screen, kTopConfig, kGreyOnBlack);

    tmux.SendKeys({c.cancel});
    screen = WaitForScreen(RowShows(24, kTitleLine), "the title line after the cancelled quit");
    ExpectTitleLine(screen);
    ExpectTopBar(screen, kTopConfig, kGreyOnBlack);
    ExpectPlainSubmenu(screen, kConfigCaption);
    EXPECT_FALSE(tmux.Ended());
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitPromptTest,
                         ::testing::Values(PromptCase{"Esc", "Escape", "a", 7}, PromptCase{"F3", "F3", "Escape", 4},
                                           PromptCase{"EscThenF3", "Escape", "F3", 7}),
                         [](const ::testing::TestParamInfo<PromptCase>& test) { return test.param.name; });

struct EndingCase {
    const char* name;
    std::vector<std::string> keys;  // the asking key and the answer, or none
    int signal;                     // sent from outside when there are no keys
    int status;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class EndingTest : public LensTest, public ::testing::WithParamInterface<std::tuple<EndingCase, bool>> {};

// Alone in the pane, the pane's status is the program's own: a signal that
// the program did not handle would show as a signal, not as a status. Under
// the shell, the terminal must be as the shell had it: stty shows the modes,
// the alternate screen and the hidden cursor are gone, and a line typed in
// is echoed and read as a line.
TEST_P(EndingTest, EndsWithItsStatusAndLeavesTheTerminalAsItWas) {
    const EndingCase& c = std::get<0>(GetParam());
    bool underShell = std::get<1>(GetParam());
    if (underShell) StartLensInShell();
    else StartLens();
    WaitForStartUp();

    if (!c.keys.empty()) {
        tmux.SendKeys({c.keys[0]});
        WaitForScreen(RowShows(24, QuitPrompt(c.keys[0])), "the quit prompt");
        tmux.SendKeys({c.keys[1]});
    } else {
        pid_t pid = LensPid();
        ASSERT_GT(pid, 0) << "the program's process is not found";
        ASSERT_EQ(kill(pid, c.signal), 0);
    }
    if (!underShell) {
        PaneEnd end = tmux.WaitForEnd();
        ASSERT_TRUE(end.ended) << tmux.Capture().Dump();
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.signal, 0);
        return;
    }

    PaneScreen screen = WaitForScreen([](const PaneScreen& s) { return s.Contains("rc=") && s.Contains("icanon"); },
                                      "the shell's report after the program");
    std::set<std::string> words = Words(screen.Text());
    EXPECT_TRUE(words.count("rc=" + std::to_string(c.status))) << screen.Dump();
    for (const char* mode : {"icanon", "echo", "isig", "iexten", "icrnl", "ixon", "opost", "onlcr"}) {
        EXPECT_TRUE(words.count(mode)) << mode << " is on again\n" << screen.Dump();
        EXPECT_FALSE(words.count(std::string("-") + mode)) << screen.Dump();
    }
    EXPECT_FALSE(screen.Contains("Harbour")) << "the program's screen is gone\n" << screen.Dump();
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0") << "the alternate screen is left";
    EXPECT_EQ(tmux.Query("#{cursor_flag}"), "1") << "the cursor is shown again";

    tmux.SendText("typed back");
    WaitForScreen([](const PaneScreen& s) { return s.Contains("typed back"); }, "the typed text echoed");
    tmux.SendKeys({"Enter"});
    WaitForScreen([](const PaneScreen& s) { return s.Contains("read=typed back"); }, "the typed line read");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingTest,
    ::testing::Combine(::testing::Values(EndingCase{"EscEsc", {"Escape", "Escape"}, 0, 0},
                                         EndingCase{"F3F3", {"F3", "F3"}, 0, 0},
                                         EndingCase{"Sigterm", {}, SIGTERM, 128 + SIGTERM},
                                         EndingCase{"Sighup", {}, SIGHUP, 128 + SIGHUP},
                                         EndingCase{"Sigint", {}, SIGINT, 128 + SIGINT},
                                         EndingCase{"Sigpipe", {}, SIGPIPE, 128 + SIGPIPE}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<EndingCase, bool>>& test) {
        return std::string(std::get<0>(test.param).name) + (std::get<1>(test.param) ? "UnderShell" : "Alone");
    });

struct RefusalCase {
    const char* name;
    std::string assignments;   // before the program on the shell's line
    std::string redirections;  // after it
    std::string message;       // the one line on standard error, after "lens: "
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public LensTest, public ::testing::WithParamInterface<RefusalCase> {};

// What cannot serve as the screen is refused with one line and status 2
// before anything reaches the terminal, whose modes stay the shell's.
TEST_P(RefusalTest, RefusesWithOneLineAndLeavesTheTerminalAlone) {
    const RefusalCase& c = GetParam();
    StartLensInShell(25, 80, {}, c.assignments, c.redirections);
    PaneScreen screen = WaitForScreen([](const PaneScreen& s) { return s.Contains("rc=") && s.Contains("icanon"); },
                                      "the shell's report after the program");
    EXPECT_ROW(screen, 1, "lens: " + c.message);
    EXPECT_ROW(screen, 2, "rc=2");
    std::set<std::string> words = Words(screen.Text());
    for (const char* mode : {"icanon", "echo", "isig", "iexten", "icrnl", "ixon", "opost", "onlcr"}) {
        EXPECT_TRUE(words.count(mode)) << mode << "\n" << screen.Dump();
        EXPECT_FALSE(words.count(std::string("-") + mode)) << screen.Dump();
    }
    EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
    std::ifstream output(directory + "/out");
    std::string written((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "") << "nothing goes to a redirected output";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RefusalTest,
    ::testing::Values(RefusalCase{"InputFromAFile", "", "< /dev/null", "standard input is not a terminal"},
                      RefusalCase{"OutputToAFile", "", "> out", "standard output is not a terminal"},
                      RefusalCase{"DumbTerminal", "TERM=dumb", "", "the terminal type 'dumb' cannot place the cursor"},
                      RefusalCase{"UnknownTerminal", "TERM=no-such-terminal", "",
                                  "the terminal type 'no-such-terminal' in TERM is not known here"},
                      RefusalCase{"NoTerminalType", "TERM=", "", "TERM names no terminal type"}),
    [](const ::testing::TestParamInfo<RefusalCase>& test) { return test.param.name; });

class QuitWhileTracingTest : public LensTest, public ::testing::WithParamInterface<const char*> {};

// Help mode keeps a trace running under its help page, and the quit
// prompt can be answered from there: the program ends with the source
// still delivering, and its delivery thread must not outlive it (a thread
// still running at the end aborts the program with status 134).
TEST_P(QuitWhileTracingTest, EndsWithStatus0) {
    const std::string source = GetParam();
    std::vector<std::string> arguments;
    if (source == "replay") arguments = {"-r", LENS_CAPTURES_DIR "/ipx.pcap", "--topspeed"};
    if (source == "pacedReplay") arguments = {"-r", LENS_CAPTURES_DIR "/llc.pcap"};
    StartLens(25, 80, arguments);
    WaitForStartUp();
    tmux.SendKeys({"x", "t"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(7).find("Actively Tracing Frames") != std::string::npos; },
                  "the trace running");
    tmux.SendKeys({"?"});
    WaitForScreen([](const PaneScreen& s) { return s.Row(2).find("Trace - capture frames") != std::string::npos; },
                  "the help page of Trace");
    tmux.SendKeys({"o", "Escape"});
    WaitForScreen(RowShows(24, QuitPrompt("Escape")), "the quit prompt");
    tmux.SendKeys({"Escape"});
    PaneEnd end = tmux.WaitForEnd();
    ASSERT_TRUE(end.ended) << tmux.Capture().Dump();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, QuitWhileTracingTest, ::testing::Values("simulated", "replay", "pacedReplay"),
                         [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); });

class ControlKeyTest : public LensTest, public ::testing::WithParamInterface<const char*> {};

// The keys that raise signals on a terminal in its usual mode are ordinary
// keys here: the program goes on and still answers the next key.
TEST_P(ControlKeyTest, DoesNotEndTheProgram) {
    StartLens();
    WaitForStartUp();
    tmux.SendKeys({GetParam()});
    tmux.SendText("x");
    WaitForScreen([](const PaneScreen& s) { return s.Row(2).find("Xecute Mode") != std::string::npos; },
                  "the Xecute menu after the control key");
    EXPECT_FALSE(tmux.Ended());

    tmux.SendKeys({"Escape"});
    WaitForScreen(RowShows(24, QuitPrompt("Escape")), "the quit prompt");
    tmux.SendKeys({"Escape"});
    PaneEnd end = tmux.WaitForEnd();
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ControlKeyTest, ::testing::Values("C-c", "C-z", "C-\\"),
                         [](const ::testing::TestParamInfo<const char*>& test) {
                             const std::string key = test.param;
                             return key == "C-c" ? "CtrlC" : key == "C-z" ? "CtrlZ" : "CtrlBackslash";
                         });
}  // namespace
