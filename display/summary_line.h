// The one-line summary of a stored frame: number, addresses, service
// access points, the decode columns of the decode mode and the time in the
// time mode, 78 characters in all. The frame list draws it, the detail view
// heads its dump with it and the report writes it.
#pragma once

#include <cstdint>

#include "display/summary_context.h"

constexpr int kSummaryLineWidth = 78;
constexpr int kSummaryLineBuffer = kSummaryLineWidth + 1;

// Writes the line of the record at pool index `index` (below
// allocatedCount) into buffer, which holds at least kSummaryLineBuffer
// characters, with its terminator. Returns the position after the last
// character written, before the terminator. Reads the record, FrameTable
// and bufferPool; changes nothing outside the buffer.
char* BuildSummaryLine(char* buffer, uint16_t index, const SummaryContext& context);
