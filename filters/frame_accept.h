// The capture-time decision: the start and end triggers and the trace
// filters, applied by the receive side to every frame while filtering is
// active. Only the receive side matches the trace, start and end tables
// during a trace, and the tables do not change while it runs.
#pragma once

#include <cstdint>

// Sets the trigger state for a new trace: filtering is active when the
// trace, start or end table is in use; with no start trigger capture has
// started already.
void ArmTriggers();

// 1 = keep the frame, 0 = drop it. record is the whole record (header
// included), held the frame bytes it holds. May set startFired or endFired.
uint8_t FrameAccept(const uint8_t* record, uint16_t held);
