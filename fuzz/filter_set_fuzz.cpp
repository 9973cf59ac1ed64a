// The filter-set reader on any file, by name as Fetch and `report
// --filters` read one (short, long or damaged: lengths out of range, odd
// command letters, no kind or several), then what the program does with
// the tables it leaves: matching of all six on a frame from the input,
// against the plain reference, and the capture decision of the trace and
// trigger tables; then the filter editor's drawing of every entry of every
// table on the virtual console, which clears what a row cannot show, and
// matching again on the tables it leaves. A read outside a table or the
// frame's record, a disagreement with the reference, a drawn row that
// writes outside its own row, or an entry the drawing leaves that a row
// cannot show stops the run. Input layout:
//   0     bit 0: read as `report --filters` does, else as Fetch does;
//         bit 1 patternOnly, bit 2 resumeLocate; bits 3..4 the frame index
//   1     the editor's cursor column while the rows are drawn:
//         value % 9 - 1 (-1: none)
//   2..3  the file's length, little-endian, cut to 3300 and to the bytes
//         given (the file may be longer than the 3120 bytes read)
//   4..5  the frame's held bytes, little-endian, cut to 1514 and to the
//         bytes given after the file
//   6..   the file's bytes, then the frame's (the record's 8 header bytes
//         are 0)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "files/data_file.h"
#include "files/filter_set_file.h"
#include "filters/editor_fields.h"
#include "filters/filter_editor.h"
#include "filters/filter_table.h"
#include "filters/frame_accept.h"
#include "filters/match.h"
#include "fuzz/scratch_file.h"
#include "platform/console.h"
#include "platform/virtual_console.h"
#include "tests/filters/reference_match.h"

namespace {
constexpr size_t kSettings = 6;
constexpr size_t kLongestFile = 3300;
constexpr uint8_t kUntouched = 0xB0;  // a cell no row drawing may write

FilterTable* const kSetOrder[] = {&traceFilters,  &appearFilters,    &startTriggers,
                                  &endTriggers,   &highlightFilters, &locateFilters};
DataFile setFile;

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void ReadAsFetch(const char* path) {
    if (DataFileOpenRead(&setFile, path) != 0) std::abort();
    ReadFilterSet(&setFile);
    DataFileClose(&setFile);
}

void MatchAll(const std::vector<uint8_t>& record, uint16_t held, uint16_t frameIndex, MatchOptions options) {
    for (const FilterTable* table : kSetOrder) {
        const ReferenceState before{0x5A, 0, 0, 0};
        lastMatchCriteria = before.lastMatchCriteria;
        locateOffset = before.locateOffset;
        locateFrame = before.locateFrame;
        locateLength = before.locateLength;
        const uint16_t fast = MatchTable(*table, record.data(), held, frameIndex, options);
        ReferenceState expected = before;
        const uint16_t slow =
            ReferenceMatch(*table, table == &locateFilters, {record.data(), held}, frameIndex, options, expected);
        if (fast != slow || lastMatchCriteria != expected.lastMatchCriteria || locateOffset != expected.locateOffset ||
            locateFrame != expected.locateFrame || locateLength != expected.locateLength)
            std::abort();
    }
    ArmTriggers();
    for (int i = 0; i < 2; ++i) FrameAccept(record.data(), held);
}

// Every row of the table drawn over a screen of untouched cells: each
// entry's drawing may change its own row only, and every entry the table
// reaches must then be one a row can show.
void DrawRows(FilterTable& table, int cursorColumn) {
    static ConsoleCell untouched[kConsoleRows][kConsoleColumns];
    if (untouched[0][0].character != kUntouched) std::memset(untouched, kUntouched, sizeof untouched);
    constexpr size_t kRowBytes = sizeof untouched[0];
    for (int i = 0; i < kTableEntries; ++i) {
        std::memcpy(consoleState.cells, untouched, sizeof untouched);
        DrawEntryRow(table, i, cursorColumn);
        const size_t row = static_cast<size_t>(i + kEditorFirstRow - 1);  // 0-based
        const size_t after = (row + 1) * kConsoleColumns;
        if (std::memcmp(consoleState.cells, untouched, row * kRowBytes) != 0 ||
            std::memcmp(&consoleState.cells[0][0] + after, &untouched[0][0] + after,
                        sizeof untouched - (row + 1) * kRowBytes) != 0)
            std::abort();
    }
    for (const FilterEntry& entry : table.entry) {
        if (entry.criteria == 0) break;
        if ((entry.criteria & CRIT_COMMAND) != 0 && (entry.command < 'a' || entry.command > 'n')) std::abort();
        const uint8_t kind = entry.criteria & PATTERN_KIND_MASK;
        if (kind != 0 && kind != PATTERN_HEX && kind != PATTERN_ASCII && kind != PATTERN_EBCDIC) std::abort();
        if (kind == 0 && PatternLength(entry) != 0) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ConSelectDriver(&virtualConsoleDriver);
    ConReset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettings) return 0;
    const uint8_t flags = data[0];
    const int cursorColumn = data[1] % 9 - 1;
    const size_t given = size - kSettings;
    size_t fileSize = Word(data + 2);
    if (fileSize > kLongestFile) fileSize = kLongestFile;
    if (fileSize > given) fileSize = given;
    size_t held = Word(data + 4);
    if (held > kMaxFrameSize) held = kMaxFrameSize;
    if (held > given - fileSize) held = given - fileSize;
    const uint8_t* file = data + kSettings;

    // Exactly the record: a read past the held bytes is a heap overflow.
    std::vector<uint8_t> record(8 + held, 0);
    if (held != 0) std::memcpy(record.data() + 8, file + fileSize, held);
    const auto heldCount = static_cast<uint16_t>(held);
    const auto frameIndex = static_cast<uint16_t>(flags >> 3 & 3);
    const MatchOptions options{(flags & 2) != 0, (flags & 4) != 0};

    // The tables before the read are the same for every input: a short
    // file keeps what they held.
    for (FilterTable* table : kSetOrder) std::memset(table, 0, sizeof *table);
    const char* path = WriteScratchFile("set.fil", file, fileSize);
    if ((flags & 1) != 0) {
        if (!ReadSubcommandFilters("report", path)) std::abort();
    } else {
        ReadAsFetch(path);
    }

    MatchAll(record, heldCount, frameIndex, options);
    for (FilterTable* table : kSetOrder) DrawRows(*table, cursorColumn);
    MatchAll(record, heldCount, frameIndex, options);
    return 0;
}
