// Records and entries for the filter tests. A record is allocated with
// exactly 8 + held bytes, so that a read past the held frame bytes is a
// heap overflow the address sanitizer reports.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "filters/filter_table.h"

using Address = std::array<uint8_t, 6>;

constexpr Address kStationA = {0x02, 0x60, 0x8C, 0x11, 0x22, 0x33};
constexpr Address kStationB = {0x08, 0x00, 0x5A, 0x44, 0x55, 0x66};

struct TestRecord {
    std::vector<uint8_t> bytes;  // 8-byte header, then the held frame bytes

    explicit TestRecord(uint16_t held) : bytes(size_t{8} + held, 0) {}

    uint16_t Held() const { return static_cast<uint16_t>(bytes.size() - 8); }
    const uint8_t* Data() const { return bytes.data(); }

    // Frame bytes from frame offset on (record offset 8 + offset).
    TestRecord& Frame(size_t offset, std::initializer_list<uint8_t> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<long>(8 + offset));
        return *this;
    }
    TestRecord& Text(size_t offset, std::string_view text) {
        std::memcpy(bytes.data() + 8 + offset, text.data(), text.size());
        return *this;
    }
    TestRecord& Addresses(const Address& destination, const Address& source) {
        std::copy(destination.begin(), destination.end(), bytes.begin() + 8);
        std::copy(source.begin(), source.end(), bytes.begin() + 14);
        return *this;
    }
    TestRecord& Type(uint16_t value) { return Frame(12, {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}); }
    // An 802.3 frame: a length, then DSAP, SSAP and control.
    TestRecord& Llc(uint8_t dsap, uint8_t ssap, uint8_t control) {
        Type(static_cast<uint16_t>(Held() > 14 ? Held() - 14 : 0));
        return Frame(14, {dsap, ssap, control});
    }
    // The same header three bytes later, behind type 0x80D5, a length and a pad byte.
    TestRecord& Dix80D5(uint8_t dsap, uint8_t ssap, uint8_t control) {
        Type(0x80D5);
        return Frame(14, {0x00, 0x20, 0x00, dsap, ssap, control});
    }
    // The first `held` frame bytes of this record in a record of their own.
    TestRecord Truncated(uint16_t held) const {
        TestRecord shorter(held);
        std::memcpy(shorter.bytes.data(), bytes.data(), shorter.bytes.size());
        return shorter;
    }
};

inline FilterEntry EmptyEntry() {
    FilterEntry entry;
    std::memset(&entry, 0, sizeof entry);
    return entry;
}

inline FilterEntry DestinationEntry(const Address& address) {
    FilterEntry entry = EmptyEntry();
    entry.criteria = CRIT_DEST;
    std::copy(address.begin(), address.end(), entry.destination);
    return entry;
}

inline FilterEntry SourceEntry(const Address& address) {
    FilterEntry entry = EmptyEntry();
    entry.criteria = CRIT_SOURCE;
    std::copy(address.begin(), address.end(), entry.source);
    return entry;
}

inline FilterEntry DsapEntry(uint8_t dsap) {
    FilterEntry entry = EmptyEntry();
    entry.criteria = CRIT_DSAP;
    entry.dsap = dsap;
    return entry;
}

inline FilterEntry SsapEntry(uint8_t ssap) {
    FilterEntry entry = EmptyEntry();
    entry.criteria = CRIT_SSAP;
    entry.ssap = ssap;
    return entry;
}

inline FilterEntry CommandEntry(char letter) {
    FilterEntry entry = EmptyEntry();
    entry.criteria = CRIT_COMMAND;
    entry.command = static_cast<uint8_t>(letter);
    return entry;
}

// Adds a pattern criterion to an entry (or makes a pattern-only entry).
inline FilterEntry WithPattern(FilterEntry entry, std::string_view pattern, uint8_t kind = PATTERN_ASCII) {
    entry.criteria = static_cast<uint8_t>(entry.criteria | kind);
    std::memcpy(entry.pattern, pattern.data(), pattern.size());
    SetPatternLength(entry, static_cast<int16_t>(pattern.size()));
    return entry;
}

inline FilterEntry PatternEntry(std::string_view pattern, uint8_t kind = PATTERN_ASCII) {
    return WithPattern(EmptyEntry(), pattern, kind);
}

inline void FillTable(FilterTable& table, std::initializer_list<FilterEntry> entries) {
    std::memset(&table, 0, sizeof table);
    int i = 0;
    for (const FilterEntry& entry : entries) table.entry[i++] = entry;
    NoteFilterTableChanged(table);
}

inline void ZeroAllTables() {
    for (FilterTable* table : {&traceFilters, &appearFilters, &startTriggers, &endTriggers, &highlightFilters,
                               &locateFilters}) {
        std::memset(table, 0, sizeof *table);
        NoteFilterTableChanged(*table);
    }
}
