/*
 * Keeps a grid of character cells up to date from the byte stream a program sends to its terminal.
 * FeedPtyScreen cuts the stream into escape sequences, control bytes and characters; Escape and
 * ControlSequence turn the sequences into cursor moves, erasing and scrolling, while Put writes
 * characters at the cursor. All of them work on one PtyScreen, which must be given its size by
 * ResetPtyScreen before the first bytes are fed. Bytes that end in the middle of a sequence or
 * character wait in pending for the next call.
 */
#include "bench/pty_screen.h"

#include <algorithm>
#include <cstdlib>

namespace {
// The line-drawing set that "ESC ( 0" selects, for the letters curses uses.
std::string LineDrawing(char letter) {
    // A letter without an entry here is shown as itself.
    switch (letter) {
    case 'j': return "\u2518";
    case 'k': return "\u2510";
    case 'l': return "\u250C";
    case 'm': return "\u2514";
    case 'n': return "\u253C";
    case 'q': return "\u2500";
    case 't': return "\u251C";
    case 'u': return "\u2524";
    case 'v': return "\u2534";
    case 'w': return "\u252C";
    case 'x': return "\u2502";
    case 'a': return "\u2592";
    case '`': return "\u25C6";
    case '~': return "\u00B7";
    default: return std::string(1, letter);
    }
}

// Cells lie row after row: with 80 columns, row 2, column 5 is cell 165. Nothing is checked here,
// so callers must pass positions inside the grid.
std::string& Cell(PtyScreen* screen, int row, int column) {
    return screen->cells[static_cast<size_t>(row * screen->columns + column)];
}

// Both ends are included; from greater than to blanks nothing.
void BlankRows(PtyScreen* screen, int from, int to) {
    for (int row = from; row <= to; ++row)
        for (int column = 0; column < screen->columns; ++column) Cell(screen, row, column).assign(1, ' ');
}

// Rows [top, bottom] move up by `count`; blank rows come in below.
void ScrollUp(PtyScreen* screen, int top, int bottom, int count) {
    // A count beyond the region's height is cut to it: 9 lines in a region of 5 rows become 5, so
    // nothing is copied and the whole region is blanked.
    count = std::min(count, bottom - top + 1);
    for (int row = top; row + count <= bottom; ++row)
        for (int column = 0; column < screen->columns; ++column)
            Cell(screen, row, column) = Cell(screen, row + count, column);
    BlankRows(screen, bottom - count + 1, bottom);
}

void ScrollDown(PtyScreen* screen, int top, int bottom, int count) {
    count = std::min(count, bottom - top + 1);
    // Copies from the bottom upwards, the reverse of ScrollUp, because each row's source lies
    // above it and would otherwise be overwritten before it was copied.
    for (int row = bottom; row - count >= top; --row)
        for (int column = 0; column < screen->columns; ++column)
            Cell(screen, row, column) = Cell(screen, row - count, column);
    BlankRows(screen, top, top + count - 1);
}

// Moves down without changing the column. Only the bottom row of the scrolling region scrolls; a
// cursor below the region stops at the last row of the screen.
void LineFeed(PtyScreen* screen) {
    screen->wrapPending = false;
    if (screen->row == screen->bottom)
        ScrollUp(screen, screen->top, screen->bottom, 1);
    else if (screen->row < screen->rows - 1)
        ++screen->row;
}

// The counterpart of LineFeed: the region scrolls down when the cursor is on its top row, and
// elsewhere the cursor goes up until row 0.
void ReverseIndex(PtyScreen* screen) {
    screen->wrapPending = false;
    if (screen->row == screen->top)
        ScrollDown(screen, screen->top, screen->bottom, 1);
    else if (screen->row > 0)
        --screen->row;
}

// Writes one cell and wraps late, as xterm does. On 80 columns the 80th character lands in column
// 79 and only sets wrapPending; the 81st first goes to column 0 of the next row. Wrapping at once
// would scroll the screen as soon as its bottom right cell was filled.
void Put(PtyScreen* screen, const std::string& character) {
    if (screen->wrapPending) {
        screen->column = 0;
        LineFeed(screen);
    }
    Cell(screen, screen->row, screen->column) = character;
    // The repeat sequence passes last itself as the character, so this can be an assignment to
    // itself, which std::string allows.
    screen->last = character;
    if (screen->column == screen->columns - 1)
        screen->wrapPending = true;
    else
        ++screen->column;
}

// Targets outside the screen stop at its edge, so relative moves need no checks of their own. Any
// move also cancels a waiting wrap, so the next character is written where the cursor was put.
void MoveTo(PtyScreen* screen, int row, int column) {
    screen->row = std::clamp(row, 0, screen->rows - 1);
    screen->column = std::clamp(column, 0, screen->columns - 1);
    screen->wrapPending = false;
}

// Parameter `index` of a control sequence, `fallback` when missing or 0
// where 0 means the default.
int Parameter(const std::vector<int>& values, size_t index, int fallback) {
    if (index >= values.size() || values[index] <= 0) return fallback;
    return values[index];
}

void EraseInLine(PtyScreen* screen, int mode) {
    // The cursor's own cell is erased in every mode. With the cursor in column 10 of 80, mode 0
    // blanks 10 to 79, mode 1 blanks 0 to 10 and mode 2 blanks 0 to 79; the cursor stays.
    int from = mode == 0 ? screen->column : 0;
    int to = mode == 1 || mode == 2 ? (mode == 1 ? screen->column : screen->columns - 1) : screen->columns - 1;
    for (int column = from; column <= to; ++column) Cell(screen, screen->row, column).assign(1, ' ');
}

void EraseInDisplay(PtyScreen* screen, int mode) {
    if (mode == 2 || mode == 3) {
        BlankRows(screen, 0, screen->rows - 1);
        return;
    }
    // The cursor's row is erased in part, by the same mode, and the whole rows below it (mode 0)
    // or above it (mode 1) follow.
    EraseInLine(screen, mode);
    if (mode == 0 && screen->row + 1 < screen->rows) BlankRows(screen, screen->row + 1, screen->rows - 1);
    if (mode == 1 && screen->row > 0) BlankRows(screen, 0, screen->row - 1);
}

void ShiftCharacters(PtyScreen* screen, int count, bool insert) {
    const int row = screen->row;
    // No more cells can move than lie from the cursor to the right edge. On a row "abcdef" with
    // the cursor in column 2, inserting 2 gives "ab  cd" and deleting 2 gives "abef  ".
    count = std::min(count, screen->columns - screen->column);
    if (insert) {
        // Runs from the right so that each cell is read before it is overwritten; deleting runs
        // from the left for the same reason.
        for (int column = screen->columns - 1; column - count >= screen->column; --column)
            Cell(screen, row, column) = Cell(screen, row, column - count);
        for (int column = screen->column; column < screen->column + count; ++column) Cell(screen, row, column).assign(1, ' ');
    } else {
        for (int column = screen->column; column + count < screen->columns; ++column)
            Cell(screen, row, column) = Cell(screen, row, column + count);
        for (int column = screen->columns - count; column < screen->columns; ++column) Cell(screen, row, column).assign(1, ' ');
    }
}

void ControlSequence(PtyScreen* screen, const std::vector<int>& values, bool privateMode, char final) {
    const int count = Parameter(values, 0, 1);
    // This must come before the switch: behind a marker such as '?', final letters like 'r', 's'
    // or 'J' mean something else and must not move the cursor or erase cells.
    if (privateMode) return;  // modes: cursor visibility, the alternate screen, keypad
    switch (final) {
    case 'H':
    // Positions count from 1 on the wire and from 0 here: "5;10" goes to row 4, column 9, and no
    // parameters go to the top left corner.
    case 'f': MoveTo(screen, Parameter(values, 0, 1) - 1, Parameter(values, 1, 1) - 1); break;
    case 'A': MoveTo(screen, screen->row - count, screen->column); break;
    case 'B': MoveTo(screen, screen->row + count, screen->column); break;
    case 'C': MoveTo(screen, screen->row, screen->column + count); break;
    case 'D': MoveTo(screen, screen->row, screen->column - count); break;
    case 'E': MoveTo(screen, screen->row + count, 0); break;
    case 'F': MoveTo(screen, screen->row - count, 0); break;
    case 'G':
    case '`': MoveTo(screen, screen->row, count - 1); break;
    case 'd': MoveTo(screen, count - 1, screen->column); break;
    // Read directly and not through Parameter, because 0 is a mode of its own here.
    case 'K': EraseInLine(screen, values.empty() ? 0 : values[0]); break;
    case 'J': EraseInDisplay(screen, values.empty() ? 0 : values[0]); break;
    case 'X':
        for (int column = screen->column; column < std::min(screen->columns, screen->column + count); ++column)
            Cell(screen, screen->row, column).assign(1, ' ');
        break;
    case 'b':
        // Each repeat goes through Put, so it wraps and scrolls like typed text; before any
        // character was written there is nothing to repeat.
        for (int i = 0; i < count && !screen->last.empty(); ++i) Put(screen, screen->last);
        break;
    case '@': ShiftCharacters(screen, count, true); break;
    case 'P': ShiftCharacters(screen, count, false); break;
    case 'L':
        // Inserting lines is a scroll of the part from the cursor's row to the bottom margin; rows
        // above the cursor stay. Outside the region the sequence does nothing.
        if (screen->row >= screen->top && screen->row <= screen->bottom)
            ScrollDown(screen, screen->row, screen->bottom, count);
        break;
    case 'M':
        if (screen->row >= screen->top && screen->row <= screen->bottom)
            ScrollUp(screen, screen->row, screen->bottom, count);
        break;
    case 'S': ScrollUp(screen, screen->top, screen->bottom, count); break;
    case 'T': ScrollDown(screen, screen->top, screen->bottom, count); break;
    case 'r':
        // On 24 rows "3;20" gives rows 2 to 19, and no parameters give the whole screen back.
        // Setting the region also sends the cursor home.
        screen->top = Parameter(values, 0, 1) - 1;
        screen->bottom = std::min(Parameter(values, 1, screen->rows), screen->rows) - 1;
        MoveTo(screen, 0, 0);
        break;
    case 's':
        // The same saved position serves ESC 7 and ESC 8, so either pair overwrites what the other
        // saved.
        screen->savedRow = screen->row;
        screen->savedColumn = screen->column;
        break;
    case 'u': MoveTo(screen, screen->savedRow, screen->savedColumn); break;
    default: break;  // colours and attributes, reports: nothing a cell's text shows
    }
}

// The length of the sequence that starts at `at` ("ESC ..."), 0 when the
// bytes end before it does.
size_t EscapeLength(const std::string& bytes, size_t at) {
    if (at + 1 >= bytes.size()) return 0;
    char kind = bytes[at + 1];
    if (kind == '[') {
        // The first byte from 0x40 to 0x7E ends the sequence, so "ESC [ 12;5H" is 7 bytes long.
        // The search starts behind the '[', which lies in that range itself.
        for (size_t i = at + 2; i < bytes.size(); ++i)
            if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return i - at + 1;
        return 0;
    }
    if (kind == ']') {
        for (size_t i = at + 2; i < bytes.size(); ++i) {
            if (bytes[i] == '\a') return i - at + 1;
            // The string may end in ESC and a backslash; if the bytes stop between these two, the
            // result is 0 and the whole string waits for more.
            if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i - at + 2;
        }
        return 0;
    }
    if (kind == '(' || kind == ')' || kind == '#' || kind == '%') return at + 2 < bytes.size() ? 3 : 0;
    return 2;
}

void Escape(PtyScreen* screen, const std::string& sequence) {
    char kind = sequence[1];
    if (kind == '[') {
        std::vector<int> values;
        bool privateMode = false;
        // -1 means no digit since the last separator, which keeps an empty parameter apart from a
        // written 0 until it is stored.
        int value = -1;
        for (size_t i = 2; i + 1 < sequence.size(); ++i) {
            char c = sequence[i];
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            } else if (c == ';' || c == ':') {
                values.push_back(value < 0 ? 0 : value);
                value = -1;
            } else {
                privateMode = true;  // '?', '>', '=' or an intermediate byte
            }
        }
        // An empty last parameter counts once there was a separator: "5;" gives 5 and 0, ";7"
        // gives 0 and 7. Without digits or separators the list stays empty.
        if (value >= 0 || !values.empty()) values.push_back(value < 0 ? 0 : value);
        ControlSequence(screen, values, privateMode, sequence.back());
        return;
    }
    switch (kind) {
    case '(': screen->graphicsG0 = sequence[2] == '0'; break;
    case ')': screen->graphicsG1 = sequence[2] == '0'; break;
    case '7':
        screen->savedRow = screen->row;
        screen->savedColumn = screen->column;
        break;
    case '8': MoveTo(screen, screen->savedRow, screen->savedColumn); break;
    case 'D': LineFeed(screen); break;
    case 'E':
        screen->column = 0;
        LineFeed(screen);
        break;
    case 'M': ReverseIndex(screen); break;
    // The size is passed by value and so survives the clearing. The bytes still to be handled are
    // in FeedPtyScreen's own string, so they survive it too.
    case 'c': ResetPtyScreen(screen, screen->rows, screen->columns); break;
    default: break;
    }
}

// Judges by the first byte alone. A continuation byte in this place counts as one byte, so the
// feed still moves forward.
size_t Utf8Length(unsigned char first) {
    if (first >= 0xF0) return 4;
    if (first >= 0xE0) return 3;
    if (first >= 0xC0) return 2;
    return 1;
}

void Control(PtyScreen* screen, char c) {
    switch (c) {
    case '\r':
        screen->column = 0;
        screen->wrapPending = false;
        break;
    case '\n':
    case '\v':
    case '\f': LineFeed(screen); break;
    case '\b': MoveTo(screen, screen->row, screen->column - 1); break;
    // Goes to the next multiple of 8: from column 10 to 16. From column 79 of 80 the target 80 is
    // cut back to 79 by MoveTo.
    case '\t': MoveTo(screen, screen->row, (screen->column / 8 + 1) * 8); break;
    case 0x0E: screen->shiftedOut = true; break;
    case 0x0F: screen->shiftedOut = false; break;
    default: break;  // the bell and the rest
    }
}
}  // namespace

void ResetPtyScreen(PtyScreen* screen, int rows, int columns) {
    *screen = PtyScreen{};
    screen->rows = rows;
    screen->columns = columns;
    screen->cells.assign(static_cast<size_t>(rows * columns), " ");
    // The scrolling region starts as the whole screen; top is already 0.
    screen->bottom = rows - 1;
}

void FeedPtyScreen(PtyScreen* screen, const std::string& received) {
    std::string bytes = screen->pending + received;
    screen->pending.clear();
    size_t at = 0;
    while (at < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[at]);
        if (c == 0x1B) {
            size_t length = EscapeLength(bytes, at);
            // An unfinished sequence leaves the loop with `at` still on its ESC, so it is kept
            // from its first byte and measured again with the next bytes.
            if (length == 0) break;
            Escape(screen, bytes.substr(at, length));
            at += length;
        } else if (c < 0x20 || c == 0x7F) {
            Control(screen, static_cast<char>(c));
            ++at;
        } else if (c < 0x80) {
            // The character set matters only for single-byte characters; shiftedOut picks which of
            // the two sets applies.
            bool graphics = screen->shiftedOut ? screen->graphicsG1 : screen->graphicsG0;
            Put(screen, graphics ? LineDrawing(static_cast<char>(c)) : std::string(1, static_cast<char>(c)));
            ++at;
        } else {
            size_t length = Utf8Length(c);
            if (at + length > bytes.size()) break;
            Put(screen, bytes.substr(at, length));
            at += length;
        }
    }
    // Empty when everything was used up, since `at` then equals the size.
    screen->pending = bytes.substr(at);
}

// A row outside 1 to rows gives an empty string. Line-drawing and other non-ASCII cells take
// several bytes, so the text can be longer than the number of columns and a byte offset is not a
// column.
std::string PtyScreenRow(const PtyScreen& screen, int row) {
    std::string text;
    if (row < 1 || row > screen.rows) return text;
    for (int column = 0; column < screen.columns; ++column)
        text += screen.cells[static_cast<size_t>((row - 1) * screen.columns + column)];
    return text;
}
