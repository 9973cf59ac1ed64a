// lens with its six filter tables filled from a filter-set file at start-up,
// for the benchmarks of the frame display: the tables cannot be filled by
// keys yet, and the display's costs with full appear and locate tables are
// the ones that matter. Built in bench/ only; the shipping binary has no
// such way in.
//
// LENS_BENCH_FILTER_SET names the file: the six tables of 13 entries of 40
// bytes, 3120 bytes in all, in the order trace, appear, start, end,
// highlight, locate. Without the variable this is lens itself. The tables
// are filled after start-up has cleared them (ResetAll) and before the
// first key is read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/startup.h"
#include "filters/filter_table.h"
#include "platform/console.h"

namespace {
constexpr char kFilterSetVariable[] = "LENS_BENCH_FILTER_SET";

FilterTable* const kFileOrder[] = {&traceFilters,  &appearFilters,    &startTriggers,
                                   &endTriggers,   &highlightFilters, &locateFilters};
constexpr size_t kFilterSetSize = sizeof kFileOrder / sizeof kFileOrder[0] * sizeof(FilterTable);
static_assert(kFilterSetSize == 3120);

unsigned char filterSet[kFilterSetSize];

// Read before the screen is taken, so that a bad file is said on standard
// error with the terminal as it was.
bool ReadFilterSet(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot open %s\n", kFilterSetVariable, path);
        return false;
    }
    size_t got = std::fread(filterSet, 1, sizeof filterSet, file);
    bool longer = std::fgetc(file) != EOF;
    std::fclose(file);
    if (got != sizeof filterSet || longer) {
        std::fprintf(stderr, "%s: %s is not a filter set of %zu bytes\n", kFilterSetVariable, path, kFilterSetSize);
        return false;
    }
    return true;
}

void FillTables() {
    for (size_t i = 0; i < sizeof kFileOrder / sizeof kFileOrder[0]; ++i) {
        std::memcpy(kFileOrder[i], filterSet + i * sizeof(FilterTable), sizeof(FilterTable));
        NoteFilterTableChanged(*kFileOrder[i]);
    }
}
}  // namespace

int main(int argc, char** argv) {
    ConSelectDriver(&terminalConsoleDriver);
    const char* path = std::getenv(kFilterSetVariable);
    if (path != nullptr && !ReadFilterSet(path)) return 2;
    switch (ParseCommandLine(argc, argv)) {
    case COMMAND_LINE_DONE: return 0;
    case COMMAND_LINE_BAD: return 2;
    case COMMAND_LINE_SUBCOMMAND: return SubcommandStatus();
    case COMMAND_LINE_RUN: break;
    }
    StartUp();
    if (path != nullptr) FillTables();
    MainLoop();
}
