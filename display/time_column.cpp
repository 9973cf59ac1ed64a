#include "display/time_column.h"

#include "capture/buffer_pool.h"
#include "display/frame_time.h"
#include "display/line_text.h"

uint16_t RelativeBaseIndex(uint16_t index, uint16_t homeIndex) {
    uint16_t count = bufferPool.allocatedCount;
    uint16_t at = index;
    // One lap at most: a homeIndex outside the pool is never reached.
    for (uint16_t steps = 0; at != homeIndex && steps < count; ++steps) {
        at = PoolPreceding(at);
        if (at == homeIndex || (FrameTable[at]->marks & MARK_APPEAR) != 0) return at;
    }
    return index;
}

namespace {

// "%3d %.2d %.2d.%.2d"; a negative time has "-" in the blank before the
// hours' first digit. Hours are below 24 for any stamp a clock gave; from a
// damaged stamp three-digit hours keep two digits after the "-".
char* PutTime(char* at, const FrameTime& time, bool negative) {
    char* hours = at;
    at = PutDecimal(at, time.hour, 3, ' ');
    if (negative) {
        if (time.hour >= 100) PutDecimal(hours + 1, time.hour, 2, '0');
        hours[time.hour >= 10 ? 0 : 1] = '-';
    }
    *at++ = ' ';
    at = PutDecimal(at, time.minute, 2, '0');
    *at++ = ' ';
    at = PutDecimal(at, time.second, 2, '0');
    *at++ = '.';
    return PutDecimal(at, time.hundredths, 2, '0');
}

}  // namespace

char* PutTimeColumn(char* at, uint16_t index, const SummaryContext& context) {
    FrameTime time = RecordTime(FrameTable[index]);
    FrameTime shown;
    bool negative = false;
    switch (context.timeMode) {
    case TIME_RELATIVE: {
        uint16_t base = context.relativeBase != SummaryContext::kBaseFromMarks
                            ? static_cast<uint16_t>(context.relativeBase)
                            : RelativeBaseIndex(index, context.homeIndex);
        shown = ElapsedTime(time, RecordTime(FrameTable[base]));
        break;
    }
    case TIME_MARKED:
        negative = TimeDiff(time, context.markTime, &shown);
        if (negative) TimeDiff(context.markTime, time, &shown);
        break;
    default:
        shown = ElapsedTime(time, bufferPool.baseTime);
        break;
    }
    return PutTime(at, shown, negative);
}
