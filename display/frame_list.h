// The Output menu's frame list: a column header on row 5 and up to 15
// summary lines on rows 6 to 20, a cursor line marked by arrows on the work
// frame, paging, Number and Locate searches, the time picker and the
// Marked reference, and the switch to the detail view.
#pragma once

#include <cstdint>

#include "capture/buffer_pool.h"
#include "display/summary_context.h"

constexpr uint16_t kListLines = 15;

struct FrameListState {
    uint16_t homeIndex;      // the first frame the list shows
    uint16_t topIndex;       // where the current page starts
    uint16_t cursorLine;     // 1..15, 0 = no cursor line
    uint16_t selectedIndex;  // the frame on the cursor line: the detail view's and Marked's frame
    uint16_t pageLines;      // 0 while the page is full and more frames follow
    uint16_t nextPageIndex;  // where PgDn starts
    uint16_t lastPageIndex;  // where the last page of 15 shown frames starts
    uint16_t lastPageLines;  // shown frames on that page, 0 when none is shown
    bool detailOpen;         // the detail view is shown instead of the list
    uint32_t gotoTarget;     // frame number + 1 while a Number search runs (32 bits: never modulo 65536)
    bool locating;           // while a Locate search runs
    FrameTime markTime;      // the Marked time reference
};

extern FrameListState frameList;

// What the summary lines of the list show now: the pickers' modes and the
// list's references.
SummaryContext FrameListContext();

void EnterFrameList();
// The appear marks of every held frame and the list's first frame, as
// entering the Output menu sets them, for a reader of the marks outside
// the list (the report's Relative time); the list's page is left alone.
void SetAppearMarks();
// An empty text: draws the header on row 5. Any other text: the header's
// words are written into the buffer instead, for a report.
void DrawColumnHeader(char* buffer);
// Draws the page from pool index start, or runs one page of a search;
// returns 1 when a Number search reached its frame, else pageLines.
uint16_t DrawPage(uint16_t start);
void DrawListLine(uint16_t index, uint16_t line);
uint16_t PreviousPageStart(uint16_t index);
// The Output menu's command handler.
void FrameListKey(uint8_t key, uint8_t extended);

// The frame list's column header and its current page, as the menus redraw
// them when the Output menu becomes current or help mode ends.
void DrawFrameListPage();
