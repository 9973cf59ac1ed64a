#include "filters/search_plan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {

// Slots for the six tables, and one for any other table (the editor's
// working copy, tests). Plain data, zero at thread start, so no guard.
constexpr int kPlanSlots = 7;
thread_local SearchPlan plans[kPlanSlots];

inline uint16_t BlockHash(uint8_t first, uint8_t second) {
    return static_cast<uint16_t>((second << 4 ^ first) & (kPlanHashSize - 1));
}

int SlotFor(const FilterTable& table) {
    const FilterTable* const owners[] = {&traceFilters,     &appearFilters, &startTriggers,
                                         &endTriggers,      &highlightFilters, &locateFilters};
    for (int i = 0; i < kPlanSlots - 1; ++i)
        if (owners[i] == &table) return i;
    return kPlanSlots - 1;
}

bool InPlan(const FilterEntry& entry) {
    int16_t length = PatternLength(entry);
    return HasPatternKind(entry.criteria) && length >= kPlanShortest && length <= kMaxPatternLength;
}

// The lowest position k >= d from which the window of pattern p agrees
// with the window of pattern q begun d bytes later: p[k..window) equals
// q[k-d..window-d).
int AgreesFrom(const uint8_t* p, const uint8_t* q, int window, int d) {
    int k = window;
    while (k > d && p[k - 1] == q[k - 1 - d]) --k;
    return k;
}

// The shift after a compare, for every entry and every last differing
// position: the nearest window on that some entry's first window could
// fill, else a whole window. A window d bytes on shares positions d and
// up with the compared one; of those, the ones after the differing
// position hold p's bytes and the one at it holds a byte other than p's.
void BuildMissShifts(SearchPlan& plan) {
    const int window = plan.window;
    for (int i = 0; i < kTableEntries; ++i) {
        if ((plan.entries >> i & 1) == 0) continue;
        const uint8_t* p = plan.builtFrom.entry[i].pattern;
        // agrees[q][d] for every entry q, and the least of them for each d.
        uint8_t agrees[kTableEntries][kMaxPatternLength];
        uint8_t least[kMaxPatternLength];
        std::fill(std::begin(least), std::end(least), static_cast<uint8_t>(window));
        for (int q = 0; q < kTableEntries; ++q)
            if ((plan.entries >> q & 1) != 0)
                for (int d = 1; d < window; ++d) {
                    agrees[q][d] = static_cast<uint8_t>(AgreesFrom(p, plan.builtFrom.entry[q].pattern, window, d));
                    least[d] = std::min(least[d], agrees[q][d]);
                }
        for (int miss = -1; miss < window; ++miss) {
            int shift = 1;
            for (; shift < window; ++shift) {
                if (least[shift] > std::max(shift, miss + 1)) continue;
                bool possible = false;
                for (int q = 0; q < kTableEntries && !possible; ++q)
                    possible = (plan.entries >> q & 1) != 0 && agrees[q][shift] <= std::max(shift, miss + 1) &&
                               (miss < shift || plan.builtFrom.entry[q].pattern[miss - shift] != p[miss]);
                if (possible) break;
            }
            plan.shiftAfterMiss[i][miss + 1] = static_cast<uint8_t>(shift);
        }
        const int word = window >= 8 ? 8 : 4;
        plan.head[i] = plan.tail[i] = 0;
        std::memcpy(&plan.head[i], p, size_t(word));
        std::memcpy(&plan.tail[i], p + window - word, size_t(word));
        for (int byte = 0; byte < 8; ++byte) {
            plan.shiftAfterHeadMiss[i][byte] = plan.shiftAfterMiss[i][std::min(byte, window - 1) + 1];
            plan.shiftAfterTailMiss[i][byte] = plan.shiftAfterMiss[i][std::min(window - word + byte, window - 1) + 1];
        }
    }
}

void BuildPlan(SearchPlan& plan, const FilterTable& table, uint32_t changeCount) {
    std::memcpy(&plan.builtFrom, &table, sizeof table);
    plan.builtFor = &table;
    plan.builtAtChange = changeCount;
    plan.built = true;
    plan.entries = 0;
    int window = kMaxPatternLength;
    for (int i = 0; i < kTableEntries && table.entry[i].criteria != 0; ++i) {
        if (!InPlan(table.entry[i])) continue;
        plan.entries = static_cast<uint16_t>(plan.entries | 1u << i);
        if (PatternLength(table.entry[i]) < window) window = PatternLength(table.entry[i]);
    }
    plan.window = static_cast<uint8_t>(window);
    // A block seen nowhere in a window lets the window move past it whole.
    std::fill(std::begin(plan.step), std::end(plan.step), static_cast<uint16_t>(window - 1));
    for (int i = 0; i < kTableEntries; ++i) {
        if ((plan.entries >> i & 1) == 0) continue;
        const uint8_t* pattern = plan.builtFrom.entry[i].pattern;
        for (int j = 0; j + 2 < window; ++j) {
            uint16_t& step = plan.step[BlockHash(pattern[j], pattern[j + 1])];
            const auto distance = static_cast<uint16_t>(window - 2 - j);
            if ((step & kEndsHere) == 0 && distance < step) step = distance;
        }
        uint16_t& last = plan.step[BlockHash(pattern[window - 2], pattern[window - 1])];
        last = static_cast<uint16_t>(((last & kEndsHere) ? last : kEndsHere) | 1u << i);
    }
    BuildMissShifts(plan);
}

// Equal bytes, for 4..13 of them: two overlapping loads from each side
// instead of a call. Both ranges are wholly inside their buffers.
inline bool SameBytes(const uint8_t* a, const uint8_t* b, size_t length) {
    if (length >= 8) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + length - 8, 8);
        std::memcpy(&b1, b + length - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    std::memcpy(&a1, a + length - 4, 4);
    std::memcpy(&b1, b + length - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// The last of the first `window` (4..13) positions where a and b differ,
// or -1: two overlapping loads from each side, the higher one first, and
// the highest differing byte of the first that differs.
inline int LastDifference(const uint8_t* a, const uint8_t* b, size_t window) {
    if constexpr (std::endian::native != std::endian::little) {
        for (auto k = static_cast<int>(window) - 1; k >= 0; --k)
            if (a[k] != b[k]) return k;
        return -1;
    }
    const auto top = static_cast<int>(window);
    if (window >= 8) {
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a1, a + window - 8, 8);
        std::memcpy(&b1, b + window - 8, 8);
        if (a1 != b1) return top - 8 + (63 - std::countl_zero(a1 ^ b1)) / 8;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        return a0 == b0 ? -1 : (63 - std::countl_zero(a0 ^ b0)) / 8;
    }
    uint32_t a0, a1, b0, b1;
    std::memcpy(&a1, a + window - 4, 4);
    std::memcpy(&b1, b + window - 4, 4);
    if (a1 != b1) return top - 4 + (31 - std::countl_zero(a1 ^ b1)) / 8;
    std::memcpy(&a0, a, 4);
    std::memcpy(&b0, b, 4);
    return a0 == b0 ? -1 : (31 - std::countl_zero(a0 ^ b0)) / 8;
}

// Wanted entries that could still beat the lowest one found so far.
inline uint16_t StillOpen(uint16_t open, uint16_t found) {
    uint16_t below = found == 0 ? 0xFFFF : static_cast<uint16_t>((found & -found) - 1);
    return static_cast<uint16_t>(open & ~found & below);
}

// The frame is cut into lanes of window starts, scanned side by side: each
// step of one lane waits for a load from the frame and then one from the
// step table, and independent lanes overlap those waits. Positions found
// in an earlier lane come first in the frame.
constexpr size_t kLanes = 4;
constexpr size_t kLaneMinimum = 48;  // window starts per lane below which one lane does

struct Lane {
    size_t pos;    // last byte of the current window
    size_t stop;   // the lane's windows end before this
    uint16_t open;   // entries this lane still looks for
    uint16_t found;
    uint16_t positions[kTableEntries];
};

inline uint16_t StepAt(const SearchPlan& plan, const uint8_t* record, size_t pos) {
    return plan.step[BlockHash(record[pos - 1], record[pos])];
}

inline bool Live(const Lane& lane) { return lane.pos < lane.stop && lane.open != 0; }

// The window ending at `pos` ends like the first window of the entries in
// `ending`: compare it with each of them, those the lane still looks for
// for a hit, the others only for the shift they allow. Returns the largest
// of those shifts: how far the window moves on. Out of line: on most
// windows QuickShift decides.
[[gnu::noinline]] size_t CheckWindow(const SearchPlan& plan, const uint8_t* record, size_t end, Lane& lane,
                                     size_t pos, uint16_t ending) {
    const size_t start = pos + 1 - plan.window;
    size_t shift = 1;
    for (auto bits = static_cast<uint16_t>(ending & ~kEndsHere); bits != 0; bits = static_cast<uint16_t>(bits & (bits - 1))) {
        const int i = __builtin_ctz(bits);
        const FilterEntry& entry = plan.builtFrom.entry[i];
        const int miss = LastDifference(record + start, entry.pattern, plan.window);
        shift = std::max<size_t>(shift, plan.shiftAfterMiss[i][miss + 1]);
        if (miss >= 0 || (lane.open >> i & 1) == 0) continue;
        const auto length = static_cast<size_t>(PatternLength(entry));
        if (start + length > end) continue;
        if (length > plan.window && !SameBytes(record + start, entry.pattern, length)) continue;
        lane.found = static_cast<uint16_t>(lane.found | 1u << i);
        lane.positions[i] = static_cast<uint16_t>(start);
        lane.open = StillOpen(lane.open, lane.found);
    }
    return shift;
}

template <typename Word>
inline Word LoadWord(const uint8_t* at) {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The shift after comparing the window ending at `pos` with entry i's
// first window, from the plan's words for the entry (Word is uint64_t for
// windows of 8 bytes or more, uint32_t below), or 0 when they are equal.
template <typename Word>
inline size_t ShiftAfterWords(const SearchPlan& plan, int i, const uint8_t* record, size_t pos) {
    constexpr int kTopBit = 8 * sizeof(Word) - 1;
    if constexpr (std::endian::native != std::endian::little) {
        const int miss = LastDifference(record + pos + 1 - plan.window, plan.builtFrom.entry[i].pattern, plan.window);
        return miss < 0 ? 0 : plan.shiftAfterMiss[i][miss + 1];
    }
    // The highest differing byte is the one the top set bit of the
    // difference falls in.
    const auto tail = static_cast<Word>(LoadWord<Word>(record + pos + 1 - sizeof(Word)) ^ plan.tail[i]);
    if (tail != 0) return plan.shiftAfterTailMiss[i][(kTopBit ^ std::countl_zero(tail)) >> 3];
    const auto head = static_cast<Word>(LoadWord<Word>(record + pos + 1 - plan.window) ^ plan.head[i]);
    return head == 0 ? 0 : plan.shiftAfterHeadMiss[i][(kTopBit ^ std::countl_zero(head)) >> 3];
}

// The usual outcome of a compare, without the bookkeeping: the window ends
// like one entry's first window only and differs from it, and moves on by
// what the differing position allows. 0 when CheckWindow must decide (a
// possible hit, or several entries to compare).
template <typename Word>
inline size_t QuickShift(const SearchPlan& plan, const uint8_t* record, size_t pos, uint16_t ending) {
    const auto bits = static_cast<uint16_t>(ending & ~kEndsHere);
    if ((bits & (bits - 1)) != 0) return 0;
    return ShiftAfterWords<Word>(plan, __builtin_ctz(bits), record, pos);
}

// One step of a lane whose position is held in `pos`: a move by the step
// table, or the compare of a window and the move after it. Neither goes
// further than the window's length.
template <typename Word>
inline void Move(const SearchPlan& plan, const uint8_t* record, size_t end, Lane& lane, size_t& pos) {
    const uint16_t step = StepAt(plan, record, pos);
    if ((step & kEndsHere) == 0) {
        pos += step;
        return;
    }
    if (const size_t shift = QuickShift<Word>(plan, record, pos, step); shift != 0) {
        pos += shift;
        return;
    }
    pos += CheckWindow(plan, record, end, lane, pos, step);
}

template <typename Word>
void RunLane(const SearchPlan& plan, const uint8_t* record, size_t end, Lane& lane) {
    while (Live(lane)) Move<Word>(plan, record, end, lane, lane.pos);
}

// Four lanes in step, every lane moving in every round whether its window
// needs comparing or not, so that on frames full of near misses the lanes'
// waits overlap too: a round that stopped at a lane's compare would hold
// the other lanes still. No lane moves further than a window in a round,
// so the rounds run in batches that no lane's stop can end early, without
// a test of the stops in each. A lane that has found all it can still
// moves to the end of its batch, finding nothing more.
template <typename Word>
void RunFourLanes(const SearchPlan& plan, const uint8_t* record, size_t end, Lane (&lanes)[kLanes]) {
    size_t p0 = lanes[0].pos, p1 = lanes[1].pos, p2 = lanes[2].pos, p3 = lanes[3].pos;
    const size_t e0 = lanes[0].stop, e1 = lanes[1].stop, e2 = lanes[2].stop, e3 = lanes[3].stop;
    const size_t window = plan.window;
    while (p0 < e0 && p1 < e1 && p2 < e2 && p3 < e3 &&
           (lanes[0].open != 0 && lanes[1].open != 0 && lanes[2].open != 0 && lanes[3].open != 0)) {
        const size_t room = std::min(std::min(e0 - p0, e1 - p1), std::min(e2 - p2, e3 - p3));
        for (size_t rounds = (room - 1) / window + 1; rounds != 0; --rounds) {
            Move<Word>(plan, record, end, lanes[0], p0);
            Move<Word>(plan, record, end, lanes[1], p1);
            Move<Word>(plan, record, end, lanes[2], p2);
            Move<Word>(plan, record, end, lanes[3], p3);
        }
    }
    lanes[0].pos = p0;
    lanes[1].pos = p1;
    lanes[2].pos = p2;
    lanes[3].pos = p3;
    for (Lane& lane : lanes) RunLane<Word>(plan, record, end, lane);
}

template <typename Word>
void RunLanes(const SearchPlan& plan, const uint8_t* record, size_t end, Lane (&lanes)[kLanes], size_t laneCount) {
    if (laneCount == kLanes)
        RunFourLanes<Word>(plan, record, end, lanes);
    else
        RunLane<Word>(plan, record, end, lanes[0]);
}

}  // namespace

const SearchPlan& PlanFor(const FilterTable& table) {
    SearchPlan& plan = plans[SlotFor(table)];
    const uint32_t changeCount = FilterTableChangeCount(table);
    if (!plan.built || plan.builtAtChange != changeCount || plan.builtFor != &table) BuildPlan(plan, table, changeCount);
    return plan;
}

uint16_t ScanWithPlan(const SearchPlan& plan, const uint8_t* record, size_t from, size_t end, uint16_t wanted,
                      uint16_t positions[kTableEntries]) {
    const auto open = static_cast<uint16_t>(wanted & plan.entries);
    const size_t window = plan.window;
    if (open == 0 || end < from + window) return 0;
    const size_t starts = end - window + 1 - from;
    // Filled field by field: positions are read only where found says so,
    // and clearing them costs more than a short frame's whole scan.
    Lane lanes[kLanes];
    const size_t laneCount = starts >= kLanes * kLaneMinimum ? kLanes : 1;
    for (size_t k = 0; k < laneCount; ++k) {
        const size_t first = from + (laneCount == 1 ? 0 : starts * k / kLanes);
        const size_t next = from + (laneCount == 1 ? starts : starts * (k + 1) / kLanes);
        lanes[k].pos = first + window - 1;
        lanes[k].stop = next + window - 1;
        lanes[k].open = open;
        lanes[k].found = 0;
    }
    if (window >= 8)
        RunLanes<uint64_t>(plan, record, end, lanes, laneCount);
    else
        RunLanes<uint32_t>(plan, record, end, lanes, laneCount);
    // An entry's first occurrence is in the first lane that found it.
    uint16_t found = 0;
    for (size_t k = 0; k < laneCount; ++k) {
        const auto fresh = static_cast<uint16_t>(lanes[k].found & ~found);
        for (uint16_t bits = fresh; bits != 0; bits = static_cast<uint16_t>(bits & (bits - 1)))
            positions[__builtin_ctz(bits)] = lanes[k].positions[__builtin_ctz(bits)];
        found = static_cast<uint16_t>(found | fresh);
    }
    return found;
}
