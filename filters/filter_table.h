// The six filter tables and the state that matching and the triggers keep
// beside them. Every table is 13 entries read from entry 0 up to the first
// empty one; a table is in use when its entry 0 is not empty.
#pragma once

#include <atomic>
#include <cstdint>

#include "filters/filter_entry.h"

constexpr int kTableEntries = 13;

struct FilterTable {
    FilterEntry entry[kTableEntries];
};

static_assert(sizeof(FilterTable) == 520);

// In the order the filter-set file stores them.
extern FilterTable traceFilters;
extern FilterTable appearFilters;
extern FilterTable startTriggers;
extern FilterTable endTriggers;
extern FilterTable highlightFilters;
extern FilterTable locateFilters;

// Set at trace start: nonzero when the trace, start or end table is in use,
// so that the receive side asks FrameAccept at all.
extern uint8_t filteringActive;
// Written by the receive side (another thread) and read by the tracing loop
// and the status screen: store with release, load with acquire.
extern std::atomic<uint8_t> startFired;
extern std::atomic<uint8_t> endFired;
// criteria of the entry that matched last; the detail view shows a located
// pattern as ASCII or EBCDIC by it.
extern uint8_t lastMatchCriteria;

// Where the last pattern hit of locateFilters lies: an offset within the
// record, never a pointer, because records exchange buffers with the
// receive ring and a pointer would end up in another frame's buffer.
extern uint16_t locateOffset;  // record offset of the hit, 0 = none
extern uint16_t locateFrame;   // pool index of that record
extern uint16_t locateLength;  // length of the pattern found
// criteria of the locate entry whose pattern was found: the detail view
// shows the hit as ASCII or EBCDIC by its pattern kind. Kept with the hit,
// because every later match (a highlight entry's, say) changes
// lastMatchCriteria.
extern uint8_t locateCriteria;

inline bool TableInUse(const FilterTable& table) { return table.entry[0].criteria != 0; }

// Every writer of a table's bytes calls this once it has written them (the
// clearing functions below, the Reset items, the editor, loading a filter
// set), so that a matcher's search plan for the table is rebuilt at its next
// use. The count is per table; tables other than the six share one count.
void NoteFilterTableChanged(const FilterTable& table);
uint32_t FilterTableChangeCount(const FilterTable& table);

// Empties a table: criteria of all 13 entries 0, the other bytes stay.
void ClearFilterTable(FilterTable& table);
// The highlight table also forgets its colours.
void ClearHighlightTable(FilterTable& table);
void ClearAllFilterTables();

// The pool calls this whenever its contents change: the frame the memory
// pointed into is gone.
void ClearLocateMemory();
