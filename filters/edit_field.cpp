// The editor's typing: a key on the current field, and the keys that
// follow it while a hex field or a search string is being typed.
#include "display/ebcdic.h"
#include "filters/command_list.h"
#include "filters/editor_fields.h"
#include "filters/filter_editor.h"
#include "shell/screen.h"

namespace {
constexpr uint8_t KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESC = 27;
constexpr uint8_t SCAN_F3 = 61;

constexpr EditorKey Plain(uint8_t code) { return {code, false}; }

void StepBackAndWrite(char shown) {
    int row = 0, column = 0;
    GetRowColumn(&row, &column);
    GotoRowColumn(row, column - 1);
    WriteChars(&shown, 1);
    GotoRowColumn(row, column - 1);
}

// The keys line while a field is typed, drawn without losing the cursor.
void ShowTypingKeys(uint8_t mode, int column, uint8_t colour) {
    int row = 0, cursor = 0;
    GetRowColumn(&row, &cursor);
    DrawControlLine(mode, column);
    if (mode == CONTROL_TYPING_HEX) ClearToEndOfLine();
    SetColour(colour);
    GotoRowColumn(row, cursor);
}

// The digits go into the entry as they are typed; the criteria bit only
// once the field is complete.
EditorKey EditHexField(FilterTable& table, int row, int column, uint8_t key) {
    FilterEntry& entry = table.entry[row];
    if (HexDigitValue(key) == 0xFF) return Plain(FoldToLower(key));
    SetColour(COLOUR_EDITOR_CURSOR);
    ShowTypingKeys(CONTROL_TYPING_HEX, column, COLOUR_EDITOR_CURSOR);
    HexField field = HexFieldOf(entry, column);
    int digits = 0;
    uint8_t* byte = field.bytes;
    for (;;) {
        uint8_t value = HexDigitValue(key);
        if (value != 0xFF) {
            char shown = static_cast<char>(key);
            WriteChars(&shown, 1);
            if (digits % 2 == 0) {
                *byte = static_cast<uint8_t>(value << 4);
            } else {
                *byte = static_cast<uint8_t>(*byte + value);
                ++byte;
            }
            ++digits;
            if (digits == field.digits) entry.criteria |= ColumnBit(column);
            NoteFilterTableChanged(table);
            if (digits == field.digits) return Plain(KEY_ENTER);
        } else if (key == KEY_BACKSPACE && digits > 0) {
            StepBackAndWrite('X');
            --digits;
            if (digits % 2 == 1) {
                --byte;
                *byte = static_cast<uint8_t>(*byte & 0xF0);
                NoteFilterTableChanged(table);
            }
            if (digits == 0) return Plain(0);
        } else if (key == KEY_ESC) {
            return Plain(KEY_ESC);
        } else {
            uint8_t lower = FoldToLower(key);
            if (lower == 'u' || lower == 'r' || lower == 'p') return Plain(lower);
        }
        bool extended = false;
        key = ReadWholeKey(&extended);
        // An extended key is dropped whole: its scan code is never a digit.
        while (extended) key = ReadWholeKey(&extended);
    }
}

// Letters a to o; o names no command, and the row drawing then removes the
// criterion again. On an entry whose only criterion is the command that
// would leave an empty entry above defined ones, which the table would no
// longer reach: there o takes the criterion away as Undo field does, which
// closes the gap.
EditorKey EditCommand(FilterTable& table, int row, uint8_t key) {
    uint8_t letter = FoldToLower(key);
    if (letter < 'a' || letter > 'o') return Plain(key);
    FilterEntry& entry = table.entry[row];
    if (letter == 'o' && entry.criteria == CRIT_COMMAND) return Plain('u');
    entry.command = letter;
    entry.criteria |= CRIT_COMMAND;
    NoteFilterTableChanged(table);
    return Plain(KEY_ENTER);
}

EditorKey EditKind(FilterTable& table, int row, uint8_t key) {
    FilterEntry& entry = table.entry[row];
    uint8_t letter = FoldToLower(key);
    uint8_t kind = letter == 'a' ? PATTERN_ASCII : letter == 'e' ? PATTERN_EBCDIC : letter == 'h' ? PATTERN_HEX : 0;
    if (kind != 0) {
        entry.criteria = static_cast<uint8_t>((entry.criteria & ~PATTERN_KIND_MASK) | kind);
        SetPatternLength(entry, 0);
        NoteFilterTableChanged(table);
        return Plain(KEY_ENTER);
    }
    if (letter == 'u') {
        entry.criteria = static_cast<uint8_t>(entry.criteria & ~PATTERN_KIND_MASK);
        NoteFilterTableChanged(table);
    }
    return Plain(key);
}

bool IsControl(uint8_t ch) { return ch < 0x20 || ch == 0x7F; }

// A pattern of no bytes matches no frame: a typing that stored none (an
// empty text, or a lone hex digit) turns the pattern criterion off, and an
// entry left with no criterion goes, as Undo field removes it.
void DropAnEmptyPattern(FilterTable& table, int row) {
    FilterEntry& entry = table.entry[row];
    if ((entry.criteria & PATTERN_KIND_MASK) == 0 || PatternLength(entry) != 0) return;
    entry.criteria = static_cast<uint8_t>(entry.criteria & ~PATTERN_KIND_MASK);
    NoteFilterTableChanged(table);
    if (entry.criteria == 0) Purge(table, row);
}

EditorKey EditPattern(FilterTable& table, int row, uint8_t key) {
    if (key == KEY_ESC) return Plain(KEY_ESC);
    int screenRow = 0, screenColumn = 0;
    GetRowColumn(&screenRow, &screenColumn);
    SetColour(COLOUR_EDITOR_TYPING);
    WriteText("             ");
    GotoRowColumn(screenRow, screenColumn);
    ShowTypingKeys(CONTROL_TYPING_TEXT, kPatternColumn, COLOUR_EDITOR_TYPING);
    bool hex = (table.entry[row].criteria & PATTERN_KIND_MASK) == PATTERN_HEX;
    char text[kPatternWidth];
    int length = 0;
    bool extended = false;
    EditorKey result = Plain(0);
    for (;;) {
        if (extended) {
            if (key == SCAN_F3) {
                result = {SCAN_F3, true};
                break;
            }
        } else if (key == KEY_BACKSPACE) {
            if (length == 0) break;
            StepBackAndWrite(' ');
            --length;
        } else if (key == KEY_ESC) {
            return Plain(KEY_ESC);
        } else if (key == KEY_ENTER) {
            break;
        } else if (!IsControl(key) && !(hex && HexDigitValue(key) == 0xFF)) {
            char shown = static_cast<char>(key);
            WriteChars(&shown, 1);
            text[length++] = shown;
            if (length == kPatternWidth) break;
        }
        key = ReadWholeKey(&extended);
    }
    StorePattern(table, row, text, length);
    DropAnEmptyPattern(table, row);
    return result;
}

// Every ordinary key sets a colour; those past q give the last one.
EditorKey EditColour(FilterTable& table, int row, uint8_t key) {
    uint8_t colour = static_cast<uint8_t>(FoldToLower(key) - 'a');
    table.entry[row].colour = colour >= 17 ? 16 : colour;
    NoteFilterTableChanged(table);
    return Plain(0);
}

// The smallest EBCDIC code shown as ch, other than ch itself (a code shown
// as itself has no display form); 0 for a character EBCDIC has no code for.
uint8_t EbcdicCodeOf(uint8_t ch) {
    for (int code = 0; code < 256; ++code)
        if (code != ch && EbcdicDisplayTable[static_cast<size_t>(code)] == ch) return static_cast<uint8_t>(code);
    return 0;
}
}  // namespace

EditorKey EditField(FilterTable& table, int row, int column, uint8_t key) {
    switch (column) {
    case 4: return EditCommand(table, row, key);
    case 5: return EditKind(table, row, key);
    case kPatternColumn: return EditPattern(table, row, key);
    case kColourColumn: return EditColour(table, row, key);
    default: return EditHexField(table, row, column, key);
    }
}

void StorePattern(FilterTable& table, int r, const char* text, int n) {
    FilterEntry& entry = table.entry[r];
    switch (entry.criteria & PATTERN_KIND_MASK) {
    case PATTERN_ASCII:
        for (int k = 0; k < n; ++k) entry.pattern[k] = static_cast<uint8_t>(text[k]);
        SetPatternLength(entry, static_cast<int16_t>(n));
        break;
    case PATTERN_EBCDIC:
        for (int k = 0; k < n; ++k) entry.pattern[k] = EbcdicCodeOf(static_cast<uint8_t>(text[k]));
        SetPatternLength(entry, static_cast<int16_t>(n));
        break;
    case PATTERN_HEX:
        // An odd last digit fills the high half of one more byte, which is
        // not counted.
        for (int k = 0; k < n; ++k) {
            uint8_t value = HexDigitValue(static_cast<uint8_t>(text[k]));
            if (value == 0xFF) {
                SetPatternLength(entry, 0);
                NoteFilterTableChanged(table);
                return;
            }
            uint8_t& byte = entry.pattern[k / 2];
            byte = k % 2 == 0 ? static_cast<uint8_t>(value << 4) : static_cast<uint8_t>(byte + value);
        }
        SetPatternLength(entry, static_cast<int16_t>(n / 2));
        break;
    default: return;
    }
    NoteFilterTableChanged(table);
}

uint8_t HexDigitValue(uint8_t ch) {
    if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0');
    if (ch >= 'a' && ch <= 'f') return static_cast<uint8_t>(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F') return static_cast<uint8_t>(ch - 'A' + 10);
    return 0xFF;
}
