// One holding of the interrupt gate over several deliveries: taking and
// letting go of the gate for every frame costs more than the frame itself
// at a small frame's rate. The receive side is told where the batch begins
// and ends (one reading of the clock for all of it), and the gate is let go
// after kFramesPerBatch frames at the latest, so that the main program and
// the time stamps never wait long behind a stream.
#pragma once

#include <mutex>

#include "adapter/pcap/source_thread.h"

constexpr int kFramesPerBatch = 24;

class DeliveryBatch {
public:
    DeliveryBatch();
    // Holds the gate (taking it unless already held).
    void Open();
    // Counts a delivered frame; lets the gate go after kFramesPerBatch.
    void Delivered();
    // Lets the gate go if held.
    void Close();

private:
    std::unique_lock<std::mutex> gate_;
    int frames_ = 0;
};

// A delivery thread's wait while the receive ring is full: until the
// receive side says it has taken frames or a millisecond has passed. False
// once a stop is asked. Called without the gate.
bool WaitForRingRoom(SourceThread& thread);
