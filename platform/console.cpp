/*
 * Keeps the 80 x 25 screen as cells in consoleState and passes each change to the selected driver.
 * Writes, cursor moves and colours update that state whether or not the console is open; the
 * driver hears of cell and cursor changes only between ConOpen and ConClose. Keys travel the other
 * way: the driver delivers one number, and ConReadKey splits an extended key over two calls
 * through pendingScan.
 */
#include "platform/console.h"

#include <algorithm>
#include <cstring>

ConsoleState consoleState;

namespace {
const ConsoleDriver* driver = &virtualConsoleDriver;
bool opened = false;
}  // namespace

// Switch only while the console is closed: nothing here closes the earlier driver, and ConClose
// would go to the new one.
void ConSelectDriver(const ConsoleDriver* newDriver) { driver = newDriver; }
const ConsoleDriver* ConDriver() { return driver; }

void ConReset() {
    for (auto& row : consoleState.cells)
        for (auto& cell : row) cell = {' ', 7};
    consoleState.row = 1;
    consoleState.column = 1;
    consoleState.colour = 7;
    consoleState.cursorVisible = true;
    consoleState.pendingScan = -1;
}

bool ConUsable(char* reason, size_t size) { return driver->usable(reason, size); }

void ConOpen() {
    if (opened) return;
    driver->open();
    opened = true;
    // Cells written before opening were not reported, so every row is announced now.
    driver->cellsChanged(1, 1, kConsoleColumns);  // first paint: everything
    for (int row = 2; row <= kConsoleRows; ++row) driver->cellsChanged(row, 1, kConsoleColumns);
    driver->cursorChanged();
}

void ConClose() {
    if (!opened) return;
    // Cleared before the driver's close, so a nested ConClose returns at once.
    opened = false;
    driver->close();
}

bool ConIsOpen() { return opened; }
bool ConIsMonochrome() { return driver->isMonochrome(); }

void ConSetCursor(int row, int column) {
    consoleState.row = std::clamp(row, 1, kConsoleRows);
    consoleState.column = std::clamp(column, 1, kConsoleColumns);
    if (opened) driver->cursorChanged();
}

void ConGetCursor(int* row, int* column) {
    *row = consoleState.row;
    *column = consoleState.column;
}

void ConSetColour(uint8_t attribute) { consoleState.colour = attribute; }

void ConSetCursorVisible(bool visible) {
    consoleState.cursorVisible = visible;
    if (opened) driver->cursorChanged();
}

// Writes one row's worth of the text and tells the driver which cells changed.
void ConWrite(const char* text, size_t length) {
    size_t done = 0;
    while (done < length && consoleState.row <= kConsoleRows) {
        int row = consoleState.row;
        int first = consoleState.column;
        // With the cursor in column 78 there is room for 3 cells: 5 bytes put 3 here and 2 on the
        // next row, leaving the cursor in column 3.
        size_t room = static_cast<size_t>(kConsoleColumns - first + 1);
        size_t run = std::min(room, length - done);
        ConsoleCell* cell = &consoleState.cells[row - 1][first - 1];
        for (size_t i = 0; i < run; ++i)
            cell[i] = {static_cast<uint8_t>(text[done + i]), consoleState.colour};
        if (opened) driver->cellsChanged(row, first, first + static_cast<int>(run) - 1);
        done += run;
        if (run == room) {
            // Past column 80: the next row, or nowhere after the last cell.
            if (row == kConsoleRows) {
                // The cursor stays on the last cell, so a later write starts there again.
                consoleState.column = kConsoleColumns;
                break;
            }
            consoleState.row = row + 1;
            consoleState.column = 1;
        } else {
            consoleState.column = first + static_cast<int>(run);
        }
    }
    if (opened) driver->cursorChanged();
}

void ConWriteText(const char* text) { ConWrite(text, std::strlen(text)); }

uint8_t ConReadKey() {
    if (consoleState.pendingScan >= 0) {
        auto scan = static_cast<uint8_t>(consoleState.pendingScan);
        consoleState.pendingScan = -1;
        return scan;
    }
    if (opened) driver->flush();
    int key = driver->readKey();
    // Scan code 72 arrives as 0x148: this call returns 0 and the next returns 72 without asking
    // the driver.
    if (key >= kExtendedKey) {
        consoleState.pendingScan = (key - kExtendedKey) & 0xFF;
        return 0;
    }
    return static_cast<uint8_t>(key);
}

bool ConKeyWaiting() {
    if (consoleState.pendingScan >= 0) return true;
    if (opened) driver->flush();
    return driver->keyWaiting();
}

void ConWriteStandardOutput(const char* text) { driver->writeStandardOutput(text); }

void ConBell() { driver->ringBell(); }
