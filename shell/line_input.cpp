#include "shell/line_input.h"

#include <cstring>

#include "shell/screen.h"
#include "shell/upcalls.h"

char InputBuffer[kInputLength + 1];
uint16_t NonDigitCount;
char ChooserSelection[kInputLength + 1];

namespace {
constexpr uint8_t KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESC = 27;
constexpr uint8_t SCAN_SHIFT_TAB = 15, SCAN_F3 = 61, SCAN_HOME = 71, SCAN_UP = 72, SCAN_LEFT = 75,
                  SCAN_RIGHT = 77, SCAN_END = 79, SCAN_DOWN = 80;
constexpr int16_t kChooserRow = 8;  // names in a chooser row

struct Chooser {
    const char* pattern;
    int16_t selection;
    int16_t last;
};

// The chooser's new selection for a cursor key, or the old one.
int16_t MovedSelection(const Chooser& chooser, uint8_t scan) {
    // A move that would leave the range 0 to last changes nothing. Up from 10 gives 2, but from 7
    // it stays; with last 16, Down from 8 gives 16 and from 9 stays, since 17 is too far.
    int16_t selection = chooser.selection;
    switch (scan) {
    case SCAN_LEFT: return selection != 0 ? static_cast<int16_t>(selection - 1) : selection;
    case SCAN_RIGHT:
    case SCAN_SHIFT_TAB: return selection < chooser.last ? static_cast<int16_t>(selection + 1) : selection;
    case SCAN_UP: return selection >= kChooserRow ? static_cast<int16_t>(selection - kChooserRow) : selection;
    case SCAN_DOWN:
        return selection + kChooserRow <= chooser.last ? static_cast<int16_t>(selection + kChooserRow) : selection;
    case SCAN_HOME: return 0;
    case SCAN_END: return chooser.last;
    default: return selection;
    }
}

bool IsChooserKey(uint8_t scan) {
    return scan == SCAN_LEFT || scan == SCAN_RIGHT || scan == SCAN_SHIFT_TAB || scan == SCAN_UP ||
           scan == SCAN_DOWN || scan == SCAN_HOME || scan == SCAN_END;
}

// Where the typed line shows: from the column where typing began to the
// last column that the row's clearing blanks, which the cursor keeps for
// itself. A line longer than the field shows its last characters, so the
// echo never reaches the right border or wraps into the next row, while
// InputBuffer keeps the whole line.
struct Echo {
    int row;
    int first;  // the first character's column
    int width;  // characters shown at most
};

Echo EchoAtTheCursor() {
    Echo echo{};
    GetRowColumn(&echo.row, &echo.first);
    int lastColumn = echo.row <= kWorkLastRow ? 79 : 80;
    echo.width = lastColumn > echo.first ? lastColumn - echo.first : 0;
    return echo;
}

// The last characters of the line's first n, as many as the field shows.
void ShowTail(const Echo& echo, int n) {
    int shown = n < echo.width ? n : echo.width;
    GotoRowColumn(echo.row, echo.first);
    WriteChars(InputBuffer + (n - shown), static_cast<size_t>(shown));
}

// Character n of the line was just stored.
void EchoTyped(const Echo& echo, int n) {
    if (n <= echo.width) WriteChars(InputBuffer + n - 1, 1);
    else ShowTail(echo, n);
}

// The line had n characters and loses its last: while the whole line fits,
// the cursor steps back over a blank; a longer one brings back the
// character before its shown part.
void EchoErased(const Echo& echo, int n) {
    if (n > echo.width) {
        ShowTail(echo, n - 1);
        return;
    }
    int row = 0, column = 0;
    GetRowColumn(&row, &column);
    GotoRowColumn(row, column - 1);
    WriteChars(" ", 1);
    GotoRowColumn(row, column - 1);
}
}  // namespace

int16_t LineInput(const char* pattern) {
    int n = 0;
    NonDigitCount = 0;
    Chooser chooser{pattern, 0, -1};
    bool choosing = pattern[0] != '\0';
    Echo echo = EchoAtTheCursor();
    if (choosing) chooser.last = shellUpcalls.chooseFile(pattern, 0);
    for (;;) {
        if (n == kInputLength) break;  // the 80th character accepts the line
        uint8_t key = ReadKey();
        if (key == 0) {
            uint8_t scan = ReadKey();
            if (scan == SCAN_F3) return -1;
            if (choosing && IsChooserKey(scan)) {
                chooser.selection = MovedSelection(chooser, scan);
                chooser.last = shellUpcalls.chooseFile(pattern, chooser.selection);
            }
            continue;
        }
        if (key == KEY_BACKSPACE) {
            if (n != 0) {
                EchoErased(echo, n);
                --n;
            }
            continue;
        }
        if (key == KEY_ENTER) {
            if (n == 0 && choosing) {
                std::strcpy(InputBuffer, ChooserSelection);
                return 0;
            }
            break;
        }
        if (key == KEY_ESC) return -1;
        if (key < '0' || key > '9') ++NonDigitCount;
        InputBuffer[n++] = static_cast<char>(key);
        EchoTyped(echo, n);
    }
    InputBuffer[n] = '\0';
    return 0;
}
