// The screen primitives on the virtual console: exact columns, clamping and
// the frame-list marker row.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/virtual_console.h"
#include "shell/menus.h"
#include "shell/screen.h"
#include "shell/upcalls.h"

namespace {
// Calls the primitives directly, without starting the program, so each test sets the cursor,
// colour and menu state it needs.
class PrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConSelectDriver(&virtualConsoleDriver);
        ConReset();
        ClearShellUpcalls();
        BuildMenus();
        // A screen full of 'x' in colour 1, so that every blank written shows.
        for (auto& row : consoleState.cells)
            for (auto& cell : row) cell = {'x', 1};
    }
    // The upcalls are global, so those a test installed are removed before the next one runs.
    void TearDown() override { ClearShellUpcalls(); }

    // Counts the blanks of a row that also have the given colour. Cells left alone are x in colour
    // 1 and do not count. Rows and columns start at 1, the cell array at 0.
    static int Blanks(int row, uint8_t colour) {
        int count = 0;
        for (int column = 1; column <= 80; ++column)
            if (consoleState.cells[row - 1][column - 1].character == ' ' &&
                consoleState.cells[row - 1][column - 1].attribute == colour)
                ++count;
        return count;
    }
};

struct ClearLineCase {
    int row;
    int first, last;  // the columns blanked
};

class ClearLineTest : public PrimitivesTest, public ::testing::WithParamInterface<ClearLineCase> {};

TEST_P(ClearLineTest, BlanksItsColumnsAndLeavesTheCursorAtTheStart) {
    const ClearLineCase& c = GetParam();
    // Set before the call because ClearLine blanks in the current colour, which is checked along
    // with the text.
    SetColour(48);
    ClearLine(c.row);
    std::string expected;
    for (int column = 1; column <= 80; ++column)
        expected += column >= c.first && column <= c.last ? ' ' : 'x';
    EXPECT_EQ(VirtualRowText(c.row), expected);
    // For columns 2 to 79 this is 79 - 2 + 1 = 78 blanks.
    EXPECT_EQ(Blanks(c.row, 48), c.last - c.first + 1);
    EXPECT_EQ(consoleState.row, c.row);
    EXPECT_EQ(consoleState.column, c.first);
}

// Rows 1 and 20 keep both border columns, row 21 keeps only column 1, and rows 22 and 24 are
// blanked whole.
INSTANTIATE_TEST_SUITE_P(Rows, ClearLineTest,
                         ::testing::Values(ClearLineCase{1, 2, 79}, ClearLineCase{20, 2, 79},
                                           ClearLineCase{21, 2, 80}, ClearLineCase{22, 1, 80},
                                           ClearLineCase{24, 1, 80}));

TEST_F(PrimitivesTest, ClearToEndOfLineKeepsTheRightBorderOnTheUpperRows) {
    // Column 80 of row 10 is the right border, so nothing is left to clear there; on row 22 the
    // same column is ordinary text and goes blank.
    ConSetCursor(10, 80);
    ClearToEndOfLine();
    EXPECT_EQ(VirtualRowText(10), std::string(80, 'x'));
    ConSetCursor(22, 80);
    ClearToEndOfLine();
    EXPECT_EQ(VirtualRowText(22), std::string(79, 'x') + " ");
    ConSetCursor(10, 70);
    ClearToEndOfLine();
    // From column 70 the clearing stops at 79: ten blanks, then the border.
    EXPECT_EQ(VirtualRowText(10), std::string(69, 'x') + std::string(10, ' ') + "x");
}

TEST_F(PrimitivesTest, ClearWorkAreaBlanksFromItsFirstLineToRowTwenty) {
    // The argument counts from 0 at row 5, so 3 starts at row 8. Row 7 above and the frame's row
    // 21 below must keep their x.
    ClearWorkArea(3);
    EXPECT_EQ(VirtualRowText(7), std::string(80, 'x'));
    for (int row = 8; row <= 20; ++row) EXPECT_EQ(VirtualRowText(row, 2, 79), std::string(78, ' ')) << row;
    EXPECT_EQ(VirtualRowText(21), std::string(80, 'x'));
}

TEST_F(PrimitivesTest, ShowCentredPlacesTextBetweenTheBorders) {
    ConSetCursor(2, 2);
    ShowCentred("");
    EXPECT_EQ(VirtualRowText(2), std::string("x").append(78, ' ').append("x"));

    ConSetCursor(2, 2);
    ShowCentred("0123456789");
    // 78 columns less ten characters leave 68 blanks, 34 on each side, so the text starts at
    // column 2 + 34 = 36.
    EXPECT_EQ(VirtualRowText(2, 36, 45), "0123456789");
    EXPECT_EQ(VirtualRowText(2, 2, 35), std::string(34, ' '));
    EXPECT_EQ(VirtualRowText(2, 46, 79), std::string(34, ' '));
    EXPECT_EQ(VirtualRowText(2, 80, 80), "x");
}

TEST_F(PrimitivesTest, ShowCentredWritesLongTextsWithoutLeadingBlanks) {
    // 78 characters fill the space between the borders exactly, so there is no padding and column
    // 80 is left alone.
    std::string text(78, 'T');
    ConSetCursor(2, 2);
    ShowCentred(text.c_str());
    EXPECT_EQ(VirtualRowText(2, 2, 79), text);
    EXPECT_EQ(VirtualRowText(2, 80, 80), "x");

    // 80 characters from column 2: the 79 L run over the right border to column 80, and the W goes
    // on to row 3. The blank expected after it shows that the cell behind the text is cleared too.
    std::string longer = std::string(79, 'L') + "W";
    ConSetCursor(2, 2);
    ShowCentred(longer.c_str());
    EXPECT_EQ(VirtualRowText(2, 2, 80), longer.substr(0, 79));
    EXPECT_EQ(VirtualRowText(3, 1, 2), "W ") << "the console wraps what does not fit";
}

TEST_F(PrimitivesTest, CursorPositionsAreClamped) {
    ConSetCursor(0, 0);
    EXPECT_EQ(consoleState.row, 1);
    EXPECT_EQ(consoleState.column, 1);
    ConSetCursor(99, 99);
    EXPECT_EQ(consoleState.row, 25);
    EXPECT_EQ(consoleState.column, 80);
}

TEST_F(PrimitivesTest, DrawAttributedTextColoursEachRun) {
    // One attribute for each character of the text, with runs of different lengths, a single cell
    // among them.
    const uint8_t attributes[] = {7, 7, 63, 63, 7, 112};
    ConSetCursor(23, 1);
    DrawAttributedText("abcdef", attributes);
    EXPECT_EQ(VirtualRowText(23, 1, 6), "abcdef");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(VirtualAttribute(23, i + 1), attributes[i]) << i;
    // The colour of the last run stays set, so a caller that goes on writing has to choose its own
    // colour first.
    EXPECT_EQ(consoleState.colour, 112);
}

// The frame-list marker row, as the frame list's state and the menus say.
struct MarkerCase {
    const char* what;
    int topItem;
    bool helpMode;
    bool detailOpen;
    uint16_t cursorLine;
    int markerRow;  // 0 for none
};

// The upcall lambdas capture nothing, so the case's values reach them through these globals.
bool detailOpenState = false;
uint16_t cursorLineState = 0;

class MarkerRowTest : public PrimitivesTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerRowTest, WorkFrameCarriesTheArrowsOnlyOnTheMarkerRow) {
    const MarkerCase& c = GetParam();
    TopBar.current = static_cast<int16_t>(c.topItem);
    HelpMode = c.helpMode;
    detailOpenState = c.detailOpen;
    cursorLineState = c.cursorLine;
    shellUpcalls.detailOpen = [] { return detailOpenState; };
    shellUpcalls.cursorLine = [] { return cursorLineState; };
    // WorkFrame draws in the current colour and switches to 11 for the arrows. The check after the
    // loop requires 3 to be back.
    SetColour(3);
    WorkFrame();
    EXPECT_EQ(VirtualRowText(4), std::string("\xC9").append(78, '\xCD').append("\xBB"));
    EXPECT_EQ(VirtualRowText(21), std::string("\xC8").append(78, '\xCD').append("\xBC"));
    for (int row = 5; row <= 20; ++row) {
        bool marked = row == c.markerRow;
        EXPECT_EQ(VirtualRowText(row, 1, 1), marked ? "\x10" : "\xBA") << c.what << " row " << row;
        EXPECT_EQ(VirtualRowText(row, 80, 80), marked ? "\x11" : "\xBA") << c.what << " row " << row;
        EXPECT_EQ(VirtualAttribute(row, 1), marked ? 11 : 3) << c.what << " row " << row;
        EXPECT_EQ(VirtualRowText(row, 2, 79), std::string(78, 'x')) << "the inside is never touched";
    }
    EXPECT_EQ(consoleState.colour, 3);
    // HelpMode is a global of the program; left on, it would carry over into the tests that
    // follow.
    HelpMode = false;
}

INSTANTIATE_TEST_SUITE_P(
    States, MarkerRowTest,
    ::testing::Values(MarkerCase{"detail shown", TOP_OUTPUT, false, true, 4, 6},
                      MarkerCase{"detail shown in help mode", TOP_OUTPUT, true, true, 4, 0},
                      MarkerCase{"cursor line 3", TOP_OUTPUT, false, false, 3, 8},
                      MarkerCase{"cursor line 15", TOP_OUTPUT, false, false, 15, 20},
                      MarkerCase{"no cursor line", TOP_OUTPUT, false, false, 0, 0},
                      MarkerCase{"another menu", TOP_XECUTE, false, true, 3, 0}));
}  // namespace
