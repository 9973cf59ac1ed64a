// The capture panel in the work area: frames received and stored, frame
// size, storage, wrapping, the six filter tables, fired triggers and frames
// missed; above it, on row 5, the frame source's notice when it has one
// (how far a damaged replay file was read). Redrawn whole from the
// counters; it has no state of its own.
#pragma once

#include <cstdint>

// 0 idle, 2 tracing.
extern uint8_t traceState;
constexpr uint8_t TRACE_IDLE = 0;
constexpr uint8_t TRACE_ACTIVE = 2;

// Leaves the colour at 0x30. The Frames Received line shows
// FramesReceivedShown() (capture/frames_received.h).
void DrawStatusScreen();
