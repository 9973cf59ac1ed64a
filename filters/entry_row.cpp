// The editor's drawing: the entry rows, the prompt and keys lines, and the
// column header.
#include <cstdio>
#include <cstring>

#include "display/column_header.h"
#include "display/ebcdic.h"
#include "display/highlight_colours.h"
#include "filters/command_list.h"
#include "filters/editor_fields.h"
#include "filters/filter_editor.h"
#include "shell/screen.h"

namespace {
// Row 19 is shared with DrawCommandList, so the command list and the other prompts replace one
// another there.
constexpr int kPromptRow = 19, kHeaderRow = 5;

// Besides parting two columns, this puts the text colour back. The column functions set a colour
// only for the cursor's field or a defined value, so an undefined field is drawn in whatever
// colour the last Blank left.
void Blank() {
    SetColour(COLOUR_TEXT);
    WriteChars(" ", 1);
}

// Draws one of columns 0 to 3. The cursor's colour wins over the white of a defined value, so the
// current field looks the same whether defined or not.
void DrawHexColumn(FilterEntry& entry, int column, int h) {
    if (h == column) SetColour(COLOUR_EDITOR_CURSOR);
    HexField field = HexFieldOf(entry, column);
    char text[16];
    if ((entry.criteria & ColumnBit(column)) != 0) {
        if (h != column) SetColour(COLOUR_EDITOR_DEFINED);
        // Each call writes two digits and a terminator, which the next pair overwrites. For an
        // address the last terminator lands at text[12], inside the 16 bytes.
        for (int i = 0; i < field.digits / 2; ++i) std::snprintf(text + 2 * i, 3, "%.2X", field.bytes[i]);
    } else {
        std::memset(text, 'X', static_cast<size_t>(field.digits));
    }
    WriteChars(text, static_cast<size_t>(field.digits));
    Blank();
}

// A letter outside a..n names no command: the criterion goes.
bool DrawCommandColumn(FilterEntry& entry, int h) {
    if (h == 4) SetColour(COLOUR_EDITOR_CURSOR);
    if ((entry.criteria & CRIT_COMMAND) == 0) {
        // Ten characters, as many as the letter, two blanks and the 7-character name take below,
        // so the columns to the right stay aligned.
        WriteChars("X  <nodef>", 10);
        return false;
    }
    char text[3] = {static_cast<char>(entry.command >= 'a' && entry.command <= 'z' ? entry.command - 32 : entry.command),
                    ' ', ' '};
    WriteChars(text, sizeof text);
    if (h != 4) SetColour(COLOUR_EDITOR_DEFINED);
    char name[kCommandNameLength];
    CommandRowName(entry.command, name);
    WriteChars(name, sizeof name);
    // The letter is tested after it is drawn, so a stray one shows once with its name before the
    // criterion goes. The true result makes DrawEntryRow note the change.
    if (entry.command >= 'a' && entry.command <= 'n') return false;
    entry.criteria = static_cast<uint8_t>(entry.criteria & ~CRIT_COMMAND);
    return true;
}

// Any kind but the three is no kind at all: its bits go.
bool DrawKindColumn(FilterEntry& entry, int h) {
    if (h == 5) SetColour(COLOUR_EDITOR_CURSOR);
    switch (entry.criteria & PATTERN_KIND_MASK) {
    case PATTERN_HEX: WriteChars("Hex", 3); return false;
    case PATTERN_ASCII: WriteChars("Asc", 3); return false;
    case PATTERN_EBCDIC: WriteChars("Ebc", 3); return false;
    default: break;
    }
    WriteChars("off", 3);
    // Tested before the bits are cleared: plain "off" is no change, while an unknown combination
    // of kind bits is one.
    bool changed = (entry.criteria & PATTERN_KIND_MASK) != 0;
    entry.criteria = static_cast<uint8_t>(entry.criteria & ~PATTERN_KIND_MASK);
    return changed;
}

// The pattern in its 13 columns, whatever length a damaged filter set
// gives it: only the bytes of the entry's own pattern are read, and a text
// longer than the column (a long hex pattern) is cut at its edge. Written by
// length, since an EBCDIC pattern may show the byte 0.
bool DrawPatternColumn(FilterEntry& entry, int h) {
    if (h == kPatternColumn) SetColour(COLOUR_EDITOR_CURSOR);
    // Room for the longest pattern as hex, two digits a byte, plus the terminator the last
    // snprintf writes.
    char text[2 * kMaxPatternLength + 1];
    int16_t length = PatternLength(entry);
    int bytes = length < 0 ? 0 : length > kMaxPatternLength ? kMaxPatternLength : length;
    int shown = 0;
    bool changed = false;
    switch (entry.criteria & PATTERN_KIND_MASK) {
    case PATTERN_HEX:
        for (int i = 0; i < bytes; ++i) std::snprintf(text + 2 * i, 3, "%.2X", entry.pattern[i]);
        shown = 2 * bytes;
        break;
    case PATTERN_ASCII:
        std::memcpy(text, entry.pattern, static_cast<size_t>(bytes));
        shown = bytes;
        break;
    case PATTERN_EBCDIC:
        for (int i = 0; i < bytes; ++i) text[i] = static_cast<char>(EbcdicDisplayTable[entry.pattern[i]]);
        shown = bytes;
        break;
    default:
        // A length left over without a kind counts as a change, even though the row looks the
        // same.
        changed = length != 0;
        SetPatternLength(entry, 0);
        break;
    }
    // Seven hex bytes make 14 digits, so the last digit is not shown; the entry itself keeps it.
    if (shown > kPatternWidth) shown = kPatternWidth;
    std::memset(text + shown, '.', static_cast<size_t>(kPatternWidth - shown));
    WriteChars(text, kPatternWidth);
    Blank();
    return changed;
}

void DrawColourColumn(const FilterEntry& entry) {
    char text[] = "[ A ]";
    text[2] = HighlightLetter(entry.colour);
    SetColour(HighlightAttribute(entry.colour));
    WriteText(text);
}

void DrawPrompt(int column) {
    GotoRowColumn(kPromptRow, 2);
    switch (column) {
    // Returns instead of breaking because DrawCommandList clears the rest of the row itself.
    case 4: DrawCommandList(); return;
    case 5: {
        static const char kText[] = "  Enter Search Type  EBCIDIC     ASCII     Hex";
        // One mark for each character of kText, kept in step by the assertion below. The '?' marks
        // fall on the E, A and H that EditKind accepts.
        static const char kMarks[] = "000000000000000000000?00000000000?000000000?00";
        static_assert(sizeof kText == sizeof kMarks);
        uint8_t attributes[sizeof kText];
        for (size_t i = 0; i < sizeof kText; ++i) attributes[i] = kMarks[i] == '?' ? 0x3F : 0x30;
        DrawAttributedText(kText, attributes);
        break;
    }
    case kPatternColumn:
        SetColour(COLOUR_EDITOR_CURSOR);
        WriteText("  Enter Locate String");
        break;
    case kColourColumn: {
        SetColour(COLOUR_MENU);
        WriteText("  Color ");
        char letter[] = " A ";
        for (uint8_t index = 0; index < kHighlightColourCount; ++index) {
            letter[1] = HighlightLetter(index);
            SetColour(HighlightAttribute(index));
            WriteText(letter);
        }
        SetColour(COLOUR_MENU);
        WriteText(" ");
        break;
    }
    default:
        SetColour(COLOUR_EDITOR_CURSOR);
        WriteText("  Enter Hex Input");
        break;
    }
    ClearToEndOfLine();
}

// The leading blank matches the one between row columns, and the texts are as wide as their
// columns: 3, 13 and 5 characters.
void DrawHeaderPiece(const char* text, uint8_t colour) {
    SetColour(COLOUR_TEXT);
    WriteText(" ");
    SetColour(colour);
    WriteText(text);
}

void DrawEditorHeader(const FilterTable& table) {
    ColumnHeader header = BuildEditorColumnHeader();
    GotoRowColumn(kHeaderRow, 2);
    DrawAttributedText(header.text, header.attributes);
    DrawHeaderPiece("TYP", COLOUR_EDITOR_CURSOR);
    DrawHeaderPiece("Locate String", COLOUR_EDITOR_CURSOR);
    if (&table == &highlightFilters) DrawHeaderPiece("HL   ", COLOUR_EDITOR_CURSOR);
    SetColour(COLOUR_TEXT);
    ClearToEndOfLine();
}

// Whether the table is read as far as entry i: no empty entry before it.
bool ReachedByTheTable(const FilterTable& table, int i) {
    for (int k = 0; k < i; ++k)
        if (table.entry[k].criteria == 0) return false;
    return true;
}
}  // namespace

// The widths must agree with kCursorColumns: the number takes 5 characters from column 2, so the
// destination starts at 7; 12 digits and a blank put the DSAP at 20, and so on.
void DrawEntryRow(FilterTable& table, int i, int h) {
    FilterEntry& entry = table.entry[i];
    // Taken before the columns are drawn, since drawing them may clear the last criterion.
    bool defined = entry.criteria != 0;
    GotoRowColumn(i + kEditorFirstRow, 2);
    SetColour(COLOUR_TEXT);
    char number[8];
    std::snprintf(number, sizeof number, "%4d ", i);
    WriteText(number);
    for (int column = 0; column < 4; ++column) DrawHexColumn(entry, column, h);
    bool changed = DrawCommandColumn(entry, h);
    Blank();
    changed |= DrawKindColumn(entry, h);
    Blank();
    changed |= DrawPatternColumn(entry, h);
    if (&table == &highlightFilters) DrawColourColumn(entry);
    SetColour(COLOUR_TEXT);
    ClearToEndOfLine();
    if (!changed) return;
    NoteFilterTableChanged(table);
    // An entry that was empty already stays, and so does one behind an earlier gap.
    if (!defined || entry.criteria != 0 || !ReachedByTheTable(table, i)) return;
    RemoveEntry(table, i);
    // The entry moved up may lose its criteria too and be removed in turn. This ends at the latest
    // when an empty entry moves up, as RemoveEntry empties the last one each time.
    DrawEntryRow(table, i, h);
}

void DrawEditorPrompts(FilterTable& table, int row, int column) {
    DrawControlLine(CONTROL_NAVIGATING, column);
    // DrawControlLine leaves the rest of its row alone, so remains of a longer line, such as the
    // Esc question, are cleared here.
    ClearToEndOfLine();
    DrawPrompt(column);
    DrawEditorHeader(table);
    // Must come last, as each drawing call above moves the cursor, and EditField types where it
    // stands.
    GotoRowColumn(row + kEditorFirstRow, kCursorColumns[column]);
}

// Drawing comes before the search because DrawEntryRow may clear or remove entries, which changes
// where the first gap is. Purge calls this as well, so it also redraws the table.
int FirstFreeEntry(FilterTable& table) {
    SetCursorVisible(false);
    for (int i = 0; i < kTableEntries; ++i) DrawEntryRow(table, i, -1);
    SetCursorVisible(true);
    for (int i = 0; i < kTableEntries; ++i)
        if (table.entry[i].criteria == 0) return i;
    return -1;
}
