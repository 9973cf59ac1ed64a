/*
 * Draws on the console through its one cursor and current colour, so callers set both before they
 * write. Clearing and centring measure from the cursor and spare the right-hand border on rows 1
 * to 20. Frames take their arrow row from the menu state and the frame list's upcalls at each
 * draw.
 */
#include "shell/screen.h"

#include <cstring>

#include "platform/console.h"
#include "shell/menus.h"
#include "shell/upcalls.h"

namespace {
constexpr uint8_t kDoubleTopLeft = 201, kDoubleHorizontal = 205, kDoubleTopRight = 187;
constexpr uint8_t kDoubleBottomLeft = 200, kDoubleBottomRight = 188, kDoubleVertical = 186;
constexpr uint8_t kArrowRight = 16, kArrowLeft = 17;

// Count may not exceed the buffer, kConsoleColumns + 1. Zero or less, as with the cursor already
// on the border, writes nothing.
void WriteBlanks(int count) {
    char blanks[kConsoleColumns + 1];
    if (count <= 0) return;
    std::memset(blanks, ' ', static_cast<size_t>(count));
    ConWrite(blanks, static_cast<size_t>(count));
}

// The row whose sides carry the frame-list arrows, or 0 for none. It exists
// only while the Output menu is current and help mode is off.
int MarkerRow() {
    if (HelpMode || !OutputMenuIsCurrent()) return 0;
    if (shellUpcalls.detailOpen()) return 6;
    uint16_t line = shellUpcalls.cursorLine();
    return line != 0 ? kWorkFirstRow + line : 0;
}
}  // namespace

void SetColour(uint8_t attribute) { ConSetColour(attribute); }

void GotoRowColumn(int row, int column) { ConSetCursor(row, column); }

void GetRowColumn(int* row, int* column) { ConGetCursor(row, column); }

void WriteText(const char* text) { ConWriteText(text); }

void WriteChars(const char* text, size_t length) { ConWrite(text, length); }

// Rows 1 to 21 start at column 2 so that the frame border in column 1 survives.
void ClearLine(int row) {
    int start = row <= 21 ? 2 : 1;
    ConSetCursor(row, start);
    ClearToEndOfLine();
    ConSetCursor(row, start);
}

// Rows 1 to 20 keep the right-hand border in column 80.
void ClearToEndOfLine() {
    int row = 0, column = 0;
    ConGetCursor(&row, &column);
    // From column 2 of row 5, 80 - 2 = 78 blanks end at column 79; from column 1 of row 22, 81 - 1
    // = 80 fill the row.
    WriteBlanks(row <= 20 ? 80 - column : 81 - column);
}

void ClearWorkArea(int firstLine) {
    // firstLine counts from 0: 3 clears rows 8 to 20, and anything above 15 clears nothing.
    for (int row = firstLine + kWorkFirstRow; row <= kWorkLastRow; ++row) ClearLine(row);
}

void ShowCentred(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    // Centres within the 78 columns between the borders, so the cursor should start at column 2:
    // ten characters get 34 blanks before them. Longer text is written whole, not cut.
    if (length < 78) WriteBlanks((78 - length) / 2);
    ConWrite(text, static_cast<size_t>(length));
    ClearToEndOfLine();
}

void DrawFrame(int topRow, int bottomRow) {
    char line[kConsoleColumns];
    line[0] = static_cast<char>(kDoubleTopLeft);
    std::memset(line + 1, kDoubleHorizontal, kConsoleColumns - 2);
    line[kConsoleColumns - 1] = static_cast<char>(kDoubleTopRight);
    ConSetCursor(topRow, 1);
    ConWrite(line, sizeof line);
    line[0] = static_cast<char>(kDoubleBottomLeft);
    line[kConsoleColumns - 1] = static_cast<char>(kDoubleBottomRight);
    ConSetCursor(bottomRow, 1);
    ConWrite(line, sizeof line);

    int marker = MarkerRow();
    for (int row = topRow + 1; row < bottomRow; ++row) {
        bool onMarker = row == marker;
        char left = static_cast<char>(onMarker ? kArrowRight : kDoubleVertical);
        char right = static_cast<char>(onMarker ? kArrowLeft : kDoubleVertical);
        if (onMarker) ConSetColour(COLOUR_MARKER);
        ConSetCursor(row, 1);
        ConWrite(&left, 1);
        ConSetCursor(row, kConsoleColumns);
        ConWrite(&right, 1);
        // The header frame keeps its caller's colour, because a marker row is 6 or more and its
        // only side row is 2.
        if (onMarker) ConSetColour(COLOUR_FRAME);
    }
}

void HeaderFrame() { DrawFrame(1, 3); }
void WorkFrame() { DrawFrame(4, 21); }

// One colour change and one write per run of equal attributes.
void DrawAttributedText(const char* text, const uint8_t* attributes) {
    // Needs one attribute per character: 7, 7, 63 makes two writes and leaves 63 as the current
    // colour.
    size_t length = std::strlen(text);
    size_t start = 0;
    while (start < length) {
        size_t end = start + 1;
        while (end < length && attributes[end] == attributes[start]) ++end;
        ConSetColour(attributes[start]);
        ConWrite(text + start, end - start);
        start = end;
    }
}

void SetCursorVisible(bool on) { ConSetCursorVisible(on); }

uint8_t ReadKey() { return ConReadKey(); }

uint8_t ReadWholeKey(bool* extended) {
    uint8_t key = ReadKey();
    // An extended key arrives as 0 and then its scan code; left unread, the second byte would pass
    // for the next key.
    bool isExtended = key == 0;
    if (isExtended) key = ReadKey();
    if (extended != nullptr) *extended = isExtended;
    return key;
}

bool KeyWaiting() { return ConKeyWaiting(); }
