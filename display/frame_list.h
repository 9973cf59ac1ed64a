// The Output menu's frame list: a column header on row 5 and up to 15
// summary lines on rows 6 to 20, a cursor line marked by arrows on the work
// frame, paging, Number and Locate searches, the time picker and the
// Marked reference, and the switch to the detail view.
#pragma once

#include <cstdint>

#include "capture/buffer_pool.h"
#include "display/frame_list_state.h"
#include "display/summary_context.h"

// What the summary lines of the list show now: the pickers' modes and the
// list's references.
SummaryContext FrameListContext();

void EnterFrameList();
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
