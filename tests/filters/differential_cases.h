// Random tables and frames for comparing the matcher with the reference,
// each with the state the matcher starts from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "filters/filter_table.h"
#include "filters/match.h"
#include "tests/filters/reference_match.h"

struct DifferentialCase {
    FilterTable table;
    std::vector<uint8_t> record;  // exactly 8 + held bytes
    int target;                   // 0 locateFilters, 1 traceFilters, 2 another table
    uint16_t frameIndex;
    MatchOptions options;
    ReferenceState before;
};

inline uint32_t Below(std::mt19937& rng, uint32_t n) { return static_cast<uint32_t>(rng() % n); }
inline bool Chance(std::mt19937& rng, uint32_t percent) { return Below(rng, 100) < percent; }

inline uint16_t RandomHeld(std::mt19937& rng) {
    switch (Below(rng, 6)) {
        case 0: return static_cast<uint16_t>(Below(rng, 32));
        case 1: return static_cast<uint16_t>(32 + Below(rng, 40));
        case 2: return 1514;
        case 3: return static_cast<uint16_t>(Below(rng, 1515));
        default: return static_cast<uint16_t>(40 + Below(rng, 300));
    }
}

inline void FillFrame(std::mt19937& rng, std::vector<uint8_t>& full) {
    // A small alphabet makes near misses and overlapping hits common.
    const uint32_t alphabet = Chance(rng, 40) ? 2 + Below(rng, 3) : 256;
    for (size_t i = 8; i < full.size(); ++i) full[i] = static_cast<uint8_t>(alphabet == 256 ? rng() : 'A' + Below(rng, alphabet));
    static const uint16_t types[] = {0x0800, 0x80D5, 0x0026, 0x8137, 0x07FF, 0x05DC, 0x05DD, 0x0600};
    uint16_t type = Chance(rng, 80) ? types[Below(rng, static_cast<uint32_t>(std::size(types)))] : static_cast<uint16_t>(rng());
    full[20] = static_cast<uint8_t>(type >> 8);
    full[21] = static_cast<uint8_t>(type);
    static const uint8_t controls[] = {0x00, 0x01, 0x03, 0x05, 0x09, 0x11, 0x13, 0xAF, 0xBF, 0x63, 0x73,
                                       0xE3, 0xF3, 0x07, 0x6F, 0x7F, 0x87, 0x0F, 0x1F, 0x43, 0x53, 0x0E};
    if (Chance(rng, 70)) {
        size_t llc = type == 0x80D5 ? 25 : 22;
        full[llc] = static_cast<uint8_t>(Chance(rng, 50) ? 0x04 : rng());
        full[llc + 1] = static_cast<uint8_t>(Chance(rng, 50) ? 0x05 : rng());
        full[llc + 2] = controls[Below(rng, sizeof controls)];
    }
}

inline void RandomPattern(std::mt19937& rng, FilterEntry& entry, const std::vector<uint8_t>& full, uint16_t held) {
    static const int16_t damaged[] = {0, -1, 14, 15, 255, 256, 32767, -32768};
    int16_t length = Chance(rng, 8) ? damaged[Below(rng, 8)] : static_cast<int16_t>(1 + Below(rng, 13));
    SetPatternLength(entry, length);
    for (uint8_t& b : entry.pattern) b = static_cast<uint8_t>(Chance(rng, 50) ? rng() : 'A' + Below(rng, 3));
    if (Chance(rng, 55) && length > 0 && length <= 13) {
        // From the frame: anywhere, or ending near the end of the held bytes.
        size_t last = 8 + size_t{held} + 2;
        size_t at = Chance(rng, 30) && last > size_t(length) + 20 ? last - length - Below(rng, 4)
                                                                   : 20 + Below(rng, static_cast<uint32_t>(full.size() - 20 - length));
        at = std::min(at, full.size() - size_t(length));
        std::memcpy(entry.pattern, full.data() + at, size_t(length));
    }
}

inline FilterEntry RandomEntry(std::mt19937& rng, const std::vector<uint8_t>& full, uint16_t held) {
    FilterEntry entry;
    for (size_t i = 0; i < sizeof entry; ++i) reinterpret_cast<uint8_t*>(&entry)[i] = static_cast<uint8_t>(rng());
    uint8_t criteria = 0;
    for (uint8_t bit : {CRIT_DEST, CRIT_DSAP, CRIT_SOURCE, CRIT_SSAP, CRIT_COMMAND})
        if (Chance(rng, 22)) criteria = static_cast<uint8_t>(criteria | bit);
    if (Chance(rng, 65) || criteria == 0) criteria = static_cast<uint8_t>(criteria | (1 + Below(rng, 7)) << 5);
    entry.criteria = criteria;
    if (Chance(rng, 70)) std::memcpy(entry.destination, full.data() + 8, 6);
    if (Chance(rng, 70)) std::memcpy(entry.source, full.data() + 14, 6);
    size_t llc = full[20] == 0x80 && full[21] == 0xD5 ? 25 : 22;
    if (Chance(rng, 70)) entry.dsap = full[llc];
    if (Chance(rng, 70)) entry.ssap = static_cast<uint8_t>(full[llc + 1] ^ Below(rng, 2));
    entry.command = static_cast<uint8_t>(Chance(rng, 90) ? '`' + Below(rng, 16) : rng());
    RandomPattern(rng, entry, full, held);
    return entry;
}

// Frame bytes from offset 20 on made of copies of the table's patterns,
// each with one byte changed (mostly the first), and sometimes one true
// copy among them: every copy ends like a pattern, so the search stops and
// compares at each, and what it skips after a failed compare decides
// whether the true copy is still found.
inline void FillWithNearMisses(std::mt19937& rng, const FilterTable& table, int count, std::vector<uint8_t>& full) {
    size_t at = 20;
    const bool plantTrue = Chance(rng, 50);
    const size_t trueAt = 20 + Below(rng, 1400);
    while (at + kMaxPatternLength < full.size()) {
        const FilterEntry& entry = table.entry[Below(rng, static_cast<uint32_t>(count))];
        const int16_t length = PatternLength(entry);
        if (length < 1 || length > kMaxPatternLength) {
            full[at++] = static_cast<uint8_t>(rng());
            continue;
        }
        std::memcpy(full.data() + at, entry.pattern, size_t(length));
        const bool keep = plantTrue && at >= trueAt && at < trueAt + kMaxPatternLength;
        if (!keep) {
            const size_t changed = Chance(rng, 70) ? 0 : Below(rng, static_cast<uint32_t>(length));
            full[at + changed] = static_cast<uint8_t>(full[at + changed] ^ (1 + Below(rng, 255)));
        }
        // Copies that touch or overlap by a byte or two, as well as apart.
        at += size_t(length) - std::min<size_t>(size_t(length) - 1, Below(rng, 3)) + (Chance(rng, 20) ? Below(rng, 4) : 0);
    }
}

// Entries [0, count) made pattern-only, all of one length, as a table
// built to find any of several strings: the plan's window is then every
// pattern's whole length. A small alphabet sometimes, so that the end of one
// pattern often begins another and the shifts after a compare are short.
inline void OneLengthPatterns(std::mt19937& rng, FilterTable& table, int count) {
    const auto length = static_cast<int16_t>(4 + Below(rng, 10));
    const uint32_t alphabet = Chance(rng, 30) ? 2 + Below(rng, 2) : 256;
    for (int i = 0; i < count; ++i) {
        FilterEntry& entry = table.entry[i];
        entry.criteria = static_cast<uint8_t>(PATTERN_HEX << Below(rng, 3));
        SetPatternLength(entry, length);
        for (uint8_t& b : entry.pattern) b = static_cast<uint8_t>(alphabet == 256 ? rng() : 'A' + Below(rng, alphabet));
    }
}

inline DifferentialCase RandomCase(std::mt19937& rng) {
    DifferentialCase c;
    const uint16_t held = RandomHeld(rng);
    std::vector<uint8_t> full(8 + 1514 + 16);
    FillFrame(rng, full);
    c.record.assign(full.begin(), full.begin() + 8 + held);
    std::memset(&c.table, 0, sizeof c.table);
    const int count = static_cast<int>(Below(rng, 14));
    for (int i = 0; i < count; ++i) c.table.entry[i] = RandomEntry(rng, full, held);
    if (count > 1 && Chance(rng, 10)) c.table.entry[Below(rng, static_cast<uint32_t>(count))].criteria = 0;
    if (count > 0 && Chance(rng, 15)) {
        if (Chance(rng, 40)) OneLengthPatterns(rng, c.table, count);
        FillWithNearMisses(rng, c.table, count, full);
        c.record.assign(full.begin(), full.begin() + 8 + held);
    }
    c.target = static_cast<int>(Below(rng, 3));
    c.frameIndex = static_cast<uint16_t>(Below(rng, 3));
    c.options = {Chance(rng, 25), Chance(rng, 50)};
    c.before.lastMatchCriteria = static_cast<uint8_t>(rng());
    c.before.locateFrame = static_cast<uint16_t>(Below(rng, 3));
    c.before.locateOffset = Chance(rng, 30) ? 0 : static_cast<uint16_t>(20 + Below(rng, held + 20u));
    c.before.locateLength = static_cast<uint16_t>(Below(rng, 14));
    return c;
}

// One small change of the kind the editor makes: a pattern byte, a length,
// a criteria bit, an entry emptied.
inline void EditInPlace(FilterTable& table, std::mt19937& rng) {
    FilterEntry& entry = table.entry[Below(rng, kTableEntries)];
    switch (Below(rng, 4)) {
        case 0: entry.pattern[Below(rng, kMaxPatternLength)] ^= static_cast<uint8_t>(1 + Below(rng, 255)); break;
        case 1: SetPatternLength(entry, static_cast<int16_t>(Below(rng, 15))); break;
        case 2: entry.criteria = static_cast<uint8_t>(entry.criteria ^ (1u << Below(rng, 8))); break;
        default: entry.criteria = 0; break;
    }
}
