// The simulated segment as a frame source. Turning the receiver on starts
// a delivery thread that replays the traffic from its seed, so every trace
// sees the same frames, sleeping until each frame is due and handing it to
// the receive glue with the interrupt gate held. Turning it off (or
// InitParameters) wakes the thread, waits for it to end, and only then
// returns, so no glue call happens afterwards. The entry points are called
// from one thread at a time, never with the interrupt gate held (the
// thread may be waiting for the gate to deliver a frame); from inside the
// glue only CopyReceived and InitParameters are of use.
#include "adapter/simulated/simulated_segment.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "adapter/expression/capture_expression.h"
#include "adapter/simulated/traffic.h"
#include "platform/interrupt_gate.h"

double simulatedSpeedFactor = 1.0;

namespace {

using Clock = std::chrono::steady_clock;

const uint8_t kStationAddress[6] = {0x02, 0x00, 0x00, 0x4C, 0x45, 0x4E};

// Never destroyed: a program that ends in the middle of a trace must not
// meet a joinable thread or a destroyed lock on its way out.
struct Delivery {
    std::mutex lock;
    std::condition_variable wake;
    bool stopRequested = false;  // under lock
    std::thread* thread = nullptr;
    ReceiveGlue glue = nullptr;
    bool exitHookSet = false;
};

Delivery& delivery() {
    static Delivery& d = *new Delivery;
    return d;
}

// The frame the glue is being called for: CopyReceived reads it from
// inside the glue call, on the delivery thread.
const SimulatedFrame* delivering = nullptr;

// Set on the delivery thread, which may be running before the thread that
// started it has stored its handle.
thread_local bool onDeliveryThread = false;

Clock::time_point DueTime(Clock::time_point start, uint64_t microseconds, double speed) {
    std::chrono::duration<double, std::micro> offset(static_cast<double>(microseconds) / speed);
    return start + std::chrono::duration_cast<Clock::duration>(offset);
}

// Sleeps until `due`; false when the receiver is turned off first.
bool WaitUntil(Clock::time_point due) {
    Delivery& d = delivery();
    std::unique_lock<std::mutex> hold(d.lock);
    return !d.wake.wait_until(hold, due, [&d] { return d.stopRequested; });
}

void DeliverFrame(ReceiveGlue glue, const SimulatedFrame& frame) {
    InterruptsDisabled gate;
    delivering = &frame;
    glue(0, frame.length, 0);
    delivering = nullptr;
}

void DeliveryThread(ReceiveGlue glue, double speed) {
    onDeliveryThread = true;
    SimulatedTraffic traffic;
    SimulatedFrame frame;
    InitSimulatedTraffic(&traffic, kSimulatedDefaultSeed);
    Clock::time_point start = Clock::now();
    for (;;) {
        NextSimulatedFrame(&traffic, &frame);
        if (!WaitUntil(DueTime(start, frame.microseconds, speed))) return;
        // A frame the expression rejects was on the segment all the same:
        // the wait kept its time, and the frames after it keep theirs.
        if (FrameBytesPassExpression(frame.bytes, frame.length, frame.length, frame.microseconds))
            DeliverFrame(glue, frame);
    }
}

void StopDelivery() {
    Delivery& d = delivery();
    {
        std::lock_guard<std::mutex> hold(d.lock);
        d.stopRequested = true;
    }
    d.wake.notify_all();
    // From inside the glue the thread cannot wait for itself; it ends as
    // soon as the glue returns, and the next start or stop collects it.
    if (onDeliveryThread || d.thread == nullptr) return;
    d.thread->join();
    delete d.thread;
    d.thread = nullptr;
}

uint16_t StartDelivery() {
    Delivery& d = delivery();
    if (d.glue == nullptr || onDeliveryThread) return ADAPTER_INIT_FAILED;
    if (d.thread != nullptr) {
        std::lock_guard<std::mutex> hold(d.lock);
        if (!d.stopRequested) return ADAPTER_OK;  // already on
    }
    StopDelivery();  // collects a thread that stopped itself
    // The program's way out idles the source through the adapter
    // boundary; a user of the driver that ends with std::exit while
    // tracing still stops the thread here, before the gate it delivers
    // under goes (the gate exists first, so it is destroyed after).
    InterruptGate();
    if (!d.exitHookSet) d.exitHookSet = std::atexit(StopDelivery) == 0;
    {
        std::lock_guard<std::mutex> hold(d.lock);
        d.stopRequested = false;
    }
    double speed = simulatedSpeedFactor > 0 ? simulatedSpeedFactor : 1.0;
    d.thread = new std::thread(DeliveryThread, d.glue, speed);
    return ADAPTER_OK;
}

uint16_t DetectAdapter(const InitRequest*) { return ADAPTER_OK; }

uint16_t InitParameters(ReceiveGlue glue, uint16_t* count) {
    StopDelivery();
    delivery().glue = glue;
    if (count != nullptr) *count = 1;
    return ADAPTER_OK;
}

uint16_t DriverOption(uint16_t) { return ADAPTER_OK; }

uint16_t WhoAmI(const uint8_t** address) {
    *address = kStationAddress;
    return ADAPTER_OK;
}

// Every receive mode sees the whole segment: it has no frames for this
// station in particular.
uint16_t WrRxFilter(uint16_t mode) {
    if (mode == RX_OFF) {
        StopDelivery();
        return ADAPTER_OK;
    }
    return StartDelivery();
}

uint16_t CopyReceived(uint16_t count, uint8_t* destination, uint8_t flags) {
    if (count == 0) return flags & COPY_DISCARD_FLAG ? ADAPTER_OK : ADAPTER_BAD_COPY;
    if (delivering == nullptr) return ADAPTER_BAD_COPY;
    std::memcpy(destination, delivering->bytes, count < delivering->length ? count : delivering->length);
    return ADAPTER_OK;
}

const char* LastFailure() { return ""; }

}  // namespace

const AdapterDriver simulatedSegmentDriver = {
    "simulated segment", DetectAdapter, InitParameters, DriverOption, WhoAmI, WrRxFilter, CopyReceived, LastFailure,
    nullptr, nullptr,
};
