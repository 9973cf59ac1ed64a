// The console on a real terminal, through wide-character ncurses.
//
// The program draws into the console's cells; this side pushes the cells
// that changed into curses when the program flushes, and curses sends the
// terminal only the differences. After a resize everything is repainted
// from the console's cells: the program's drawing does not run again.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/exit.h"
#include "platform/key_source.h"
#include "platform/terminal.h"
#include "platform/terminal_keys.h"

namespace {
constexpr int kNeededRows = 24;  // the program never uses row 25
constexpr int kEscapeDelayMilliseconds = 25;
constexpr int kSequenceGapMilliseconds = 30;
constexpr int kNothingWaiting = -2;
constexpr int kBrokenCharacter = 0xFFFD;  // the replacement character, which code page 437 lacks
// Blocking reads that fail one after another: the terminal is gone.
constexpr int kMaxFailedReads = 100;

struct Terminal {
    bool screenMade = false;
    bool opened = false;
    bool utf8 = false;
    bool holding = false;  // too small: the request to enlarge is shown
    bool repaintAll = false;
    int shownVisibility = -1;  // what curs_set was last told
    int pendingKey = -1;       // read by keyWaiting, owed to readKey
    bool haveUnread = false;   // an input looked at and put back
    TerminalInput unread{};
    int failedReads = 0;
    bool monochromeKnown = false;
    bool monochrome = false;
    bool haveShellModes = false;
    termios shellModes{};
    TerminalPalette palette{};
    TerminalKeyBindings keys{};
    bool dirty[kConsoleRows][kConsoleColumns]{};
    ConsoleCell shown[kConsoleRows][kConsoleColumns]{};
};

Terminal terminal;

int OutputFd() { return isatty(STDOUT_FILENO) ? STDOUT_FILENO : KeyDescriptor(); }

// --- Before the screen is taken ---------------------------------------------

int ReadByte(int fd, int waitMilliseconds) {
    pollfd poller{fd, POLLIN, 0};
    if (waitMilliseconds >= 0 && poll(&poller, 1, waitMilliseconds) <= 0) return -1;
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(fd, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && errno == EINTR) continue;
        return -1;
    }
}

// The rest of a key that sends several bytes: an escape sequence, or the
// continuation bytes of a UTF-8 character (decoded into code page 437).
int FinishKey(int fd, int first) {
    if (first == 27) {
        while (ReadByte(fd, kSequenceGapMilliseconds) >= 0) {}
        return 27;
    }
    int following = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (following == 0) return first;
    char32_t unicode = static_cast<char32_t>(first & (0x3F >> following));
    for (int i = 0; i < following; ++i) {
        int next = ReadByte(fd, kSequenceGapMilliseconds);
        if (next < 0 || (next & 0xC0) != 0x80) return first;
        unicode = unicode << 6 | static_cast<char32_t>(next & 0x3F);
    }
    int byte = Cp437FromUnicode(unicode);
    return byte >= 0 ? byte : first;
}

// One key from the tty in raw mode, the modes put back afterwards: for the
// start-up notice that waits for a key before the screen is taken.
int ReadKeyBeforeOpen() {
    int fd = KeyDescriptor();
    termios saved{};
    bool isTty = tcgetattr(fd, &saved) == 0;
    if (isTty) {
        termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        TerminalArmSignals(fd, &saved, false);
        tcsetattr(fd, TCSANOW, &raw);
    }
    int key = kNoConsoleKey;
    while (key == kNoConsoleKey) {
        int first = ReadByte(fd, -1);
        if (first < 0) {
            key = 13;  // no input will ever come: let the program go on
            break;
        }
        key = TerminalConsoleKey({false, FinishKey(fd, first)}, terminal.keys);
    }
    if (isTty) {
        tcsetattr(fd, TCSANOW, &saved);
        TerminalDisarmSignals();
    }
    return key;
}

bool KeyWaitingBeforeOpen() {
    pollfd poller{KeyDescriptor(), POLLIN, 0};
    return poll(&poller, 1, 0) > 0;
}

// --- Drawing ----------------------------------------------------------------

bool LargeEnough() { return LINES >= kNeededRows && COLS >= kConsoleColumns; }

// One line from the top left (word-wrapped only below 40 columns).
void ShowEnlargeRequest() {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Please enlarge to %d x %d (now %d x %d)", kConsoleColumns, kNeededRows, COLS, LINES);
    clear();
    attrset(A_NORMAL);
    const char* rest = text;
    auto width = static_cast<size_t>(std::max(COLS, 1));
    for (int row = 0; *rest != '\0' && row < LINES; ++row) {
        size_t take = std::strlen(rest);
        if (take > width) {
            take = width;
            while (take > 0 && rest[take] != ' ') --take;
            if (take == 0) take = width;
        }
        mvaddnstr(row, 0, rest, static_cast<int>(take));
        rest += take;
        while (*rest == ' ') ++rest;
    }
    refresh();
}

void DrawCell(int row, int column) {
    const ConsoleCell& cell = consoleState.cells[row][column];
    cchar_t glyph;
    TerminalGlyph(cell.character, TerminalLook(cell.attribute, terminal.palette), terminal.utf8,
                  &glyph);
    // The last cell of the screen cannot advance the cursor and says so; it
    // is drawn all the same.
    mvadd_wch(row, column, &glyph);
}

bool SameCell(const ConsoleCell& a, const ConsoleCell& b) {
    return a.character == b.character && a.attribute == b.attribute;
}

// Cells the program wrote with what they already showed cost nothing.
void PushCells() {
    int rows = std::min(LINES, kConsoleRows);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < kConsoleColumns; ++column) {
            const ConsoleCell& cell = consoleState.cells[row][column];
            bool wanted = terminal.repaintAll || (terminal.dirty[row][column] &&
                                                  !SameCell(cell, terminal.shown[row][column]));
            terminal.dirty[row][column] = false;
            if (!wanted) continue;
            DrawCell(row, column);
            terminal.shown[row][column] = cell;
        }
    terminal.repaintAll = false;
}

void PlaceCursor() {
    move(std::min(consoleState.row, LINES) - 1, consoleState.column - 1);
    int visibility = consoleState.cursorVisible ? 1 : 0;
    if (visibility == terminal.shownVisibility) return;
    curs_set(visibility);
    terminal.shownVisibility = visibility;
}

void TerminalFlush() {
    if (!terminal.opened || terminal.holding) return;
    PushCells();
    PlaceCursor();
    refresh();
}

// What the terminal kept through a resize is not trusted: curses clears it
// and draws every cell.
void Repaint() {
    clear();
    terminal.repaintAll = true;
    TerminalFlush();
}

void HandleResize() {
    terminal.holding = !LargeEnough();
    if (terminal.holding)
        ShowEnlargeRequest();
    else
        Repaint();
}

// --- Keys -------------------------------------------------------------------

// A typed character as the program's byte: code page 437 for what lies
// beyond ASCII, or -1 when it has no such byte.
int TypedByte(wint_t character) {
    if (character < 0x80) return static_cast<int>(character);
    return Cp437FromUnicode(static_cast<char32_t>(character));
}

// The character whose UTF-8 form begins with the byte `lead`, its other
// bytes read one at a time: curses's own decoding waits without end for a
// sequence that is never finished, and every key after it is lost. A byte
// that cannot go on the sequence is left for the next read, and the broken
// sequence is no character.
int Utf8Character(int lead) {
    int following = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (following < 0) return kBrokenCharacter;  // a continuation byte, or no lead byte at all
    auto character = static_cast<char32_t>(lead & (0x3F >> following));
    timeout(kSequenceGapMilliseconds);
    for (int i = 0; i < following; ++i) {
        int next = getch();
        if (next == ERR) return kBrokenCharacter;
        if (next > 0xFF || (next & 0xC0) != 0x80) {
            ungetch(next);
            return kBrokenCharacter;
        }
        character = character << 6 | static_cast<char32_t>(next & 0x3F);
    }
    return static_cast<int>(character);
}

// One read from curses as it came: a key code, or a character (a wide
// character in a UTF-8 locale, else a byte); first the one put back.
bool ReadInput(bool wait, TerminalInput* input) {
    if (terminal.haveUnread) {
        terminal.haveUnread = false;
        *input = terminal.unread;
        return true;
    }
    timeout(wait ? -1 : 0);
    int value = getch();
    if (value == ERR) return false;
    if (value > 0xFF) {
        *input = {true, value};
        return true;
    }
    if (terminal.utf8 && value >= 0x80) value = Utf8Character(value);
    *input = {false, value};
    return true;
}

void UnreadInput(const TerminalInput& input) {
    terminal.unread = input;
    terminal.haveUnread = true;
}

// The character as the program's byte, -1 when it has none.
TerminalInput InProgramTerms(TerminalInput input) {
    if (input.isKeyCode || input.value < 0x80) return input;
    if (terminal.utf8) return {false, TypedByte(static_cast<wint_t>(input.value))};
    // A byte of the locale's own character set, if it names one.
    wint_t wide = btowc(input.value);
    return {false, wide == WEOF ? input.value : TypedByte(wide)};
}

// The rest of an escape sequence curses does not know: "[" parameters and a
// final byte, or "O" and one byte.
void DropSequenceRest(int introducer) {
    TerminalInput next{};
    int left = introducer == 'O' ? 1 : 32;
    while (left-- > 0 && ReadInput(false, &next)) {
        if (next.isKeyCode) {
            UnreadInput(next);
            return;
        }
        if (introducer == 'O') return;
        if (next.value == '[' && left == 31) continue;  // the linux console's "\033[[A"
        if (next.value >= 0x40 && next.value <= 0x7E) return;
    }
}

// Esc alone, or the start of a sequence curses did not know: its rest is
// already waiting, as curses waited the escape delay for it. Such a sequence
// is dropped rather than read as Esc and letters.
int EscapeKey() {
    TerminalInput next{};
    if (!ReadInput(false, &next)) return 27;
    if (!next.isKeyCode && (next.value == '[' || next.value == 'O')) {
        DropSequenceRest(next.value);
        return kNoConsoleKey;
    }
    UnreadInput(next);
    return 27;
}

// The next console key, kNoConsoleKey for input that was no key of the
// program's (or came while holding), kNothingWaiting when !wait and none.
int NextKey(bool wait) {
    TerminalInput input{};
    if (!ReadInput(wait, &input)) {
        if (!wait) return kNothingWaiting;
        if (++terminal.failedReads >= kMaxFailedReads) PlatformExit(128 + SIGHUP);
        return kNoConsoleKey;
    }
    terminal.failedReads = 0;
    if (input.isKeyCode && input.value == KEY_RESIZE) {
        HandleResize();
        return kNoConsoleKey;
    }
    if (terminal.holding) return kNoConsoleKey;
    if (!input.isKeyCode && input.value == 27) return EscapeKey();
    return TerminalConsoleKey(InProgramTerms(input), terminal.keys);
}

// --- The driver -------------------------------------------------------------

// Only the character set comes from the environment: the program's numbers,
// dates, sorting and messages keep their own form.
void TakeCharacterSetFromEnvironment() {
    std::setlocale(LC_ALL, "");
    for (int category : {LC_NUMERIC, LC_COLLATE, LC_MONETARY, LC_TIME, LC_MESSAGES})
        std::setlocale(category, "C");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// What curses reads the keys from.
std::FILE* KeyStream() {
    if (!KeysAreFromTty()) return stdin;
    std::FILE* tty = fdopen(KeyDescriptor(), "r");
    if (tty == nullptr) PlatformFatal("lens: the keys cannot be read from /dev/tty\n", 1);
    return tty;
}

void MakeScreen() {
    TakeCharacterSetFromEnvironment();
    TerminalRememberSignals();
    terminal.haveShellModes = tcgetattr(OutputFd(), &terminal.shellModes) == 0;
    if (newterm(nullptr, stdout, KeyStream()) == nullptr)
        PlatformFatal("lens: the terminal type in TERM is not known here\n", 1);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    meta(stdscr, TRUE);  // all eight bits of what is typed
    // Esc must answer at once; a user's ESCDELAY still wins.
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMilliseconds);
    terminal.palette = TerminalSetUpColours();
    terminal.monochrome = terminal.palette.mode == TerminalColourMode::monochrome;
    terminal.monochromeKnown = true;
    TerminalBindKeys(&terminal.keys);
    terminal.screenMade = true;
}

// Taken again after a close, curses resumes on the next refresh.
void TerminalOpen() {
    if (terminal.opened) return;
    if (!terminal.screenMade) MakeScreen();
    TerminalArmSignals(OutputFd(), terminal.haveShellModes ? &terminal.shellModes : nullptr, true);
    terminal.opened = true;
    terminal.pendingKey = -1;
    terminal.haveUnread = false;
    terminal.shownVisibility = -1;
    terminal.repaintAll = true;
    terminal.holding = !LargeEnough();
    if (terminal.holding) ShowEnlargeRequest();
}

void TerminalClose() {
    if (!terminal.opened) return;
    terminal.opened = false;
    endwin();
    TerminalDisarmSignals();
    std::fflush(stdout);
}

bool TerminalIsMonochrome() {
    if (!terminal.monochromeKnown) {
        terminal.monochrome = TerminalDescriptionIsMonochrome(OutputFd());
        terminal.monochromeKnown = true;
    }
    return terminal.monochrome;
}

void TerminalCellsChanged(int row, int firstColumn, int lastColumn) {
    if (row < 1 || row > kConsoleRows) return;
    int first = std::max(firstColumn, 1);
    int last = std::min(lastColumn, kConsoleColumns);
    for (int column = first; column <= last; ++column) terminal.dirty[row - 1][column - 1] = true;
}

// The cursor is placed on every flush.
void TerminalCursorChanged() {}

int TerminalReadKey() {
    if (!terminal.opened) return ReadKeyBeforeOpen();
    if (terminal.pendingKey >= 0) {
        int key = terminal.pendingKey;
        terminal.pendingKey = -1;
        return key;
    }
    for (;;) {
        int key = NextKey(true);
        if (key >= 0) return key;
    }
}

bool TerminalKeyWaiting() {
    if (!terminal.opened) return KeyWaitingBeforeOpen();
    while (terminal.pendingKey < 0) {
        int key = NextKey(false);
        if (key == kNothingWaiting) return false;
        if (key >= 0) terminal.pendingKey = key;
    }
    return true;
}

void TerminalWriteStandardOutput(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}
}  // namespace

const ConsoleDriver terminalConsoleDriver = {
    "terminal",           TerminalOpen,          TerminalClose, TerminalIsMonochrome,
    TerminalCellsChanged, TerminalCursorChanged, TerminalFlush, TerminalReadKey,
    TerminalKeyWaiting,   TerminalWriteStandardOutput, TerminalUsable,
    [] { beep(); },
};
