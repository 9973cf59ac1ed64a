#include "filters/search_plan.h"

#include <algorithm>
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
    std::fill(std::begin(plan.shiftAfterCompare), std::end(plan.shiftAfterCompare), static_cast<uint8_t>(window - 1));
    for (int i = 0; i < kTableEntries; ++i) {
        if ((plan.entries >> i & 1) == 0) continue;
        const uint8_t* pattern = plan.builtFrom.entry[i].pattern;
        for (int j = 0; j + 2 < window; ++j) {
            const uint16_t hash = BlockHash(pattern[j], pattern[j + 1]);
            uint16_t& step = plan.step[hash];
            const auto distance = static_cast<uint16_t>(window - 2 - j);
            if ((step & kEndsHere) == 0 && distance < step) step = distance;
            uint8_t& after = plan.shiftAfterCompare[hash];
            if (distance < after) after = static_cast<uint8_t>(distance);
        }
        uint16_t& last = plan.step[BlockHash(pattern[window - 2], pattern[window - 1])];
        last = static_cast<uint16_t>(((last & kEndsHere) ? last : kEndsHere) | 1u << i);
    }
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

// The window ending at lane.pos ends like the first window of the entries
// in `ending`: compare those, then move on as far as the window's last
// block allows: a pattern can end sooner only where it holds that block
// short of its window's end.
void CheckWindow(const SearchPlan& plan, const uint8_t* record, size_t end, Lane& lane, uint16_t ending) {
    const size_t start = lane.pos + 1 - plan.window;
    for (auto bits = static_cast<uint16_t>(ending & lane.open); bits != 0; bits = static_cast<uint16_t>(bits & (bits - 1))) {
        const int i = __builtin_ctz(bits);
        const FilterEntry& entry = plan.builtFrom.entry[i];
        const auto length = static_cast<size_t>(PatternLength(entry));
        if (start + length > end || !SameBytes(record + start, entry.pattern, length)) continue;
        lane.found = static_cast<uint16_t>(lane.found | 1u << i);
        lane.positions[i] = static_cast<uint16_t>(start);
    }
    lane.open = StillOpen(lane.open, lane.found);
    lane.pos += plan.shiftAfterCompare[BlockHash(record[lane.pos - 1], record[lane.pos])];
}

void RunLane(const SearchPlan& plan, const uint8_t* record, size_t end, Lane& lane) {
    while (Live(lane)) {
        const uint16_t step = StepAt(plan, record, lane.pos);
        if ((step & kEndsHere) == 0)
            lane.pos += step;
        else
            CheckWindow(plan, record, end, lane, step);
    }
}

// Four lanes in step while no window needs comparing, which is nearly
// always so on frames that hold none of the patterns.
void RunFourLanes(const SearchPlan& plan, const uint8_t* record, size_t end, Lane (&lanes)[kLanes]) {
    while (Live(lanes[0]) && Live(lanes[1]) && Live(lanes[2]) && Live(lanes[3])) {
        size_t p0 = lanes[0].pos, p1 = lanes[1].pos, p2 = lanes[2].pos, p3 = lanes[3].pos;
        const size_t e0 = lanes[0].stop, e1 = lanes[1].stop, e2 = lanes[2].stop, e3 = lanes[3].stop;
        for (;;) {
            const uint16_t s0 = StepAt(plan, record, p0), s1 = StepAt(plan, record, p1);
            const uint16_t s2 = StepAt(plan, record, p2), s3 = StepAt(plan, record, p3);
            if ((s0 | s1 | s2 | s3) & kEndsHere) break;
            p0 += s0;
            p1 += s1;
            p2 += s2;
            p3 += s3;
            if ((p0 >= e0) | (p1 >= e1) | (p2 >= e2) | (p3 >= e3)) break;
        }
        lanes[0].pos = p0;
        lanes[1].pos = p1;
        lanes[2].pos = p2;
        lanes[3].pos = p3;
        for (Lane& lane : lanes) {
            if (!Live(lane)) continue;
            const uint16_t step = StepAt(plan, record, lane.pos);
            if (step & kEndsHere) CheckWindow(plan, record, end, lane, step);
        }
    }
    for (Lane& lane : lanes) RunLane(plan, record, end, lane);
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
    if (laneCount == kLanes)
        RunFourLanes(plan, record, end, lanes);
    else
        RunLane(plan, record, end, lanes[0]);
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
