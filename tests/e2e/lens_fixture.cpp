/*
 * Runs the program in a tmux pane inside a fresh temporary directory and checks what the pane
 * shows, cell by cell and colour by colour. SetUp makes the directory, then a test starts the
 * program either as the pane's own process or under a shell, and inShell records which of the two
 * it was. LensPid and TearDown read that flag to find the program and to end it. The waiting
 * functions hand back a screen, which the Expect functions compare with the captions, frames and
 * attributes given here.
 */
#include "tests/e2e/lens_fixture.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"

const char kLensBinary[] = LENS_BINARY;
const char kHelpBesideBinary[] = LENS_HELP_BESIDE_BINARY;

// Items start every ten columns with their hot letter in the third column of each slot;
// ExpectTopBar and ExpectPlainSubmenu compute colours from that spacing, so a changed caption must
// keep it.
const std::string kTopCaption = "  Output    Xecute    Config    Files     Reset     Help    ";
const std::string kTitleLine = "            Harbour Framewise Ver[3.01]           [Ethernet]";
const std::string kConfigCaption = "  Appear    Hi-lite   Locate    Trace     Start     End       Mode      ";

namespace {
constexpr uint8_t kHeader = 0x30, kHotOnCyan = 0x3F, kMenu = 0x70, kMenuHot = 0x7F, kFrame = 0x03;

// The glyph is a string because a box-drawing character takes several bytes in UTF-8.
std::string Repeated(const std::string& glyph, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
}

}  // namespace

// Nothing of the test's own environment may change what the program sees:
// LINES and COLUMNS would override the pane's size in curses, ESCDELAY
// the program's answer to Esc, and sudo's SUDO_UID and SUDO_GID the user
// a program started as root becomes.
const std::vector<std::string> kPaneEnvironment = {
    "env",  "-u", "LINES", "-u", "COLUMNS", "-u", "ESCDELAY", "-u", "TMUX", "-u", "SUDO_UID", "-u", "SUDO_GID",
    "TERM=tmux-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

// The question stands on row 23, where the top bar comes later, so this and IsStartUpScreen cannot
// both hold for one screen.
bool IsFrameSizeQuestion(const PaneScreen& screen) {
    return screen.Row(23).find("Specify Frame Size") != std::string::npos;
}

// The label matches as a prefix and the first such line wins; the rest of that line, less leading
// spaces, is the title. False means that no line matched or the file could not be read, and the
// topic is then empty.
bool ReadHelpTopic(const std::string& path, const std::string& label, HelpTopic* topic) {
    std::ifstream file(path);
    std::string line;
    bool inTopic = false;
    *topic = {};
    while (std::getline(file, line)) {
        // With DOS line ends getline leaves the carriage return, which would spoil comparisons
        // with screen rows.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!inTopic) {
            if (line.compare(0, label.size(), label) != 0) continue;
            size_t title = line.find_first_not_of(' ', label.size());
            topic->title = title == std::string::npos ? "" : line.substr(title);
            inTopic = true;
            continue;
        }
        // The next label ends the topic. The topic's own label line never gets here, as the branch
        // above goes on to the next line.
        if (!line.empty() && line[0] == ':') break;
        if (!line.empty() && line[0] == '*') continue;
        topic->lines.push_back(line);
    }
    return inTopic;
}

bool IsStartUpScreen(const PaneScreen& screen) {
    return screen.Row(23) == Padded(kTopCaption) && screen.Row(2).find("Configuration Mode") != std::string::npos &&
           screen.Row(24).find("Ver[3.01]") != std::string::npos;
}

std::string QuitPrompt(const std::string& key) { return key == "Escape" ? "  <ESC> to quit  " : "  F3 to quit  "; }

// Counts cells, not bytes. An odd space left over goes to the right: 5 cells get 36 blanks before
// and 37 behind. Text of 78 cells or more gets no indent, which also keeps the unsigned
// subtraction from wrapping.
std::string Centred(const std::string& text) {
    size_t length = CellCount(text);
    size_t before = length < 78 ? (78 - length) / 2 : 0;
    return Padded(std::string(before, ' ') + text, 78);
}

std::set<std::string> Words(const std::string& text) {
    std::istringstream stream(text);
    std::set<std::string> words;
    std::string word;
    while (stream >> word) words.insert(word);
    return words;
}

void LensTest::SetUp() {
    std::string reason;
    // The skip returns from this function with directory still empty, which TearDown takes as
    // nothing to undo. A derived SetUp must check for it before going on.
    if (!TmuxSession::Available(&reason)) GTEST_SKIP() << reason;
    // Under /tmp whatever TMPDIR says: the Files title shows the working
    // directory only up to 29 characters.
    char name[] = "/tmp/lens-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory = name;
}

void LensTest::TearDown() {
    if (directory.empty()) return;
    // The program goes first, while its working directory still exists.
    if (inShell) EndLensUnderTheShell();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

// The pane's own program is ended by the session (TmuxSession); under the
// shell, the program is ended the same way here, and the shell shows its
// status.
void LensTest::EndLensUnderTheShell() {
    pid_t lens = LensPid();
    // Besides meaning that the program has ended, zero or a negative number would make kill signal
    // whole groups of processes.
    if (lens <= 0) return;
    kill(lens, SIGTERM);
    // The shell prints the status before the tty's modes, so both texts together show that the
    // report has got that far.
    PaneScreen screen = WaitForScreen([](const PaneScreen& s) { return s.Contains("rc=") && s.Contains("icanon"); },
                                      "the shell after the program, still running at the test's end, got SIGTERM");
    // A shell reports death by a signal as 128 plus its number: 143 for SIGTERM, which is 15.
    EXPECT_TRUE(screen.Contains("rc=" + std::to_string(128 + SIGTERM))) << screen.Dump();
}

void LensTest::Start(const std::vector<std::string>& command, int rows, int columns) {
    // env replaces itself with the command, so the process id stays the same; LensPid counts on
    // this when there is no shell.
    std::vector<std::string> argv = kPaneEnvironment;
    argv.insert(argv.end(), command.begin(), command.end());
    PaneSpec pane;
    pane.directory = directory;
    pane.columns = columns;
    pane.rows = rows;
    std::string error;
    ASSERT_TRUE(tmux.Start(pane, argv, &error)) << "tmux could not start the pane: " << error;
}

void LensTest::StartLens(int rows, int columns, const std::vector<std::string>& arguments) {
    inShell = false;
    std::vector<std::string> command = {kLensBinary};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Start(command, rows, columns);
}

void LensTest::StartLensInShell(int rows, int columns, const std::vector<std::string>& arguments,
                                const std::string& assignments, const std::string& redirections) {
    inShell = true;
    // The shell stays to the end of the test: tmux can lose the last output
    // of a pane whose program has just ended.
    std::vector<std::string> command = {
        "sh", "-c",
        assignments + " \"$0\" \"$@\" " + redirections +
            "; echo \"rc=$?\"; stty -a; read line; echo \"read=$line\"; read line",
        kLensBinary};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Start(command, rows, columns);
}

PaneScreen LensTest::WaitForScreen(const PaneScreen::Predicate& done, const std::string& what) {
    return tmux.WaitForScreen(done, what);
}

PaneScreen LensTest::WaitForStartUp() {
    PaneScreen screen = WaitForScreen(
        [](const PaneScreen& s) { return IsStartUpScreen(s) || IsFrameSizeQuestion(s); },
        "the start-up screen");
    // Enter is sent only when the question is there; otherwise the key would go to the menus.
    if (!IsFrameSizeQuestion(screen)) return screen;
    tmux.SendKeys({"Enter"});
    return WaitForScreen(IsStartUpScreen, "the start-up screen after the frame size");
}

pid_t LensTest::LensPid() {
    pid_t pane = tmux.PanePid();
    if (!inShell) return pane;
    std::string name = std::filesystem::path(kLensBinary).filename().string();
    return FindChild(pane, name.substr(0, 15));  // the kernel keeps 15 characters of a name
}

void LensTest::WriteFile(const std::string& name, const std::string& text) {
    std::ofstream file(directory + "/" + name, std::ios::binary);
    file << text;
    ASSERT_TRUE(file.good()) << "cannot write " << name;
}

void LensTest::ExpectTopBar(const PaneScreen& screen, int item, uint8_t highlight) {
    EXPECT_ROW(screen, 23, kTopCaption);
    for (int column = 1; column <= 80; ++column) {
        uint8_t expected = kHeader;
        bool inCaption = column <= static_cast<int>(kTopCaption.size());
        if (inCaption && (column - 1) / 10 == item) expected = highlight;
        else if (inCaption && (column - 1) % 10 == 2) expected = kHotOnCyan;
        ::testing::AssertionResult look = RowHasAttribute(screen, 23, column, column, expected);
        if (look) continue;
        ADD_FAILURE() << "top bar: " << look.message();
        return;
    }
}

void LensTest::ExpectPlainSubmenu(const PaneScreen& screen, const std::string& caption, int lastColumn) {
    EXPECT_ROW(screen, 22, caption);
    int length = static_cast<int>(CellCount(caption));
    for (int column = 1; column <= lastColumn; ++column) {
        uint8_t expected = column <= length && (column - 1) % 10 == 2 ? kMenuHot : kMenu;
        ::testing::AssertionResult look = RowHasAttribute(screen, 22, column, column, expected);
        if (look) continue;
        ADD_FAILURE() << "submenu bar: " << look.message();
        return;
    }
}

void LensTest::ExpectFrames(const PaneScreen& screen) {
    const std::string line = Repeated("═", 78);
    EXPECT_ROW(screen, 1, "╔" + line + "╗");
    EXPECT_ROW(screen, 3, "╚" + line + "╝");
    EXPECT_ROW(screen, 4, "╔" + line + "╗");
    EXPECT_ROW(screen, 21, "╚" + line + "╝");
    for (int row = 2; row <= 20; ++row) {
        if (row == 3 || row == 4) continue;
        std::string sides = screen.Row(row, 1, 1) + screen.Row(row, 80, 80);
        EXPECT_EQ(sides, "║║") << "the sides of row " << row << "\n" << screen.Dump();
        if (row == 2) continue;
        EXPECT_TRUE(RowHasAttribute(screen, row, 1, 1, kFrame));
        EXPECT_TRUE(RowHasAttribute(screen, row, 80, 80, kFrame));
    }
    for (int row : {1, 2, 3}) EXPECT_TRUE(RowHasAttribute(screen, row, 1, 80, kHeader));
    for (int row : {4, 21}) EXPECT_TRUE(RowHasAttribute(screen, row, 1, 80, kFrame));
}

void LensTest::ExpectTitleLine(const PaneScreen& screen) {
    EXPECT_ROW(screen, 24, kTitleLine);
    EXPECT_TRUE(RowHasAttribute(screen, 24, 1, 80, kMenu));
}
