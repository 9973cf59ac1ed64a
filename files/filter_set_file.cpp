/*
 * Copies the filter tables to and from a file as raw memory without a header, so the order in
 * kSetOrder and the layout of FilterTable are the file format.
 */
#include "files/filter_set_file.h"

#include "filters/filter_table.h"

namespace {
FilterTable* const kSetOrder[] = {&traceFilters,  &appearFilters,    &startTriggers,
                                  &endTriggers,   &highlightFilters, &locateFilters};
// Six tables of 520 bytes make 3120; a table of another size stops the build.
static_assert(sizeof kSetOrder / sizeof kSetOrder[0] * sizeof(FilterTable) == kFilterSetSize);
}  // namespace

bool WriteFilterSet(DataFile* file) {
    for (FilterTable* table : kSetOrder) DataFileWrite(file, table, sizeof *table);
    return !file->failed;
}

size_t ReadFilterSet(DataFile* file) {
    size_t total = 0;
    for (FilterTable* table : kSetOrder) {
        size_t got = DataFileRead(file, table, sizeof *table);
        total += got;
        // A 1000-byte file fills the first table and 480 bytes of the second.
        if (got < sizeof *table) break;
    }
    // A short file may have written part of any table: every one is noted.
    for (FilterTable* table : kSetOrder) NoteFilterTableChanged(*table);
    return total;
}
