/*
 * Reads keys one at a time into InputBuffer, echoing each stored character, until Enter, a full
 * line or a cancel ends the loop. With a pattern, the cursor keys move a selection index instead,
 * and every such key hands the new index to the chooseFile upcall, whose result becomes the new
 * upper bound. Enter on an empty line then takes the text from ChooserSelection.
 */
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

void EraseLastCharacter() {
    int row = 0, column = 0;
    GetRowColumn(&row, &column);
    // The blank moves the cursor on again, hence the second step back. The caller makes sure there
    // is a character to erase.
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
    if (choosing) chooser.last = shellUpcalls.chooseFile(pattern, 0);
    for (;;) {
        if (n == kInputLength) break;  // the 80th character accepts the line
        uint8_t key = ReadKey();
        if (key == 0) {
            // The scan code is read in any case; left in the input, Up's 72 would be taken for a
            // typed 'H'.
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
                EraseLastCharacter();
                --n;
            }
            continue;
        }
        if (key == KEY_ENTER) {
            if (n == 0 && choosing) {
                // n is also 0 when everything typed was deleted again, so the chooser's entry
                // still applies then.
                std::strcpy(InputBuffer, ChooserSelection);
                return 0;
            }
            break;
        }
        if (key == KEY_ESC) return -1;
        if (key < '0' || key > '9') ++NonDigitCount;
        // Characters go straight into the global buffer, so a line cancelled later has already
        // overwritten the previous one. At most 80 get here, which leaves index 80 for the
        // terminator.
        InputBuffer[n++] = static_cast<char>(key);
        WriteChars(reinterpret_cast<const char*>(&key), 1);
    }
    InputBuffer[n] = '\0';
    return 0;
}
