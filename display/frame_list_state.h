// The Output list's state and the appear marks. The list pages and
// searches over them; the report reads the same marks and time references,
// so that it writes the lines the list shows. Screen-free.
#pragma once

#include <cstdint>

#include "capture/buffer_pool.h"
#include "display/summary_context.h"
#include "filters/match.h"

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
    // The newest frame that carries the appear mark: while the appear table
    // is in use the list ends there, though frames that do not appear follow it.
    uint16_t lastAppearingIndex;
    bool detailOpen;         // the detail view is shown instead of the list
    uint32_t gotoTarget;     // frame number + 1 while a Number search runs (32 bits: never modulo 65536)
    bool locating;           // while a Locate search runs
    FrameTime markTime;      // the Marked time reference
};

extern FrameListState frameList;

// The appear marks of every held frame, the list's first frame and the
// start of its last page, as entering the Output menu sets them; the list's
// page is left alone.
void SetAppearMarks();

// What the summary lines show in these modes with the list's references.
SummaryContext ListSummaryContext(int16_t decodeMode, int16_t timeMode);

// The table's match on the held bytes of the record at pool index `index`.
uint16_t MatchRecord(const FilterTable& table, uint16_t index, MatchOptions options);

inline bool PoolEmpty() { return bufferPool.notWrapped && bufferPool.nextIndex == 0; }
inline bool Appears(uint16_t index) { return (FrameTable[index]->marks & MARK_APPEAR) != 0; }
