// "Interrupts disabled" is holding one process-wide gate. Code in interrupt
// context (a frame source's delivery thread calling the receive upcall)
// runs holding it; main-program code that disables interrupts takes it.
#pragma once

#include <mutex>

std::mutex& InterruptGate();

// Interrupts off for the lifetime of the guard.
class InterruptsDisabled {
public:
    InterruptsDisabled() : lock_(InterruptGate()) {}

private:
    std::lock_guard<std::mutex> lock_;
};
