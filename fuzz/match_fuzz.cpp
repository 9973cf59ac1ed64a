// The matcher against the plain reference on tables and frames from the
// fuzzer: any bytes as the 520 bytes of a table (damaged lengths, odd
// letters, every criteria combination), any held count and frame bytes, any
// starting locate memory. A disagreement or a read outside the record or
// the table stops the run. Input layout:
//   0      flags: bit 0 patternOnly, bit 1 resumeLocate, bits 2..3 which
//          table (0 locateFilters, 1 traceFilters, else another), bits 4..5
//          the frame index
//   1..2   held, little-endian, cut to 1514 and to the frame bytes given
//   3..4   locate offset, 5 locate frame (low 2 bits)
//   6..525 the table, zeros where the input ends
//   526..  the frame bytes (the record's 8 header bytes are zero)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "filters/match.h"
#include "tests/filters/reference_match.h"

namespace {

constexpr size_t kTableAt = 6;
constexpr size_t kFrameAt = kTableAt + sizeof(FilterTable);

FilterTable otherTable;

uint8_t At(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t flags = At(data, size, 0);
    const MatchOptions options{(flags & 1) != 0, (flags & 2) != 0};
    const int which = flags >> 2 & 3;
    FilterTable& table = which == 0 ? locateFilters : which == 1 ? traceFilters : otherTable;
    const auto frameIndex = static_cast<uint16_t>(flags >> 4 & 3);

    size_t held = static_cast<size_t>(At(data, size, 1) | At(data, size, 2) << 8) % 1515;
    const size_t given = size > kFrameAt ? size - kFrameAt : 0;
    if (held > given) held = given;
    // Exactly the record: a read past the held bytes is a heap overflow.
    std::vector<uint8_t> record(8 + held, 0);
    if (held != 0) std::memcpy(record.data() + 8, data + kFrameAt, held);

    std::memset(&table, 0, sizeof table);
    auto* tableBytes = reinterpret_cast<uint8_t*>(&table);
    for (size_t i = 0; i < sizeof table; ++i) tableBytes[i] = At(data, size, kTableAt + i);
    NoteFilterTableChanged(table);

    ReferenceState before{0x5A, static_cast<uint16_t>(At(data, size, 3) | At(data, size, 4) << 8),
                          static_cast<uint16_t>(At(data, size, 5) & 3), 7};
    lastMatchCriteria = before.lastMatchCriteria;
    locateOffset = before.locateOffset;
    locateFrame = before.locateFrame;
    locateLength = before.locateLength;

    const auto heldCount = static_cast<uint16_t>(held);
    const uint16_t fast = MatchTable(table, record.data(), heldCount, frameIndex, options);
    ReferenceState expected = before;
    const uint16_t slow =
        ReferenceMatch(table, &table == &locateFilters, {record.data(), heldCount}, frameIndex, options, expected);
    if (fast != slow || lastMatchCriteria != expected.lastMatchCriteria || locateOffset != expected.locateOffset ||
        locateFrame != expected.locateFrame || locateLength != expected.locateLength)
        __builtin_trap();

    // Every entry on its own, from the usual start.
    locateOffset = 0;
    for (int i = 0; i < kTableEntries; ++i) {
        const bool found = FindPattern(table, i, record.data(), heldCount, frameIndex, {});
        if (found != (ReferenceFind(table.entry[i], {record.data(), heldCount}, kPatternStart) >= 0)) __builtin_trap();
    }
    return 0;
}
