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

void ClearFilterTable(FilterTable& table) {
    for (FilterEntry& entry : table.entry) entry.criteria = 0;
}

void ClearHighlightTable(FilterTable& table) {
    for (FilterEntry& entry : table.entry) {
        entry.criteria = 0;
        entry.colour = 0;
    }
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
    locateOffset = 0;
    locateFrame = 0;
    locateLength = 0;
    locateCriteria = 0;
}
