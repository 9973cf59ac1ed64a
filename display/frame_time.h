// Time stamps of the frame list's time column: the difference of two time
// stamps of the day, with a negative result reported rather than shown.
#pragma once

#include "capture/buffer_pool.h"
#include "capture/frame_record.h"

inline FrameTime RecordTime(const FrameRecord* record) {
    return {record->hour, record->minute, record->second, record->hundredths};
}

// later - earlier into out, field by field with borrows. Returns true when
// later is before earlier: out is then not to be used.
bool TimeDiff(const FrameTime& later, const FrameTime& earlier, FrameTime* out);

// The time that has passed from earlier to later. The clock gives only the
// time of day, so a later stamp that reads earlier was taken after
// midnight: a day is added rather than the difference shown negative.
FrameTime ElapsedTime(const FrameTime& later, const FrameTime& earlier);
