// The text console: 80 x 25 cells of character and attribute, the cursor,
// the current colour, and the keyboard.
//
// Text inside the program is code page 437 bytes. The console keeps its own
// copy of every cell, whichever implementation is behind it: the program
// draws straight onto the console and never keeps a screen of its own, and
// the terminal implementation repaints itself from these cells after a resize.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kConsoleRows = 25;
constexpr int kConsoleColumns = 80;

struct ConsoleCell {
    uint8_t character;  // code page 437
    uint8_t attribute;  // background << 4 | foreground
};

struct ConsoleState {
    ConsoleCell cells[kConsoleRows][kConsoleColumns];
    int row;               // cursor, 1-based
    int column;            // cursor, 1-based
    uint8_t colour;        // attribute of the next output
    bool cursorVisible;
    int pendingScan;       // scan code still owed after a 0 byte, or -1
};

extern ConsoleState consoleState;

// A key as an implementation delivers it: an ordinary key is its byte code
// (0..255), an extended key is kExtendedKey + its scan code. The console
// turns the latter into the two bytes 0 and scan code that the program reads.
constexpr int kExtendedKey = 0x100;

// What an implementation of the console supplies. Every member must be set.
struct ConsoleDriver {
    const char* name;
    // Take the screen: the 80 x 25 colour text mode. Called once.
    void (*open)();
    // Give the screen back and restore the terminal. Safe to call twice.
    void (*close)();
    // True when the display has no colours (the monochrome adapter).
    bool (*isMonochrome)();
    // Cells from (row, first column) to (row, last column) were written.
    void (*cellsChanged)(int row, int firstColumn, int lastColumn);
    // The cursor moved or changed visibility.
    void (*cursorChanged)();
    // Show everything written so far; called before the program waits for
    // or tests for a key.
    void (*flush)();
    // Wait for one key; returns it as above.
    int (*readKey)();
    // True when a key can be read without waiting.
    bool (*keyWaiting)();
    // Write text to standard output outside the screen (start-up notices).
    void (*writeStandardOutput)(const char* text);
    // Whether the screen can be taken at all, asked before anything is
    // written; when not, why, in a few words without a line end.
    bool (*usable)(char* reason, size_t size);
    // Sound the bell.
    void (*ringBell)();
};

// Choose the implementation; the virtual console until told otherwise.
void ConSelectDriver(const ConsoleDriver* driver);
const ConsoleDriver* ConDriver();

// Blank every cell (grey on black), home the cursor, colour 7, cursor
// visible, no pending key. Used when the program starts and by tests.
void ConReset();

// Whether ConOpen can take the screen here; the reason when not.
bool ConUsable(char* reason, size_t size);
void ConOpen();   // select the text mode: the driver takes the screen
void ConClose();  // restore the terminal; idempotent
bool ConIsOpen();
bool ConIsMonochrome();

// Cursor positions are clamped to the screen: column 0 means column 1.
void ConSetCursor(int row, int column);
void ConGetCursor(int* row, int* column);
void ConSetColour(uint8_t attribute);
void ConSetCursorVisible(bool visible);

// Writes bytes at the cursor in the current colour; the cursor moves behind
// them and wraps to the next row after column 80. Nothing scrolls: output
// past the last cell is dropped.
void ConWrite(const char* text, size_t length);
void ConWriteText(const char* text);

// 0 then the scan code for extended keys.
uint8_t ConReadKey();
bool ConKeyWaiting();

// Standard output, for what the program prints before or beside the screen.
void ConWriteStandardOutput(const char* text);
// The terminal bell: the BEL character, which the screen does not show.
void ConBell();

// The implementations.
extern const ConsoleDriver virtualConsoleDriver;
extern const ConsoleDriver terminalConsoleDriver;  // in platform_term
