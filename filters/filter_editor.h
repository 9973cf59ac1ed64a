// The full-screen editor of one filter table: its 13 entries as rows of
// columns (destination, DSAP, source, SSAP, LLC command, pattern kind,
// pattern, and the colour in the highlight table). Every accepted key is
// written into the table at once; F3 leaves keeping the changes, Esc twice
// puts the table back as it was when the editor opened.
#pragma once

#include <cstdint>

#include "filters/filter_table.h"

// A key as the editor carries it: the code, and whether it is the scan code
// of an extended key, so that F3 (scan code 61) and the character = (code
// 61) never meet.
struct EditorKey {
    uint8_t code;
    bool extended;
};

constexpr int kEditorColumns = 8;  // the highlight table's; the others have 7

// Where the cursor is while the editor runs.
struct FilterEditorState {
    int row;      // the current entry, 0..12
    int column;   // 0..6, or 0..7 in the highlight table
    int lastRow;  // the lowest row the cursor may reach
};

extern FilterEditorState filterEditor;

// The table a Config key opens, or nullptr.
FilterTable* TableOfConfigKey(uint8_t key);

void EditFilterTable(FilterTable& table);

// Entry i on row i + 6, with column h in the cursor's colours (-1: none).
// Clears what the row cannot show: a command letter outside a..n, a pattern
// kind that is none of the three, and the length of a pattern of no kind.
// An entry the table reaches that this leaves with no criterion is
// removed, as Purge removes it, and the entry that moves up is drawn in
// its place: an empty entry there would end the table before the defined
// ones after it.
void DrawEntryRow(FilterTable& table, int i, int h);
// The prompt for the column on row 19, the keys line on row 20, the column
// header on row 5, and the cursor on the current field.
void DrawEditorPrompts(FilterTable& table, int row, int column);
// Takes the key typed on the current field (with the keys that follow it
// while a field is typed) and returns the key the editor acts on.
EditorKey EditField(FilterTable& table, int row, int column, uint8_t key);
void StorePattern(FilterTable& table, int r, const char* text, int n);
int NextColumn(const FilterTable& table, int column);
// Draws every row; returns the first empty entry, or -1 when all 13 are in use.
int FirstFreeEntry(FilterTable& table);
// Removes entry r, closing the gap; when entry r is already the first
// empty one, the cursor goes to the entry above it.
void Purge(FilterTable& table, int r);
// Removes entry r, closing the gap, and nothing else.
void RemoveEntry(FilterTable& table, int r);
// 0 to 15, or 0xFF for a character that is no hex digit.
uint8_t HexDigitValue(uint8_t ch);
