// A tmux pane as the user sees it: what `capture-pane -p -e` prints, turned
// back into cells with their glyphs and colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Colours are the terminal's palette numbers (0 to 255: 0 black, 1 red,
// 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8 to 15 bright);
// -1 is the terminal's default colour.
struct CellColours {
    int foreground = -1;
    int background = -1;
    bool operator==(const CellColours&) const = default;
};

struct PaneCell {
    std::string glyph = " ";  // one character, UTF-8
    CellColours colours;
    bool bold = false;
    bool reverse = false;
    // What is on the screen: reverse video swaps the two colours.
    CellColours Shown() const;
};

class PaneScreen {
public:
    // What a test waits for the screen to show.
    using Predicate = std::function<bool(const PaneScreen&)>;

    PaneScreen() = default;
    // `capture` is the output of capture-pane -p -e: one line a row, the
    // colour state carried on from row to row, trailing blanks cut.
    PaneScreen(const std::string& capture, int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // The rows the capture itself held: fewer or more than rows() when the
    // pane is not the size it was asked to be.
    int capturedRows() const { return capturedRows_; }
    // Rows and columns from 1, as the program counts them; both ends included.
    const PaneCell& Cell(int row, int column) const;
    std::string Row(int row) const { return Row(row, 1, columns_); }
    std::string Row(int row, int first, int last) const;
    bool Contains(const std::string& text) const;
    // Every row, trailing blanks cut, one a line.
    std::string Text() const;
    // Every row, numbered, for failure messages.
    std::string Dump() const;

private:
    std::string TrimmedRow(int row) const;

    int rows_ = 0;
    int columns_ = 0;
    int capturedRows_ = 0;
    std::vector<std::vector<PaneCell>> cells_;
};

// How the program's colour attribute (background << 4 | foreground, PC
// palette) appears on the terminal.
CellColours ColoursOfAttribute(uint8_t attribute);

// Every cell of the row from first to last shows the attribute's colours.
::testing::AssertionResult RowHasAttribute(const PaneScreen& screen, int row, int first, int last,
                                           uint8_t attribute);

// The number of characters in a UTF-8 text, and the text padded with
// blanks to `cells` characters.
size_t CellCount(const std::string& text);
std::string Padded(const std::string& text, size_t cells = 80);

// Expectations on a whole row, with the screen in the failure message.
#define EXPECT_ROW(screen, row, text) \
    EXPECT_EQ((screen).Row(row), Padded(text, static_cast<size_t>((screen).columns()))) << (screen).Dump()
