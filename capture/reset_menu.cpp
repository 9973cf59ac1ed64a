/*
 * Turns a plain key into one clearing action by looking it up in a table of functions; extended
 * keys and keys without an entry clear nothing. Clearing the start or end triggers also resets
 * their fired state.
 */
#include "capture/reset_menu.h"

#include "capture/buffer_pool.h"
#include "capture/status_screen.h"
#include "filters/filter_table.h"
#include "shell/options.h"

namespace {
void ClearAppear() { ClearFilterTable(appearFilters); }
void ClearHighlight() { ClearHighlightTable(highlightFilters); }
void ClearLocate() { ClearFilterTable(locateFilters); }
void ClearTrace() { ClearFilterTable(traceFilters); }
void ClearStart() {
    startFired.store(0, std::memory_order_release);
    ClearFilterTable(startTriggers);
}
void ClearEnd() {
    // The status screen shows the end flag from endFired alone, so clearing just the table would
    // leave it standing.
    endFired.store(0, std::memory_order_release);
    ClearFilterTable(endTriggers);
}

struct ResetItem {
    uint8_t key;
    void (*run)();
};

const ResetItem kItems[] = {
    {'a', ClearAppear}, {'h', ClearHighlight}, {'l', ClearLocate}, {'t', ClearTrace},
    {'s', ClearStart},  {'e', ClearEnd},       {'g', ResetAll},      {'b', Bufclear},
};
}  // namespace

void ResetMenuHandler(uint8_t key, uint8_t extended) {
    if (extended != 0) return;
    DrawStatusScreen();
    for (const ResetItem& item : kItems)
        if (item.key == key) item.run();
}
