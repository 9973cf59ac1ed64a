/*
 * Parses a captured terminal text with colour escapes into a grid of cells and checks those cells
 * against PC colour attributes. The constructor gives each line to ParseLine, which makes one cell
 * per character and hands escapes to SkipEscape. Colour sequences change one SgrState that
 * outlives the line, so lines must be parsed from top to bottom. The text queries are built on
 * Row, which reads the finished grid through Cell.
 */
#include "tests/support/pane_screen.h"

#include <cstdlib>
#include <sstream>

namespace {
constexpr char kEscape = '\x1b';

// The PC numbers blue 1 and red 4, cyan 3 and brown 6 the other way round
// from the terminal's palette.
constexpr int kPaletteOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The rendition in force at the current point of the capture, copied into each new cell. The
// default values are also what code 0 restores.
struct SgrState {
    CellColours colours;
    bool bold = false;
    bool reverse = false;
};

// The added ";" flushes the last number, so "1;34" gives 1, 34 and an empty text gives a single 0,
// which is a reset. An omitted number counts as 0, and a colon separates just as a semicolon does.
std::vector<int> SgrParameters(const std::string& text) {
    std::vector<int> parameters;
    std::string number;
    for (char c : text + ";") {
        if (c == ';' || c == ':') {
            parameters.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
            number.clear();
        } else {
            number += c;
        }
    }
    return parameters;
}

// 38 and 48 take either 5;n or 2;r;g;b; a direct colour has no palette
// number and is kept as -2 so that no expectation can match it.
size_t ExtendedColour(const std::vector<int>& parameters, size_t i, int* colour) {
    if (i + 1 < parameters.size() && parameters[i + 1] == 5 && i + 2 < parameters.size()) {
        *colour = parameters[i + 2];
        // The index of the last parameter used, since the caller's loop adds one: for 38;5;208
        // with i at 0 the colour is 208 and the result is 2.
        return i + 2;
    }
    if (i + 1 < parameters.size() && parameters[i + 1] == 2 && i + 4 < parameters.size()) {
        *colour = -2;
        return i + 4;
    }
    // An incomplete form leaves the colour unchanged and uses up no more than the 38 or 48 itself.
    return i;
}

// Codes act from left to right on the state so far: "0;1;94" resets, sets bold, then makes the
// foreground 94 - 90 + 8 = 12. A code without a branch here changes nothing.
void ApplySgr(const std::string& text, SgrState* state) {
    std::vector<int> parameters = SgrParameters(text);
    for (size_t i = 0; i < parameters.size(); ++i) {
        int code = parameters[i];
        if (code == 0) *state = SgrState{};
        else if (code == 1) state->bold = true;
        else if (code == 22) state->bold = false;
        else if (code == 7) state->reverse = true;
        else if (code == 27) state->reverse = false;
        else if (code >= 30 && code <= 37) state->colours.foreground = code - 30;
        else if (code == 38) i = ExtendedColour(parameters, i, &state->colours.foreground);
        else if (code == 39) state->colours.foreground = -1;
        else if (code >= 40 && code <= 47) state->colours.background = code - 40;
        else if (code == 48) i = ExtendedColour(parameters, i, &state->colours.background);
        else if (code == 49) state->colours.background = -1;
        else if (code >= 90 && code <= 97) state->colours.foreground = code - 90 + 8;
        else if (code >= 100 && code <= 107) state->colours.background = code - 100 + 8;
    }
}

// Skips an escape sequence that starts at `i`; applies it when it is SGR.
size_t SkipEscape(const std::string& line, size_t i, SgrState* state) {
    // An escape as the last byte has no kind to look at, so the rest of the line is finished.
    if (i + 1 >= line.size()) return line.size();
    char kind = line[i + 1];
    if (kind == '[') {
        size_t end = i + 2;
        while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7E)) ++end;
        if (end < line.size() && line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), state);
        // Without a final byte, end is the line's size and this returns one more; ParseLine's loop
        // test accepts an index past the end.
        return end + 1;
    }
    if (kind == ']') {  // operating-system command, up to BEL or ESC backslash
        size_t end = i + 2;
        while (end < line.size() && line[end] != '\a' && line[end] != kEscape) ++end;
        // ESC backslash is two bytes and BEL is one, hence the different steps.
        return end < line.size() && line[end] == kEscape ? end + 2 : end + 1;
    }
    return i + 2;
}

// The length follows from the lead byte alone. A stray continuation byte counts as 1, so the
// parser moves forward on malformed text too.
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

std::vector<PaneCell> ParseLine(const std::string& line, int columns, SgrState* state) {
    std::vector<PaneCell> row;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == kEscape) {
            i = SkipEscape(line, i, state);
            continue;
        }
        // Shift out and in frame the cells of the alternate character set,
        // which tmux shows by their letters; no control byte takes a cell.
        if (static_cast<unsigned char>(line[i]) < 0x20) {
            ++i;
            continue;
        }
        size_t length = Utf8Length(static_cast<unsigned char>(line[i]));
        PaneCell cell;
        // substr stops at the end of the line, so a character cut short gives a shorter glyph and
        // no exception.
        cell.glyph = line.substr(i, length);
        cell.colours = state->colours;
        cell.bold = state->bold;
        cell.reverse = state->reverse;
        row.push_back(cell);
        i += length;
    }
    // Pads a short line with default cells, a blank in default colours, and cuts a long one, so
    // that every row has the same width.
    row.resize(static_cast<size_t>(columns));
    return row;
}

std::string Describe(const CellColours& colours) {
    std::ostringstream text;
    text << "foreground " << colours.foreground << " on background " << colours.background;
    return text.str();
}
}  // namespace

CellColours PaneCell::Shown() const {
    if (!reverse) return colours;
    return {colours.background, colours.foreground};
}

PaneScreen::PaneScreen(const std::string& capture, int rows, int columns) : rows_(rows), columns_(columns) {
    SgrState state;
    std::istringstream lines(capture);
    std::string line;
    while (std::getline(lines, line)) {
        // Counts lines beyond `rows` as well, although their cells are dropped; that is how a pane
        // of the wrong size shows up.
        ++capturedRows_;
        if (static_cast<int>(cells_.size()) < rows) cells_.push_back(ParseLine(line, columns, &state));
    }
    // Adds blank rows for those the capture lacks: 3 lines in a 25-row pane leave 22 to fill.
    cells_.resize(static_cast<size_t>(rows), std::vector<PaneCell>(static_cast<size_t>(columns)));
}

const PaneCell& PaneScreen::Cell(int row, int column) const {
    // at() throws std::out_of_range for a position off the grid; row 0 becomes a huge unsigned
    // index and throws too.
    return cells_.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(column - 1));
}

// Clips instead of throwing: columns outside the pane are left out and a row outside it gives an
// empty text. The result can have more bytes than cells, as a glyph may take several.
std::string PaneScreen::Row(int row, int first, int last) const {
    std::string text;
    if (row < 1 || row > rows_) return text;
    for (int column = std::max(first, 1); column <= std::min(last, columns_); ++column)
        text += Cell(row, column).glyph;
    return text;
}

// Searches row by row, so a text that wraps onto the next row is not found.
bool PaneScreen::Contains(const std::string& text) const {
    for (int row = 1; row <= rows_; ++row)
        if (Row(row).find(text) != std::string::npos) return true;
    return false;
}

std::string PaneScreen::TrimmedRow(int row) const {
    std::string line = Row(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string PaneScreen::Text() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) text += TrimmedRow(row) + "\n";
    return text;
}

std::string PaneScreen::Dump() const {
    std::ostringstream text;
    for (int row = 1; row <= rows_; ++row) text << (row < 10 ? " " : "") << row << "|" << TrimmedRow(row) << "\n";
    return text.str();
}

// Attribute 0x1E has low nibble 14, palette 11, on background 1, palette 4. The background mask
// keeps three bits, so 0x9E gives the same colours.
CellColours ColoursOfAttribute(uint8_t attribute) {
    return {kPaletteOfPc[attribute & 0x0F], kPaletteOfPc[(attribute >> 4) & 0x07]};
}

::testing::AssertionResult RowHasAttribute(const PaneScreen& screen, int row, int first, int last,
                                           uint8_t attribute) {
    CellColours expected = ColoursOfAttribute(attribute);
    // Stops at the first cell that differs, and succeeds when first is greater than last.
    for (int column = first; column <= last; ++column) {
        const PaneCell& cell = screen.Cell(row, column);
        // Bold fails the cell even when the colours match, because the expected attribute is
        // expressed by palette numbers alone.
        if (cell.Shown() == expected && !cell.bold) continue;
        return ::testing::AssertionFailure()
               << "row " << row << " column " << column << " ('" << cell.glyph << "') shows "
               << Describe(cell.Shown()) << (cell.bold ? " in bold" : "") << ", attribute "
               << static_cast<int>(attribute) << " is " << Describe(expected);
    }
    return ::testing::AssertionSuccess();
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts
// once.
size_t CellCount(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string Padded(const std::string& text, size_t cells) {
    size_t count = CellCount(text);
    // A text that is too long is returned whole, which makes a row comparison fail instead of
    // hiding the excess. The test also keeps the unsigned subtraction from wrapping.
    return count >= cells ? text : text + std::string(cells - count, ' ');
}

