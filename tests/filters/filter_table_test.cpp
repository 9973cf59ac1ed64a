// The entry as filter-set files store it, clearing tables, and the LLC
// command list the editor and the help show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filters/filter_table.h"
#include "filters/llc_commands.h"
#include "tests/filters/filter_builders.h"

namespace {

// 40 bytes as a filter-set file holds them, read into an entry byte for byte.
TEST(FilterEntryBytes, ReadAsStored) {
    // The bytes are placed by offset and not through the struct, so the test fixes the stored
    // layout: length at 4 and 5, criteria at 6, destination at 8 to 13, DSAP at 22, SSAP at 23,
    // command at 24, colour at 25 and pattern from 26. Moving a member of FilterEntry makes it
    // fail.
    uint8_t stored[40] = {};
    stored[4] = 0x05;
    stored[5] = 0x00;
    stored[6] = CRIT_DEST | PATTERN_ASCII;
    const uint8_t destination[6] = {0x02, 0x60, 0x8C, 0x11, 0x22, 0x33};
    std::memcpy(stored + 8, destination, 6);
    stored[22] = 0xF0;
    stored[23] = 0x05;
    stored[24] = 'e';
    stored[25] = 16;
    std::memcpy(stored + 26, "HELLO", 5);
    FilterEntry entry;
    std::memcpy(&entry, stored, sizeof stored);
    // Bytes 05 00 read low byte first give 5, the length of "HELLO" without its terminator.
    EXPECT_EQ(PatternLength(entry), 5);
    EXPECT_EQ(entry.criteria, CRIT_DEST | PATTERN_ASCII);
    EXPECT_EQ(0, std::memcmp(entry.destination, destination, 6));
    EXPECT_EQ(entry.dsap, 0xF0);
    EXPECT_EQ(entry.ssap, 0x05);
    EXPECT_EQ(entry.command, 'e');
    EXPECT_EQ(entry.colour, 16);
    EXPECT_EQ(0, std::memcmp(entry.pattern, "HELLO", 5));
}

TEST(FilterEntryBytes, PatternLengthIsSignedLittleEndian) {
    struct Case {
        uint8_t low, high;
        int16_t value;
    };
    // 256 is stored as 00 01 and would come out as 1 if the bytes were swapped; FF FF and 00 80
    // come out negative only if the joined value is taken as signed.
    for (Case c : {Case{0x0D, 0x00, 13}, Case{0xFF, 0xFF, -1}, Case{0x00, 0x80, -32768}, Case{0xFF, 0x7F, 32767},
                   Case{0x00, 0x01, 256}}) {
        FilterEntry entry = EmptyEntry();
        entry.patternLength[0] = c.low;
        entry.patternLength[1] = c.high;
        EXPECT_EQ(PatternLength(entry), c.value);
        // A second fresh entry, so the bytes checked come from SetPatternLength and not from the
        // stores above.
        FilterEntry written = EmptyEntry();
        SetPatternLength(written, c.value);
        EXPECT_EQ(written.patternLength[0], c.low);
        EXPECT_EQ(written.patternLength[1], c.high);
    }
}

// Every entry gets a destination, a three-byte pattern and a colour, so a clearing test can tell
// which fields were reset and which survived.
FilterTable FullTable(uint8_t colour) {
    FilterTable table;
    FillTable(table, {});
    for (FilterEntry& entry : table.entry) {
        entry = WithPattern(DestinationEntry(kStationA), "ABC");
        // Set last, because the assignment above replaces the whole entry, colour included.
        entry.colour = colour;
    }
    return table;
}

TEST(ClearingTables, ClearsCriteriaAndKeepsTheRest) {
    FilterTable table = FullTable(7);
    // Without this the check after clearing would also pass on a table that was never in use.
    ASSERT_TRUE(TableInUse(table));
    ClearFilterTable(table);
    EXPECT_FALSE(TableInUse(table));
    for (const FilterEntry& entry : table.entry) {
        EXPECT_EQ(entry.criteria, 0);
        EXPECT_EQ(entry.colour, 7);
        EXPECT_EQ(PatternLength(entry), 3);
        EXPECT_EQ(entry.destination[5], kStationA[5]);
    }
}

TEST(ClearingTables, HighlightAlsoClearsColours) {
    FilterTable table = FullTable(7);
    ClearHighlightTable(table);
    for (const FilterEntry& entry : table.entry) {
        EXPECT_EQ(entry.criteria, 0);
        EXPECT_EQ(entry.colour, 0);
        EXPECT_EQ(PatternLength(entry), 3);
    }
}

// A matcher rebuilds its plan for a table when the table's count moves:
// each clearing moves the count of the table it cleared, and only that one.
TEST(ClearingTables, RaiseTheChangeCountOfTheTableCleared) {
    FilterTable* const six[] = {&traceFilters, &appearFilters,    &startTriggers,
                                &endTriggers,  &highlightFilters, &locateFilters};
    for (FilterTable* cleared : six) {
        // Counts carry over from one round to the next, so each round compares with a fresh
        // snapshot and not with fixed numbers.
        uint32_t before[6];
        for (int i = 0; i < 6; ++i) before[i] = FilterTableChangeCount(*six[i]);
        if (cleared == &highlightFilters)
            ClearHighlightTable(*cleared);
        else
            ClearFilterTable(*cleared);
        // With startTriggers cleared, index 2 must be one higher and the other five unchanged.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(FilterTableChangeCount(*six[i]), before[i] + (six[i] == cleared ? 1u : 0u)) << i;
    }
}

TEST(ClearingTables, AllSixAndOnlyHighlightLosesColours) {
    FilterTable* tables[] = {&traceFilters, &appearFilters, &startTriggers, &endTriggers, &highlightFilters,
                             &locateFilters};
    for (FilterTable* table : tables) *table = FullTable(5);
    ClearAllFilterTables();
    for (FilterTable* table : tables) {
        EXPECT_FALSE(TableInUse(*table));
        for (const FilterEntry& entry : table->entry) {
            EXPECT_EQ(entry.criteria, 0);
            EXPECT_EQ(entry.colour, table == &highlightFilters ? 0 : 5);
        }
    }
    // These tables are globals, so they are emptied again for whichever test runs next.
    ZeroAllTables();
}

TEST(TableInUse, DependsOnEntryZeroOnly) {
    FilterTable table;
    // The DSAP entry in second place does not count: an entry 0 without criteria leaves the table
    // unused.
    FillTable(table, {EmptyEntry(), DsapEntry(4)});
    EXPECT_FALSE(TableInUse(table));
    // A pattern flag alone is enough, with no header criterion set.
    table.entry[0].criteria = PATTERN_EBCDIC;
    EXPECT_TRUE(TableInUse(table));
}

TEST(LlcCommands, LettersInOrderWithTheirNames) {
    // Ordered by letter from 'a', so index 4 is 'e', XID, and index 13 is 'n', Enet. A command
    // added to the table needs its name here too, or names[i] reads past the end.
    const char* names[] = {"I", "RR", "RNR", "REJ", "XID", "UI", "UA", "TEST", "SIM", "SABME", "FRMR", "DM", "DISC", "Enet"};
    for (int i = 0; i < kLlcCommandCount; ++i) {
        const uint8_t letter = static_cast<uint8_t>('a' + i);
        const LlcCommand* command = FindLlcCommand(letter);
        ASSERT_NE(command, nullptr);
        // The pointer must lead into llcCommands itself, at the index given by the letter minus
        // 'a'.
        EXPECT_EQ(command, &llcCommands[i]);
        EXPECT_EQ(command->letter, 'a' + i);
        EXPECT_STREQ(command->shownAs, names[i]);
        EXPECT_EQ(command->typedFrame, letter == 'n');
    }
    // '`' and 'o' are the neighbours of the range 'a' to 'n', capitals are not folded to small
    // letters, and 0xE1 is 'a' with the top bit set.
    for (uint8_t letter : {uint8_t{0}, uint8_t{'`'}, uint8_t{'o'}, uint8_t{'A'}, uint8_t{'N'}, uint8_t{0xE1}})
        EXPECT_EQ(FindLlcCommand(letter), nullptr) << int{letter};
}

}  // namespace
