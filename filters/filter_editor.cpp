// The editor's loop: moving over rows and columns, handing keys to the
// field under the cursor, Purge, Undo field, and the Esc question.
#include "filters/filter_editor.h"

#include <cstring>

#include "filters/editor_fields.h"
#include "shell/screen.h"

FilterEditorState filterEditor;

namespace {
constexpr uint8_t KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27;
constexpr uint8_t SCAN_SHIFT_TAB = 15, SCAN_F3 = 61, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77,
                  SCAN_DOWN = 80;
constexpr int kLastEntry = kTableEntries - 1;

struct EditedTable {
    uint8_t key;  // the Config item
    FilterTable* table;
    const char* title;
};

const EditedTable kEditedTables[] = {
    {'a', &appearFilters, "Work with Appear Filters"}, {'e', &endTriggers, "Work with End Triggers"},
    {'h', &highlightFilters, "Work with Highlights"},  {'l', &locateFilters, "Work with Locate Filters"},
    {'s', &startTriggers, "Work with Start Triggers"}, {'t', &traceFilters, "Work with Trace Filters"},
};

const char* TitleOf(const FilterTable& table) {
    for (const EditedTable& edited : kEditedTables)
        if (edited.table == &table) return edited.title;
    return "";
}

// What an extended key does while navigating; false when it is ignored,
// and the editor reads the next key without drawing.
enum class Move { ignored, moved, leave };

Move MoveCursor(FilterTable& table, uint8_t scan) {
    FilterEditorState& editor = filterEditor;
    switch (scan) {
    case SCAN_RIGHT: editor.column = NextColumn(table, editor.column); return Move::moved;
    case SCAN_F3: return Move::leave;
    case SCAN_LEFT:
    case SCAN_SHIFT_TAB:
        if (editor.column == 0) return Move::ignored;
        --editor.column;
        return Move::moved;
    case SCAN_UP:
        if (editor.row == 0) return Move::ignored;
        DrawEntryRow(table, editor.row, -1);
        --editor.row;
        return Move::moved;
    case SCAN_DOWN:
        if (editor.row >= editor.lastRow) return Move::ignored;
        DrawEntryRow(table, editor.row, -1);
        ++editor.row;
        return Move::moved;
    default: return Move::ignored;
    }
}

void UndoField(FilterTable& table) {
    FilterEntry& entry = table.entry[filterEditor.row];
    entry.criteria = static_cast<uint8_t>(entry.criteria & ~ColumnBit(filterEditor.column));
    NoteFilterTableChanged(table);
    if (entry.criteria == 0) Purge(table, filterEditor.row);
}

// True when the operator confirmed: the table is put back as it was.
bool AskToDropChanges() {
    GotoRowColumn(20, 2);
    SetColour(COLOUR_MENU);
    WriteText("  ReKey");
    SetColour(COLOUR_MENU_HOT);
    WriteText("  <esc>  ");
    SetColour(COLOUR_MENU);
    WriteText("to exit WITHOUT changes");
    ClearToEndOfLine();
    bool extended = false;
    uint8_t key = ReadWholeKey(&extended);
    return !extended && key == KEY_ESC;
}

enum class Next { redraw, leave, dropChanges };

// What a key does once the field under the cursor had it. P and U act in
// either case wherever they are no field's text: columns 0 to 5.
Next Dispatch(FilterTable& table, EditorKey key) {
    if (key.extended) return key.code == SCAN_F3 ? Next::leave : Next::redraw;
    uint8_t code = filterEditor.column <= 5 ? FoldToLower(key.code) : key.code;
    switch (code) {
    case KEY_ENTER: filterEditor.column = NextColumn(table, filterEditor.column); return Next::redraw;
    case KEY_ESC: return AskToDropChanges() ? Next::dropChanges : Next::redraw;
    case 'p':
        if (filterEditor.column <= 5) Purge(table, filterEditor.row);
        return Next::redraw;
    case 'u':
        if (filterEditor.column <= 5) UndoField(table);
        return Next::redraw;
    default: return Next::redraw;
    }
}

// One key read while navigating, carried to its end: a move redraws only
// the row and the prompts, everything else the whole table.
Next HandleKey(FilterTable& table, bool* rowOnly) {
    FilterEditorState& editor = filterEditor;
    for (;;) {
        bool extended = false;
        uint8_t code = ReadWholeKey(&extended);
        if (extended) {
            Move move = MoveCursor(table, code);
            if (move == Move::ignored) continue;
            *rowOnly = move == Move::moved;
            return move == Move::leave ? Next::leave : Next::redraw;
        }
        *rowOnly = false;
        // Enter on a field without typing moves one column, as Tab does.
        if (code == KEY_ENTER || code == KEY_TAB) {
            editor.column = NextColumn(table, editor.column);
            return Next::redraw;
        }
        if (code == KEY_ESC) return Dispatch(table, {KEY_ESC, false});
        return Dispatch(table, EditField(table, editor.row, editor.column, code));
    }
}
}  // namespace

FilterTable* TableOfConfigKey(uint8_t key) {
    for (const EditedTable& edited : kEditedTables)
        if (edited.key == key) return edited.table;
    return nullptr;
}

void EditFilterTable(FilterTable& table) {
    FilterTable copy;
    std::memcpy(&copy, &table, sizeof copy);
    GotoRowColumn(kTitleRow, 2);
    SetColour(COLOUR_HEADER);
    ShowCentred(TitleOf(table));
    SetCursorVisible(true);
    FilterEditorState& editor = filterEditor;
    editor = {0, 0, 0};
    bool rowOnly = false;
    for (;;) {
        if (!rowOnly) {
            int free = FirstFreeEntry(table);
            editor.lastRow = free < 0 ? kLastEntry : free;
        }
        DrawEntryRow(table, editor.row, editor.column);
        DrawEditorPrompts(table, editor.row, editor.column);
        Next next = HandleKey(table, &rowOnly);
        if (next == Next::leave) break;
        if (next == Next::dropChanges) {
            std::memcpy(&table, &copy, sizeof table);
            NoteFilterTableChanged(table);
            break;
        }
    }
    SetCursorVisible(false);
    SetColour(COLOUR_TEXT);
}

int NextColumn(const FilterTable& table, int column) {
    if (column < kPatternColumn || (column == kPatternColumn && &table == &highlightFilters)) return column + 1;
    return column;
}

void Purge(FilterTable& table, int r) {
    if (r == FirstFreeEntry(table)) filterEditor.row = r > 0 ? r - 1 : 0;
    RemoveEntry(table, r);
}

// Entries stay contiguous: the ones below move up, and the last one is
// emptied (its other bytes stay).
void RemoveEntry(FilterTable& table, int r) {
    if (r < kLastEntry)
        std::memmove(&table.entry[r], &table.entry[r + 1], sizeof(FilterEntry) * static_cast<size_t>(kLastEntry - r));
    table.entry[kLastEntry].criteria = 0;
    NoteFilterTableChanged(table);
}
