// Pattern criteria: where in the frame a pattern is looked for, malformed
// entries, and which entry wins when several patterns occur.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "filters/match.h"
#include "tests/filters/filter_builders.h"

namespace {

const std::string kAlphabet = "QWERTYUIOPASDFGHJKL";

class PatternEdges : public ::testing::TestWithParam<int> {
protected:
    std::string Pattern() const { return kAlphabet.substr(0, static_cast<size_t>(GetParam())); }

    uint16_t Match(const TestRecord& record, const std::string& pattern) {
        FillTable(table, {PatternEntry(pattern)});
        return MatchTable(table, record.Data(), record.Held(), 0, {});
    }

    FilterTable table;
};

TEST_P(PatternEdges, EndingAtTheLastHeldByteIsFound) {
    const std::string pattern = Pattern();
    TestRecord record = TestRecord(60).Text(60 - pattern.size(), pattern);
    EXPECT_EQ(Match(record, pattern), 1);
    // Without its last byte held the same frame no longer holds the pattern.
    EXPECT_EQ(Match(record.Truncated(59), pattern), 0);
}

// The buffer goes on after the held bytes, as a record does when the frame
// was shorter than the frame size; the byte after them is not the frame's.
TEST_P(PatternEdges, OneByteBeyondTheHeldBytesIsNotFound) {
    const std::string pattern = Pattern();
    TestRecord buffer = TestRecord(61).Text(61 - pattern.size(), pattern);
    FillTable(table, {PatternEntry(pattern)});
    EXPECT_EQ(MatchTable(table, buffer.Data(), 60, 0, {}), 0);
    EXPECT_EQ(MatchTable(table, buffer.Data(), 61, 0, {}), 1);
}

TEST_P(PatternEdges, SearchStartsAtFrameByte18) {
    const std::string pattern = Pattern();
    EXPECT_EQ(Match(TestRecord(60).Text(18, pattern), pattern), 1);
    EXPECT_EQ(Match(TestRecord(60).Text(17, pattern), pattern), 0);
}

// frameSize 32 on a long frame: held = min(length, frameSize) = 32, and the
// buffer around it may hold more; frame bytes 18..31 are all that count.
TEST_P(PatternEdges, FrameSize32SearchesFrameBytes18To31) {
    const std::string pattern = Pattern();
    TestRecord buffer = TestRecord(40);
    buffer.Text(32 - pattern.size(), pattern);
    FillTable(table, {PatternEntry(pattern)});
    EXPECT_EQ(MatchTable(table, buffer.Data(), 32, 0, {}), 1);

    TestRecord across = TestRecord(40);
    across.Text(33 - pattern.size(), pattern);
    EXPECT_EQ(MatchTable(table, across.Data(), 32, 0, {}), 0);
    EXPECT_EQ(MatchTable(table, across.Data(), 33, 0, {}), 1);
}

// Lengths 1..3 are searched one by one, longer ones through the table's plan.
INSTANTIATE_TEST_SUITE_P(Lengths, PatternEdges, ::testing::Values(1, 2, 3, 4, 5, 8, 12, 13));

// Entries whose pattern cannot be searched: an empty pattern with a kind set,
// and lengths a damaged filter-set file can hold. The pattern bytes are all
// in the frame, so an entry that searched them anyway would match.
class DamagedLength : public ::testing::TestWithParam<int16_t> {};

TEST_P(DamagedLength, NeverMatchesAndReadsNothingOutside) {
    const std::string pattern = kAlphabet.substr(0, 13);
    auto table = std::make_unique<FilterTable>();  // a heap block of exactly 520 bytes
    FillTable(*table, {PatternEntry(pattern, PATTERN_HEX)});
    SetPatternLength(table->entry[0], GetParam());
    NoteFilterTableChanged(*table);
    TestRecord record = TestRecord(40).Text(18, pattern);
    EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 0);
    EXPECT_FALSE(FindPattern(*table, 0, record.Data(), record.Held(), 0, {}));

    // A damaged entry is just an entry that fails; the next one still counts.
    table->entry[1] = PatternEntry(pattern.substr(0, 5));
    NoteFilterTableChanged(*table);
    EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 2);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DamagedLength, ::testing::Values(0, -1, 14, 32767, -32768));

// The last entry of a full table, damaged, against a table at the very end
// of a heap block: nothing past the 40 bytes of the entry may be read.
TEST(DamagedLength, LastEntryOfATableReadsNoFurther) {
    auto table = std::make_unique<FilterTable>();
    FillTable(*table, {});
    for (FilterEntry& entry : table->entry) entry = PatternEntry("XXXX");
    table->entry[12] = PatternEntry("QWERTYUIOPASD");
    SetPatternLength(table->entry[12], 32767);
    NoteFilterTableChanged(*table);
    TestRecord record = TestRecord(1514).Text(100, "QWERTYUIOPASD");
    EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 0);
}

TEST(PatternKinds, EveryKindComparesTheStoredBytes) {
    TestRecord record = TestRecord(60).Frame(30, {0xC1, 0xC2, 0x00, 0xFF});
    FilterTable table;
    for (uint8_t kind : {PATTERN_HEX, PATTERN_ASCII, PATTERN_EBCDIC, uint8_t{PATTERN_KIND_MASK}}) {
        FillTable(table, {PatternEntry(std::string("\xC1\xC2\x00\xFF", 4), kind)});
        EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {}), 1) << int{kind};
        FillTable(table, {PatternEntry(std::string("\xC1\xC2\x00\xFE", 4), kind)});
        EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {}), 0) << int{kind};
    }
}

TEST(PatternCriteria, PatternIsAndedWithTheHeaderCriteria) {
    TestRecord record = TestRecord(60).Addresses(kStationA, kStationB).Text(40, "NETBIOS");
    FilterTable table;
    FillTable(table, {WithPattern(DestinationEntry(kStationB), "NETBIOS")});
    EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {}), 0);
    FillTable(table, {WithPattern(DestinationEntry(kStationA), "NETBIOS")});
    EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {}), 1);
}

struct PatternOnlyCase {
    const char* name;
    std::vector<FilterEntry> entries;
    uint16_t plain;
    uint16_t patternOnly;
};

void PrintTo(const PatternOnlyCase& c, std::ostream* out) { *out << c.name; }

class PatternOnly : public ::testing::TestWithParam<PatternOnlyCase> {};

TEST_P(PatternOnly, SkipsEntriesWithoutAPattern) {
    const PatternOnlyCase& c = GetParam();
    TestRecord record = TestRecord(60).Addresses(kStationA, kStationB).Text(40, "LOGON");
    FilterTable table;
    FillTable(table, {});
    for (size_t i = 0; i < c.entries.size(); ++i) table.entry[i] = c.entries[i];
    NoteFilterTableChanged(table);
    EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {false, false}), c.plain);
    EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {true, false}), c.patternOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternOnly,
    ::testing::ValuesIn(std::vector<PatternOnlyCase>{
        {"AddressEntryBeforeAPattern", {DestinationEntry(kStationA), PatternEntry("LOGON")}, 1, 2},
        {"ShortPatternAfterAnAddressEntry", {DestinationEntry(kStationA), PatternEntry("LO")}, 1, 2},
        {"NoPatternAtAll", {DestinationEntry(kStationA)}, 1, 0},
        {"PatternWithFailingAddress", {DestinationEntry(kStationA), WithPattern(SourceEntry(kStationA), "LOGON")}, 1, 0},
        {"EmptyTableStillMatches", {}, 1, 1},
    }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Several entries with patterns: the first entry whose pattern occurs wins,
// wherever in the frame the patterns lie; on a full frame the two lie far
// apart, in different parts of the single pass.
class SeveralPatterns : public ::testing::TestWithParam<uint16_t> {};

TEST_P(SeveralPatterns, TheFirstEntryWinsNotTheEarliestHit) {
    const uint16_t held = GetParam();
    const char* patterns[kTableEntries] = {"ALPHA1", "BRAVO22", "QZ", "DELTA4444", "ECHO5", "FOXTROT66",
                                           "GOLF", "HOTEL88888", "IN", "JULIETT", "KILO", "LIMA12", "MIKE123456789"};
    ZeroAllTables();
    for (int i = 0; i < kTableEntries; ++i) locateFilters.entry[i] = PatternEntry(patterns[i]);
    NoteFilterTableChanged(locateFilters);
    const size_t earlier = 20;
    const size_t later = held - 20u;
    for (int winner = 0; winner < kTableEntries; ++winner) {
        for (int other = winner + 1; other < kTableEntries; ++other) {
            TestRecord record = TestRecord(held).Text(earlier, patterns[other]).Text(later, patterns[winner]);
            ASSERT_EQ(MatchTable(locateFilters, record.Data(), record.Held(), 0, {}), winner + 1)
                << "winner " << winner << " other " << other;
            EXPECT_EQ(lastMatchCriteria, PATTERN_ASCII);
            EXPECT_EQ(locateOffset, 8 + later);
        }
    }
    ZeroAllTables();
    ClearLocateMemory();
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, SeveralPatterns, ::testing::Values(uint16_t{120}, uint16_t{1514}));

// A pattern at every place a full frame can hold it is found there, with
// nothing else in the table, and with other patterns that are absent.
TEST(FullFrame, EveryPositionIsFound) {
    ZeroAllTables();
    ClearLocateMemory();
    for (const std::string pattern : {"SNA!", "APPLID-CICS13"}) {
        FillTable(locateFilters, {PatternEntry("ABSENT-1"), PatternEntry(pattern), PatternEntry("ABSENT-22")});
        for (size_t at = 18; at + pattern.size() <= 1514; ++at) {
            TestRecord record = TestRecord(1514).Text(at, pattern);
            ASSERT_EQ(MatchTable(locateFilters, record.Data(), record.Held(), 0, {}), 2) << pattern << " at " << at;
            ASSERT_EQ(locateOffset, 8 + at) << pattern;
        }
    }
    ZeroAllTables();
    ClearLocateMemory();
}

TEST(SeveralPatterns, AnEntryWithoutPatternEndsTheSearch) {
    FilterTable table;
    FillTable(table, {PatternEntry("ABSENTXX"), DestinationEntry(kStationA), PatternEntry("PRESENT")});
    TestRecord record = TestRecord(100).Addresses(kStationA, kStationB).Text(30, "PRESENT");
    EXPECT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {}), 2);
    EXPECT_EQ(lastMatchCriteria, CRIT_DEST);
}

// Tables change between calls (the editor, a file load) and the compiled
// search must follow every change, in the global tables as in any other.
TEST(TableChanges, MatchingFollowsEditsInPlace) {
    ZeroAllTables();
    TestRecord record = TestRecord(200).Text(50, "CHANGING").Text(150, "CHANGEME");
    for (FilterTable* table : {&traceFilters, &highlightFilters}) {
        FillTable(*table, {PatternEntry("ABSENT!"), PatternEntry("CHANGING")});
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 2);
        table->entry[1].pattern[7] = 'X';
        NoteFilterTableChanged(*table);
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 0);
        std::memcpy(table->entry[0].pattern, "CHANGEM", 7);
        NoteFilterTableChanged(*table);
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 1);
        table->entry[0].pattern[2] = 'X';  // "CHXNGEM"
        NoteFilterTableChanged(*table);
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 0);
        SetPatternLength(table->entry[0], 2);  // "CH", now searched on its own
        NoteFilterTableChanged(*table);
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 1);
        table->entry[1].pattern[7] = 'G';
        table->entry[0].criteria = CRIT_DSAP;
        table->entry[0].dsap = 0x42;
        NoteFilterTableChanged(*table);
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 2);
        table->entry[0].criteria = 0;
        NoteFilterTableChanged(*table);
        EXPECT_EQ(MatchTable(*table, record.Data(), record.Held(), 0, {}), 1);  // empty again
    }
    ZeroAllTables();
}

TEST(HighlightTable, TheFirstMatchingEntrysColourWins) {
    ZeroAllTables();
    FilterEntry byAddress = DestinationEntry(kStationA);
    byAddress.colour = 3;
    FilterEntry byPattern = PatternEntry("NETBIOS");
    byPattern.colour = 9;
    FillTable(highlightFilters, {SourceEntry(kStationA), byAddress, byPattern});
    TestRecord record = TestRecord(80).Addresses(kStationA, kStationB).Text(30, "NETBIOS");
    uint16_t result = MatchTable(highlightFilters, record.Data(), record.Held(), 0, {});
    ASSERT_EQ(result, 2);
    EXPECT_EQ(highlightFilters.entry[result - 1].colour, 3);

    TestRecord other = TestRecord(80).Addresses(kStationB, kStationB).Text(30, "NETBIOS");
    result = MatchTable(highlightFilters, other.Data(), other.Held(), 0, {});
    ASSERT_EQ(result, 3);
    EXPECT_EQ(highlightFilters.entry[result - 1].colour, 9);
    ZeroAllTables();
}

TEST(LastMatchCriteria, IsTheWinnersAndSurvivesAMiss) {
    FilterTable table;
    FillTable(table, {WithPattern(DestinationEntry(kStationA), "IBM", PATTERN_EBCDIC), SourceEntry(kStationB)});
    TestRecord record = TestRecord(60).Addresses(kStationA, kStationB).Text(20, "IBM");
    ASSERT_EQ(MatchTable(table, record.Data(), record.Held(), 0, {}), 1);
    EXPECT_EQ(lastMatchCriteria, CRIT_DEST | PATTERN_EBCDIC);
    TestRecord second = TestRecord(60).Addresses(kStationB, kStationB);
    ASSERT_EQ(MatchTable(table, second.Data(), second.Held(), 0, {}), 2);
    EXPECT_EQ(lastMatchCriteria, CRIT_SOURCE);
    TestRecord none = TestRecord(60);
    ASSERT_EQ(MatchTable(table, none.Data(), none.Held(), 0, {}), 0);
    EXPECT_EQ(lastMatchCriteria, CRIT_SOURCE);
}

}  // namespace
