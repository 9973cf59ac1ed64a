// The real program in a tmux pane of its own, started in a scratch working
// directory, and the screens it must show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/pane_screen.h"
#include "tests/support/tmux_session.h"

extern const char kLensBinary[];
// The copy of the help file that the build puts beside the executable.
extern const char kHelpBesideBinary[];

extern const std::string kTopCaption;
extern const std::string kTitleLine;
extern const std::string kConfigCaption;
constexpr int kTopConfig = 2;  // the item of the top bar current at start-up

// The opening of a help topic as the help file holds it.
struct HelpTopic {
    std::string title;
    std::vector<std::string> lines;  // its text lines, comments left out
};
// The first topic whose label line begins with `label`.
bool ReadHelpTopic(const std::string& path, const std::string& label, HelpTopic* topic);

// `env` and its arguments, to go before a command that tmux starts in a
// pane: the environment every pane's program gets.
extern const std::vector<std::string> kPaneEnvironment;

// The first question of start-up, the frame size, on the bottom row.
bool IsFrameSizeQuestion(const PaneScreen& screen);
// Start-up is over and the program waits for the first menu key.
bool IsStartUpScreen(const PaneScreen& screen);
// The quit prompt for Esc or F3, as row 24 shows it.
std::string QuitPrompt(const std::string& key);
// The text as the program centres it between the borders of row 2
// (columns 2 to 79).
std::string Centred(const std::string& text);
// The words of a text, as blanks and line ends part them: "rc=0" among a
// screen's words is the shell's report of the program's status.
std::set<std::string> Words(const std::string& text);

// A program still running when the test ends is ended by SIGTERM and must
// end by it (status 143); one that ended before must have been looked at.
class LensTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program alone in the pane, so that the pane's end is its end.
    void StartLens(int rows = 25, int columns = 80, const std::vector<std::string>& arguments = {});
    // The program under a shell that then prints its status and the tty's
    // modes ("rc=N" and the output of stty -a), reads a line from the
    // terminal and shows it ("read=" and the line). The shell starts it
    // with these variable assignments before it and redirections after it.
    void StartLensInShell(int rows = 25, int columns = 80, const std::vector<std::string>& arguments = {},
                          const std::string& assignments = "", const std::string& redirections = "");
    // Waits for the start-up screen; a frame-size question on the way is
    // answered with Enter, the default.
    PaneScreen WaitForStartUp();
    // Waits for `done`; on a timeout the test fails with the screen seen.
    PaneScreen WaitForScreen(const PaneScreen::Predicate& done, const std::string& what);
    // The pid of the program itself, under the shell or not.
    pid_t LensPid();

    void WriteFile(const std::string& name, const std::string& text);

    // The top bar with item `item` highlighted in `highlight`.
    void ExpectTopBar(const PaneScreen& screen, int item, uint8_t highlight);
    // A submenu bar without highlight: black on grey, hot letters white.
    // The colours are checked up to column lastColumn.
    void ExpectPlainSubmenu(const PaneScreen& screen, const std::string& caption, int lastColumn = 80);
    // The two double-line frames, rows 1 to 3 and 4 to 21, with their colours.
    void ExpectFrames(const PaneScreen& screen);
    void ExpectTitleLine(const PaneScreen& screen);

    // Any command alone in the pane, in the scratch directory, with the
    // environment StartLens gives lens.
    void Start(const std::vector<std::string>& command, int rows, int columns);

    std::string directory;
    TmuxSession tmux;
    bool inShell = false;

private:
    void EndLensUnderTheShell();
};
