/*
 * Holds the filter tables, the trigger flags and the locate memory, and counts the changes to each
 * table. A writer changes the bytes first and raises the count afterwards; a reader compares the
 * count with the one it saw earlier to learn whether what it built from the table is stale.
 */
#include "filters/filter_table.h"

FilterTable traceFilters;
FilterTable appearFilters;
FilterTable startTriggers;
FilterTable endTriggers;
FilterTable highlightFilters;
FilterTable locateFilters;

uint8_t filteringActive = 0;
std::atomic<uint8_t> startFired{0};
std::atomic<uint8_t> endFired{0};
uint8_t lastMatchCriteria = 0;

uint16_t locateOffset = 0;
uint16_t locateFrame = 0;
uint16_t locateLength = 0;
uint8_t locateCriteria = 0;

namespace {
// Raised on the program's thread, read by whichever thread matches (the
// receive side during a trace).
std::atomic<uint32_t> changeCounts[7];

// Goes by address, not content: a copy of a table falls into slot 6, not its original's.
int CountSlot(const FilterTable& table) {
    const FilterTable* const owners[] = {&traceFilters, &appearFilters,    &startTriggers,
                                         &endTriggers,  &highlightFilters, &locateFilters};
    for (int i = 0; i < 6; ++i)
        if (owners[i] == &table) return i;
    return 6;
}
}  // namespace

void NoteFilterTableChanged(const FilterTable& table) {
    // Release pairs with the acquire in FilterTableChangeCount: whoever sees the new count also
    // sees the bytes written before it.
    changeCounts[CountSlot(table)].fetch_add(1, std::memory_order_release);
}

uint32_t FilterTableChangeCount(const FilterTable& table) {
    return changeCounts[CountSlot(table)].load(std::memory_order_acquire);
}

void ClearFilterTable(FilterTable& table) {
    for (FilterEntry& entry : table.entry) entry.criteria = 0;
    NoteFilterTableChanged(table);
}

void ClearHighlightTable(FilterTable& table) {
    for (FilterEntry& entry : table.entry) {
        entry.criteria = 0;
        entry.colour = 0;
    }
    NoteFilterTableChanged(table);
}

void ClearAllFilterTables() {
    ClearFilterTable(traceFilters);
    ClearFilterTable(appearFilters);
    ClearFilterTable(startTriggers);
    ClearFilterTable(endTriggers);
    ClearHighlightTable(highlightFilters);
    ClearFilterTable(locateFilters);
}

void ClearLocateMemory() {
    // Offset 0 makes the next Locate start at the beginning of the pattern area.
    locateOffset = 0;
    locateFrame = 0;
    locateLength = 0;
    locateCriteria = 0;
}
