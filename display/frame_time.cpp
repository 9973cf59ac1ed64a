#include "display/frame_time.h"

namespace {

enum TimeField { kHour, kMinute, kSecond, kHundredth, kTimeFields };

// How many units of a field make one of the field above it.
constexpr int kUnits[kTimeFields] = {0, 60, 60, 100};

// Takes one from the field above `field`. A zero field on the way takes
// from the one above it in turn and becomes 59. False when the borrow
// reaches hours that are zero: the difference is negative.
bool BorrowAbove(int* fields, int field) {
    for (int f = field - 1; f > kHour; --f) {
        if (fields[f] > 0) {
            --fields[f];
            return true;
        }
        fields[f] = 59;
    }
    if (fields[kHour] == 0) return false;
    --fields[kHour];
    return true;
}

}  // namespace

bool TimeDiff(const FrameTime& later, const FrameTime& earlier, FrameTime* out) {
    int from[kTimeFields] = {later.hour, later.minute, later.second, later.hundredths};
    const int take[kTimeFields] = {earlier.hour, earlier.minute, earlier.second, earlier.hundredths};
    int result[kTimeFields] = {};
    for (int f = kHundredth; f > kHour; --f) {
        if (take[f] > from[f]) {
            result[f] = from[f] - take[f] + kUnits[f];
            if (!BorrowAbove(from, f)) return true;
        } else {
            result[f] = from[f] - take[f];
        }
    }
    if (take[kHour] > from[kHour]) return true;
    result[kHour] = from[kHour] - take[kHour];
    // Damaged stamps (a minute of 200) can leave a field out of its range;
    // it is kept modulo 256 and shown in its column's width.
    *out = {static_cast<uint8_t>(result[kHour]), static_cast<uint8_t>(result[kMinute]),
            static_cast<uint8_t>(result[kSecond]), static_cast<uint8_t>(result[kHundredth])};
    return false;
}

FrameTime ElapsedTime(const FrameTime& later, const FrameTime& earlier) {
    FrameTime elapsed;
    if (!TimeDiff(later, earlier, &elapsed)) return elapsed;
    FrameTime before;
    TimeDiff(earlier, later, &before);
    constexpr FrameTime kDay = {24, 0, 0, 0};
    // More than a day apart happens only with stamps no clock gave: show
    // how far apart they are.
    if (TimeDiff(kDay, before, &elapsed)) return before;
    return elapsed;
}
