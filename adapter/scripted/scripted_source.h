// A frame source that delivers the frames it is given, when it is told to:
// the deterministic source of the trace's tests and of the headless
// benchmarks. Delivery runs on the caller's thread, as the interrupt would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adapter/adapter.h"

extern const AdapterDriver scriptedSourceDriver;

// Frames waiting to be delivered, each as its wire bytes.
void ScriptedQueueFrame(const std::vector<uint8_t>& frame);
// Delivers up to `count` queued frames through the upcall, with the
// interrupt gate held for each; nothing while the receiver is off. Returns
// how many were delivered.
size_t ScriptedDeliver(size_t count);
size_t ScriptedQueued();
// While set, the tracing loop's own thread delivers the queued frames over
// and over, filling the ring each time it finds it empty, as a file
// replayed at top speed does: a source that never lets the ring stay empty.
extern bool scriptedEndless;
// Ends the delivery as a source whose interface went away does: the
// receiver goes off, `reason` becomes the source's last failure, and the
// failure is reported through the boundary.
void ScriptedFailDelivery(const char* reason);
void ScriptedReset();

// What the boundary saw, for the tests: how often each entry point ran, the
// receive mode last set and the request block DetectAdapter was given last.
struct ScriptedCalls {
    int detect, initialise, option, whoAmI, receiveMode;
    int receiveModeCalls;
    InitRequest request;
};
extern ScriptedCalls scriptedCalls;
// Makes one entry point fail with this status and reason (0 = none).
extern uint16_t scriptedInitialiseStatus;
extern uint16_t scriptedReceiveModeStatus;
extern const char* scriptedFailureText;
