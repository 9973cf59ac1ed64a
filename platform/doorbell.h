// A doorbell between a producer thread and a consumer that waits for it
// with a time limit: the consumer announces that it is about to wait, and
// the producer rings only then, so a busy stream costs the producer one
// relaxed load per item and no system call.
#pragma once

#include <atomic>
#include <cstdint>

struct Doorbell {
    std::atomic<uint32_t> rings{0};
    std::atomic<bool> waiting{false};
};

// Waits until the bell rings or the time is up, unless `stillIdle` is false
// once the wait is announced (the producer may have delivered just before).
void DoorbellWait(Doorbell* bell, long nanoseconds, bool (*stillIdle)());
void DoorbellRing(Doorbell* bell);
