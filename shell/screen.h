// The screen primitives: every screen of the program draws through these
// and the console's cursor and write calls, straight onto the console.
//
// Layout: rows 1 to 3 the header frame (title on row 2), rows 4 to 21 the
// work frame with the work area on rows 5 to 20, row 22 the submenu or
// picker bar, row 23 the top bar, row 24 the title line; row 25 unused.
#pragma once

#include <cstddef>
#include <cstdint>

// Colours the shell uses (background << 4 | foreground).
constexpr uint8_t COLOUR_FRAME = 3;        // work frame borders
constexpr uint8_t COLOUR_TEXT = 7;         // ordinary text; highlight in normal mode
constexpr uint8_t COLOUR_MARKER = 11;      // frame-list arrows; help footer
constexpr uint8_t COLOUR_EXECUTING = 23;   // active highlight
constexpr uint8_t COLOUR_HEADER = 48;      // header frame, title, help text, top bar
constexpr uint8_t COLOUR_TOP_HOT = 63;     // hot letters of the top bar
constexpr uint8_t COLOUR_HELP_MODE = 71;   // highlight while help mode is on
constexpr uint8_t COLOUR_ERROR = 79;       // error messages
constexpr uint8_t COLOUR_MENU = 112;       // submenu bars, title line
constexpr uint8_t COLOUR_MENU_HOT = 127;   // hot letters of submenus, key names
constexpr uint8_t COLOUR_WARNING = 12;

constexpr int kTitleRow = 2;
constexpr int kWorkFirstRow = 5;
constexpr int kWorkLastRow = 20;
constexpr int kSubmenuRow = 22;
constexpr int kTopBarRow = 23;
constexpr int kTitleLineRow = 24;

void SetColour(uint8_t attribute);
void ClearLine(int row);
void ClearToEndOfLine();
void ClearWorkArea(int firstLine);
void ShowCentred(const char* text);
void DrawFrame(int topRow, int bottomRow);
void HeaderFrame();
void WorkFrame();
void DrawAttributedText(const char* text, const uint8_t* attributes);
void SetCursorVisible(bool on);
uint8_t ReadKey();
bool KeyWaiting();
// Reads the whole of one key, the two bytes of an extended key included;
// returns the key or the scan code, with *extended telling which.
uint8_t ReadWholeKey(bool* extended = nullptr);

// Cursor and text at the cursor, for the callers' convenience.
void GotoRowColumn(int row, int column);
void GetRowColumn(int* row, int* column);
void WriteText(const char* text);
void WriteChars(const char* text, size_t length);
