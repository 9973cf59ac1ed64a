// The last 12 characters of a summary line: the frame's time in the time
// mode, as hours, minutes, seconds and hundredths.
#pragma once

#include <cstdint>

#include "capture/frame_record.h"
#include "display/summary_context.h"

constexpr int kTimeColumnWidth = 12;

// The record Relative time measures the frame at `index` from: the nearest
// record before it that the list shows (MARK_APPEAR), or the list's first
// frame, stepping back across the pool's end. The frame itself when it is
// the first frame.
uint16_t RelativeBaseIndex(uint16_t index, uint16_t homeIndex);

// Writes the time column of the frame at pool index `index`.
char* PutTimeColumn(char* at, uint16_t index, const SummaryContext& context);
