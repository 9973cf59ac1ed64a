#include "platform/machine/pic.h"

#include <mutex>

#include "platform/interrupt_gate.h"
#include "platform/machine/io_ports.h"
#include "platform/machine/vectors.h"

void (*interruptRequested)() = nullptr;

namespace {
struct Controller {
    uint8_t mask;
    uint8_t request;    // latched requests
    uint8_t inService;
    uint8_t level;      // the lines as the devices hold them
    bool readInService; // what the even port reads (OCW3)
};

Controller controllers[2];  // master, slave
bool taking = false;        // a handler is running: requests wait for it

constexpr uint8_t kCascadeLine = 2;

// The highest-priority line of a controller that may interrupt: requested,
// unmasked, and not blocked by a line of equal or higher priority in
// service. -1 for none. The master's line 2 carries the slave.
int Deliverable(const Controller& controller, uint8_t requests) {
    for (int line = 0; line < 8; ++line) {
        uint8_t bit = static_cast<uint8_t>(1u << line);
        if (controller.inService & bit) return -1;
        if ((requests & bit) && !(controller.mask & bit)) return line;
    }
    return -1;
}

// The IRQ number the processor would be given next, or -1.
int NextIrq() {
    const Controller& master = controllers[0];
    uint8_t requests = master.request;
    int slaveLine = Deliverable(controllers[1], controllers[1].request);
    if (slaveLine >= 0) requests |= 1u << kCascadeLine;
    int line = Deliverable(master, requests);
    if (line != kCascadeLine) return line;
    return slaveLine >= 0 ? 8 + slaveLine : -1;
}

void Notify() {
    if (!taking && NextIrq() >= 0 && interruptRequested != nullptr) interruptRequested();
}

// A level-sensitive line still held high asks again once its in-service
// bit is gone.
void Relatch(Controller& controller) { controller.request |= controller.level; }

void EndOfInterrupt(Controller& controller) {
    for (int line = 0; line < 8; ++line) {
        uint8_t bit = static_cast<uint8_t>(1u << line);
        if (!(controller.inService & bit)) continue;
        controller.inService &= static_cast<uint8_t>(~bit);
        break;
    }
    Relatch(controller);
}

uint8_t ControllerIn(Controller& controller, uint16_t offset) {
    if (offset == 1) return controller.mask;
    return controller.readInService ? controller.inService : controller.request;
}

void ControllerOut(Controller& controller, uint16_t offset, uint8_t value) {
    if (offset == 1) {
        controller.mask = value;
    } else if ((value & 0xE0) == 0x20) {
        EndOfInterrupt(controller);  // non-specific end of interrupt
    } else if ((value & 0x18) == 0x08 && (value & 0x02)) {
        controller.readInService = value & 0x01;  // OCW3: which register the even port reads
    }
    Notify();
}

const PortDevice kMaster = {
    [](uint16_t offset) { return ControllerIn(controllers[0], offset); },
    [](uint16_t offset, uint8_t value) { ControllerOut(controllers[0], offset, value); },
};
const PortDevice kSlave = {
    [](uint16_t offset) { return ControllerIn(controllers[1], offset); },
    [](uint16_t offset, uint8_t value) { ControllerOut(controllers[1], offset, value); },
};

// Acknowledges `irq` as the processor does when it takes it.
uint8_t Acknowledge(int irq) {
    Controller& controller = controllers[irq / 8];
    uint8_t bit = static_cast<uint8_t>(1u << (irq % 8));
    controller.request &= static_cast<uint8_t>(~bit);
    controller.inService |= bit;
    if (irq >= 8) controllers[0].inService |= 1u << kCascadeLine;
    return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + (irq - 8));
}
}  // namespace

void ResetPics() {
    controllers[0] = {0xFF, 0, 0, 0, false};
    controllers[1] = {0xFF, 0, 0, 0, false};
    taking = false;
    ClaimPorts(&kMaster, 0x20, 2);
    ClaimPorts(&kSlave, 0xA0, 2);
}

void SetIrqLine(uint8_t irq, bool high) {
    Controller& controller = controllers[irq / 8];
    uint8_t bit = static_cast<uint8_t>(1u << (irq % 8));
    if (high) {
        controller.level |= bit;
        controller.request |= bit;
    } else {
        controller.level &= static_cast<uint8_t>(~bit);
    }
    Notify();
}

bool InterruptWaiting() { return NextIrq() >= 0; }

void TakeInterrupts(bool (*stop)()) {
    for (;;) {
        if (stop != nullptr && stop()) return;
        std::lock_guard<std::mutex> gate(InterruptGate());
        if (taking) return;  // never nested: the running handler's caller goes on
        int irq = NextIrq();
        if (irq < 0) return;
        uint8_t vector = Acknowledge(irq);
        taking = true;
        GetVector(vector)(vector);
        taking = false;
    }
}
