// The header criteria of an entry and how a table's entries combine: one
// case a row, each a table, a frame and the result MatchTable must give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filters/match.h"
#include "tests/filters/filter_builders.h"

namespace {

// Runs MatchTable on small hand-built tables and frames and compares the entry number it returns.
// The first suite varies the table and the kind of frame, and the second cuts one LLC frame to
// different lengths to see which fields still count. Offsets in the case names count from the
// start of the record, whose frame begins at byte 8, while held counts and the offset given to
// Frame count from the frame itself. None of the entries has a pattern, so the header criteria
// alone decide every result.
struct RuleCase {
    std::string name;
    // Entries go into the table in this order from index 0, so a row may hold no more than the
    // table has room for. An empty entry in the middle is kept as it stands and ends the table
    // there.
    std::vector<FilterEntry> entries;
    TestRecord record;
    // The matching entry's number counted from 1, or 0 when none matches. A table whose first
    // entry is empty also gives 1, so 1 alone does not prove that a criterion held.
    uint16_t expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

// A frame with an 802.3 length, so DSAP, SSAP and control lie at record bytes 22, 23 and 24.
// Llc(0x04, 0xF0, 0x03) puts 0x04 at byte 22.
TestRecord Llc(uint8_t dsap, uint8_t ssap, uint8_t control) {
    return TestRecord(60).Addresses(kStationA, kStationB).Llc(dsap, ssap, control);
}

// The same value goes to bytes 22 and 23 and an RR control to byte 24, so a DSAP, SSAP or RR
// criterion would hold if the bytes were read as LLC. Only the type field can make such a row
// fail. Values up to 1500 are lengths, so Typed(0x05DC) is in fact an LLC frame.
TestRecord Typed(uint16_t type, uint8_t byte22 = 0x04) {
    return TestRecord(60).Addresses(kStationA, kStationB).Type(type).Frame(14, {byte22, byte22, 0x01});
}

// With type 80D5 the LLC header starts three bytes later, at record bytes 25, 26 and 27. The
// NotAt22 and NotAt24 rows fail if a matcher forgets that shift.
TestRecord Dix(uint8_t dsap, uint8_t ssap, uint8_t control) {
    return TestRecord(60).Addresses(kStationA, kStationB).Dix80D5(dsap, ssap, control);
}

// One entry with the criteria of both.
FilterEntry Both(FilterEntry first, const FilterEntry& second) {
    // Only header fields are merged. Pattern bits in second would be added to the criteria without
    // its pattern bytes or length, so second must carry header criteria alone. Where both set the
    // same field, second's value wins.
    const uint8_t c = second.criteria;
    first.criteria = static_cast<uint8_t>(first.criteria | c);
    if (c & CRIT_DEST) std::memcpy(first.destination, second.destination, sizeof first.destination);
    if (c & CRIT_SOURCE) std::memcpy(first.source, second.source, sizeof first.source);
    if (c & CRIT_DSAP) first.dsap = second.dsap;
    if (c & CRIT_SSAP) first.ssap = second.ssap;
    if (c & CRIT_COMMAND) first.command = second.command;
    return first;
}

// Worked values behind the less obvious rows: 0x05FF is 1535, above the longest length of 1500, so
// it counts as typed, while 0x05DC is exactly 1500 and does not. Unnumbered commands ignore the
// poll/final bit 0x10, so 0xBF matches XID as 0xAF and 0x73 matches UA as 0x63. RR and UI are
// compared whole, so 0x11 and 0x13 fail. SSAP ignores its lowest bit, which makes 04 and 05 equal
// but not 06.
std::vector<RuleCase> RuleCases() {
    const FilterEntry none = EmptyEntry();
    return {
        {"EmptyTableMatchesEveryFrame", {}, Llc(0x04, 0x04, 0x01), 1},
        {"EmptyFirstEntryHidesLaterEntries", {none, DestinationEntry(kStationB)}, Llc(0x04, 0x04, 0x01), 1},
        {"EntriesAfterAnEmptyOneAreIgnored",
         {DestinationEntry(kStationB), none, DestinationEntry(kStationA)}, Llc(0x04, 0x04, 0x01), 0},
        {"EntriesAreAlternatives", {DestinationEntry(kStationB), DestinationEntry(kStationA)}, Llc(0x04, 0x04, 0x01), 2},
        {"CriteriaOfAnEntryAllHold", {Both(DestinationEntry(kStationA), DsapEntry(0xF0))}, Llc(0x04, 0x04, 0x01), 0},
        {"CriteriaOfAnEntryAllHoldMatching", {Both(DestinationEntry(kStationA), DsapEntry(0x04))}, Llc(0x04, 0x04, 0x01), 1},
        {"DestinationIsBytes8To13", {DestinationEntry(kStationA)}, Llc(0x04, 0x04, 0x01), 1},
        {"SourceIsBytes14To19", {SourceEntry(kStationB)}, Llc(0x04, 0x04, 0x01), 1},
        {"SourceIsNotTheDestination", {SourceEntry(kStationA)}, Llc(0x04, 0x04, 0x01), 0},

        {"TypedFrameFailsDsapEvenWhenByte22Equals", {DsapEntry(0x04)}, Typed(0x0800, 0x04), 0},
        {"TypedFrameFailsSsapEvenWhenByte23Equals", {SsapEntry(0x04)}, Typed(0x0800, 0x04), 0},
        {"LengthFrameMatchesDsapAtByte22", {DsapEntry(0x04)}, Llc(0x04, 0xF0, 0x03), 1},
        {"Type07FFIsTyped", {DsapEntry(0x04)}, Typed(0x07FF, 0x04), 0},
        {"XnsType0600IsTyped", {DsapEntry(0x04)}, Typed(0x0600, 0x04), 0},
        {"XnsType0600MatchesEnet", {CommandEntry('n')}, Typed(0x0600), 1},
        {"Field05FFIsNoLength", {SsapEntry(0x04)}, Typed(0x05FF, 0x04), 0},
        {"Field05FFMatchesEnet", {CommandEntry('n')}, Typed(0x05FF), 1},
        {"Length05DCMatchesDsap", {DsapEntry(0x04)}, Typed(0x05DC, 0x04), 1},
        {"Type8137IsTyped", {DsapEntry(0x04)}, Typed(0x8137, 0x04), 0},
        {"Type8137MatchesEnet", {CommandEntry('n')}, Typed(0x8137), 1},
        {"TypedFrameAddressesStillMatch", {DestinationEntry(kStationA)}, Typed(0x0800), 1},

        {"Dix80D5DsapAt25", {DsapEntry(0xF0)}, Dix(0xF0, 0x04, 0x03), 1},
        {"Dix80D5DsapNotAt22", {DsapEntry(0x00)}, Dix(0xF0, 0x04, 0x03), 0},
        {"Dix80D5SsapAt26", {SsapEntry(0x08)}, Dix(0xF0, 0x08, 0x03), 1},
        {"Dix80D5ControlAt27", {CommandEntry('f')}, Dix(0xF0, 0x04, 0x03), 1},
        {"Dix80D5ControlNotAt24", {CommandEntry('a')}, Dix(0xF0, 0x04, 0x03), 0},
        {"Dix80D5AddressesAt8And14", {Both(DestinationEntry(kStationA), SourceEntry(kStationB))},
         Dix(0xF0, 0x04, 0x03), 1},
        {"Dix80D5IsNotTyped", {CommandEntry('n')}, Dix(0xF0, 0x04, 0x03), 0},

        {"Ssap04MatchesCommand04", {SsapEntry(0x04)}, Llc(0xF0, 0x04, 0x03), 1},
        {"Ssap04MatchesResponse05", {SsapEntry(0x04)}, Llc(0xF0, 0x05, 0x03), 1},
        {"Ssap05MatchesCommand04", {SsapEntry(0x05)}, Llc(0xF0, 0x04, 0x03), 1},
        {"Ssap04FailsSsap06", {SsapEntry(0x04)}, Llc(0xF0, 0x06, 0x03), 0},
        {"DsapComparedWhole", {DsapEntry(0x04)}, Llc(0x05, 0x04, 0x03), 0},

        {"XidMatchesAF", {CommandEntry('e')}, Llc(0x04, 0x04, 0xAF), 1},
        {"XidMatchesBFWithPollFinal", {CommandEntry('e')}, Llc(0x04, 0x04, 0xBF), 1},
        {"XidFailsAE", {CommandEntry('e')}, Llc(0x04, 0x04, 0xAE), 0},
        {"RRMatches01", {CommandEntry('b')}, Llc(0x04, 0x04, 0x01), 1},
        {"RRFails11SupervisoryComparedWhole", {CommandEntry('b')}, Llc(0x04, 0x04, 0x11), 0},
        {"UIFails13ComparedWhole", {CommandEntry('f')}, Llc(0x04, 0x04, 0x13), 0},
        {"UAMatches73", {CommandEntry('g')}, Llc(0x04, 0x04, 0x73), 1},
        {"InformationMatchesEvenControl", {CommandEntry('a')}, Llc(0x04, 0x04, 0x0E), 1},
        {"InformationFailsOddControl", {CommandEntry('a')}, Llc(0x04, 0x04, 0x0F), 0},
        {"DmMatches1F", {CommandEntry('l')}, Llc(0x04, 0x04, 0x1F), 1},
        {"EnetMatchesTypedFrame", {CommandEntry('n')}, Typed(0x0800), 1},
        {"EnetFailsLengthFrame", {CommandEntry('n')}, Llc(0x04, 0x04, 0x01), 0},
        {"OtherLettersFailTypedFrame", {CommandEntry('b')}, Typed(0x0800, 0x01), 0},
        {"LetterOBeyondTableFailsLengthFrame", {CommandEntry('o')}, Llc(0x04, 0x04, 0x00), 0},
        {"LetterBeforeTableFailsLengthFrame", {CommandEntry('`')}, Llc(0x04, 0x04, 0x00), 0},
        {"LetterZeroFailsTypedFrame", {CommandEntry('\0')}, Typed(0x0800), 0},
        {"CapitalLetterFailsLengthFrame", {CommandEntry('A')}, Llc(0x04, 0x04, 0x00), 0},
    };
}

class MatchRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MatchRules, GivesTheFirstMatchingEntry) {
    const RuleCase& c = GetParam();
    FilterTable table;
    // Puts the whole table into a known state first, so the slots after the row's own entries are
    // empty and end the table.
    FillTable(table, {});
    for (size_t i = 0; i < c.entries.size(); ++i) table.entry[i] = c.entries[i];
    // The entries were written straight into the table, so the matcher must be told before the
    // call or it may work from what it prepared for the earlier contents.
    NoteFilterTableChanged(table);
    EXPECT_EQ(MatchTable(table, c.record.Data(), c.record.Held(), 0, {}), c.expected);
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MatchRules, ::testing::ValuesIn(RuleCases()),
                         [](const auto& testInfo) { return testInfo.param.name; });

// A criterion on a field beyond the held bytes, past a runt's end or where
// a short capture stopped, never holds: the record holds nothing there, and
// a zero read in its place is no byte of the frame.
struct RuntCase {
    const char* name;
    // Frame bytes kept: 12 covers both addresses, 14 the type or length field, 15 the DSAP, 16 the
    // SSAP and 17 the control byte.
    uint16_t held;
    FilterEntry entry;
    uint16_t expected;
    uint16_t type = 0;  // 0: the frame's 802.3 length
};

void PrintTo(const RuntCase& c, std::ostream* out) { *out << c.name; }

std::vector<RuntCase> RuntCases() {
    // Station B's first four bytes, then zeros. With 10 bytes held, the source's last two bytes
    // are missing, so a matcher that read them as zero would wrongly accept this address.
    const Address partSource = {kStationB[0], kStationB[1], kStationB[2], kStationB[3], 0, 0};
    return {
        {"DestinationHeldWhole", 6, DestinationEntry(kStationA), 1},
        {"DestinationCutShort", 4, DestinationEntry(kStationA), 0},
        {"SourceMissingBytesAreNotZero", 10, SourceEntry(partSource), 0},
        {"SourceMissingBytesAreNotTheFrames", 10, SourceEntry(kStationB), 0},
        {"SourceHeldWhole", 12, SourceEntry(kStationB), 1},
        {"NoTypeFieldNoDsap", 12, DsapEntry(0x00), 0},
        {"MissingDsapIsNotZero", 14, DsapEntry(0x00), 0},
        {"MissingDsapIsNotTheFrames", 14, DsapEntry(0x04), 0},
        {"DsapHeld", 15, DsapEntry(0x04), 1},
        {"MissingSsapIsNotZeroOrOne", 15, SsapEntry(0x01), 0},
        {"SsapHeld", 16, SsapEntry(0x04), 1},
        {"MissingControlIsNoInformationFrame", 16, CommandEntry('a'), 0},
        {"MissingControlIsNotRR", 16, CommandEntry('b'), 0},
        {"ControlHeld", 17, CommandEntry('b'), 1},
        {"NothingHeld", 0, DestinationEntry({0, 0, 0, 0, 0, 0}), 0},
        {"TypeFieldCutAfterFirstByteIsNoKind", 13, CommandEntry('n'), 0, 0x0806},
        {"TypeFieldCutWholeIsNoKind", 12, CommandEntry('n'), 0, 0x0806},
        {"TypeFieldHeldIsTyped", 14, CommandEntry('n'), 1, 0x0806},
    };
}

class RuntFrames : public ::testing::TestWithParam<RuntCase> {};

TEST_P(RuntFrames, NeverMatchFieldsBeyondTheHeldBytes) {
    const RuntCase& c = GetParam();
    // The full frame is RR from SAP 04 (response); a runt keeps only its head.
    TestRecord full = TestRecord(60).Addresses(kStationA, kStationB).Llc(0x04, 0x05, 0x01);
    // Replaces the length field before the cut. With 13 bytes held only the 0x08 of 0x0806
    // remains; a zero read after it would give 0x0800, a valid type, yet the row expects no match.
    if (c.type != 0) full.Type(c.type);
    TestRecord runt = full.Truncated(c.held);
    FilterTable table;
    FillTable(table, {c.entry});
    EXPECT_EQ(MatchTable(table, runt.Data(), runt.Held(), 0, {}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RuntFrames, ::testing::ValuesIn(RuntCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
