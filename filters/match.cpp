#include "filters/match.h"

#include <cstring>

#include "filters/llc_commands.h"
#include "filters/search_plan.h"

namespace {

constexpr size_t kDestinationOffset = 8;
constexpr size_t kSourceOffset = 14;

// A criterion holds only on bytes the record holds: a field that lies
// beyond them, the frame's end or where its capture stopped, is unknown, and
// matches nothing.
bool FieldEquals(const uint8_t* record, uint16_t held, size_t offset, const uint8_t* expected, size_t count) {
    return offset - kRecordHeader + count <= held && std::memcmp(record + offset, expected, count) == 0;
}

bool ByteEquals(const uint8_t* record, uint16_t held, size_t offset, uint8_t expected, uint8_t mask) {
    return IsHeld(held, offset) && ((record[offset] ^ expected) & mask) == 0;
}

// Every criterion of the entry except its pattern, which is the costly one
// and is therefore tested last.
bool HeaderCriteriaHold(const FilterEntry& entry, const uint8_t* record, uint16_t held, FrameClass frame) {
    const uint8_t criteria = entry.criteria;
    // Addresses are never shifted, whatever the frame kind.
    if ((criteria & CRIT_DEST) && !FieldEquals(record, held, kDestinationOffset, entry.destination, kAddressLength))
        return false;
    if ((criteria & CRIT_SOURCE) && !FieldEquals(record, held, kSourceOffset, entry.source, kAddressLength))
        return false;
    if ((criteria & CRIT_COMMAND) && !CommandMatches(entry, record, held, frame)) return false;
    if ((criteria & (CRIT_DSAP | CRIT_SSAP)) == 0) return true;
    // A typed frame has no 802.2 header, so whatever lies at byte 22 is not a SAP.
    if (frame.kind == FrameKind::Typed) return false;
    if ((criteria & CRIT_DSAP) && !ByteEquals(record, held, kDsapOffset + frame.shift, entry.dsap, 0xFF)) return false;
    // The lowest bit of the SSAP is the command/response bit, not part of the SAP.
    if ((criteria & CRIT_SSAP) && !ByteEquals(record, held, kSsapOffset + frame.shift, entry.ssap, 0xFE)) return false;
    return true;
}

// Repeating Locate in the detail view goes on one byte after the last hit
// in the same frame.
size_t SearchStart(const FilterTable& table, uint16_t frameIndex, MatchOptions options) {
    if (options.resumeLocate && &table == &locateFilters && locateOffset != 0 && frameIndex == locateFrame)
        return size_t{locateOffset} + 1;
    return kPatternStart;
}

// The first record offset at or after `from` where all `length` pattern
// bytes lie before `end`, or -1.
int32_t SearchOne(const uint8_t* record, size_t from, size_t end, const uint8_t* pattern, size_t length) {
    if (end < from + length) return -1;
    const size_t last = end - length;
    for (size_t pos = from; pos <= last;) {
        const void* hit = std::memchr(record + pos, pattern[0], last - pos + 1);
        if (hit == nullptr) return -1;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(hit) - record);
        if (std::memcmp(record + pos + 1, pattern + 1, length - 1) == 0) return static_cast<int32_t>(pos);
        ++pos;
    }
    return -1;
}

void RememberHit(const FilterTable& table, size_t offset, uint16_t frameIndex, const FilterEntry& entry) {
    if (&table != &locateFilters) return;
    locateCriteria = entry.criteria;
    locateOffset = static_cast<uint16_t>(offset);
    locateFrame = frameIndex;
    locateLength = static_cast<uint16_t>(PatternLength(entry));
}

struct Candidates {
    int firstPlain;      // first entry without a pattern whose criteria hold; kTableEntries if none
    uint16_t oneByOne;   // entries whose short patterns are searched on their own
    uint16_t planned;    // entries whose patterns the table's plan searches
};

// The entries that can still match once their pattern is found, and the
// first one that needs no pattern at all: entries after it cannot win.
Candidates CollectCandidates(const FilterTable& table, const uint8_t* record, uint16_t held, MatchOptions options) {
    const FrameClass frame = ClassifyFrame(record, held);
    int firstPlain = kTableEntries;
    uint16_t oneByOne = 0;
    uint16_t planned = 0;
    for (int i = 0; i < kTableEntries; ++i) {
        const FilterEntry& entry = table.entry[i];
        if (entry.criteria == 0) break;
        const bool pattern = HasPatternKind(entry.criteria);
        if (options.patternOnly && !pattern) continue;
        if (!HeaderCriteriaHold(entry, record, held, frame)) continue;
        if (!pattern) {
            firstPlain = i;
            break;
        }
        const int16_t length = PatternLength(entry);
        if (!PatternLengthUsable(length)) continue;
        const auto bit = static_cast<uint16_t>(1u << i);
        if (length < kPlanShortest)
            oneByOne = static_cast<uint16_t>(oneByOne | bit);
        else
            planned = static_cast<uint16_t>(planned | bit);
    }
    return {firstPlain, oneByOne, planned};
}

}  // namespace

bool CommandMatches(const FilterEntry& entry, const uint8_t* record, uint16_t held, FrameClass frame) {
    const LlcCommand* command = FindLlcCommand(entry.command);
    // The kind of a frame whose type field is not held whole is unknown.
    if (command == nullptr || !IsHeld(held, kTypeOffset + 1)) return false;
    if (frame.kind == FrameKind::Typed) return command->typedFrame;
    if (command->typedFrame || !IsHeld(held, kControlOffset + frame.shift)) return false;
    return (record[kControlOffset + frame.shift] & command->mask) == command->value;
}

bool FindPattern(const FilterTable& table, int entryIndex, const uint8_t* record, uint16_t held,
                 uint16_t frameIndex, MatchOptions options) {
    if (entryIndex < 0 || entryIndex >= kTableEntries) return false;
    const FilterEntry& entry = table.entry[entryIndex];
    const int16_t length = PatternLength(entry);
    if (!PatternLengthUsable(length)) return false;
    const int32_t hit = SearchOne(record, SearchStart(table, frameIndex, options), kRecordHeader + held,
                                  entry.pattern, static_cast<size_t>(length));
    if (hit < 0) return false;
    RememberHit(table, static_cast<size_t>(hit), frameIndex, entry);
    return true;
}

// The result is the first entry, in table order, whose criteria all hold.
// The header criteria are cheap and sort the entries first; the patterns of
// those left are then searched in one pass over the frame, short ones on
// their own, so that a table of 13 patterns costs one scan, not 13.
uint16_t MatchTable(const FilterTable& table, const uint8_t* record, uint16_t held, uint16_t frameIndex,
                    MatchOptions options) {
    if (!TableInUse(table)) return 1;
    const Candidates candidates = CollectCandidates(table, record, held, options);
    const size_t from = SearchStart(table, frameIndex, options);
    const size_t end = kRecordHeader + held;
    int winner = candidates.firstPlain;
    size_t hitAt = 0;
    for (uint16_t bits = candidates.oneByOne; bits != 0; bits = static_cast<uint16_t>(bits & (bits - 1))) {
        const int i = __builtin_ctz(bits);
        if (i >= winner) break;
        const FilterEntry& entry = table.entry[i];
        const int32_t hit = SearchOne(record, from, end, entry.pattern, static_cast<size_t>(PatternLength(entry)));
        if (hit >= 0) {
            winner = i;
            hitAt = static_cast<size_t>(hit);
            break;
        }
    }
    const auto open = static_cast<uint16_t>(candidates.planned & ((1u << winner) - 1));
    if (open != 0) {
        uint16_t positions[kTableEntries];
        const uint16_t found = ScanWithPlan(PlanFor(table), record, from, end, open, positions);
        if (found != 0) {
            winner = __builtin_ctz(found);
            hitAt = positions[winner];
        }
    }
    if (winner == kTableEntries) return 0;
    const FilterEntry& entry = table.entry[winner];
    lastMatchCriteria = entry.criteria;
    if (HasPatternKind(entry.criteria)) RememberHit(table, hitAt, frameIndex, entry);
    return static_cast<uint16_t>(winner + 1);
}
