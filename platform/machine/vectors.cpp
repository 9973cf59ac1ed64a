#include "platform/machine/vectors.h"

#include "platform/machine/io_ports.h"

namespace {
InterruptHandler table[kVectorCount];

// What an unhooked hardware interrupt's vector does: tell its controller
// (and the master, for a slave line) that the interrupt is over.
void DefaultHandler(uint8_t vector) {
    if (vector >= 0x70 && vector <= 0x77) PortOut(0xA0, 0x20);
    if ((vector >= 0x08 && vector <= 0x0F) || (vector >= 0x70 && vector <= 0x77)) PortOut(0x20, 0x20);
}
}  // namespace

InterruptHandler GetVector(uint8_t vector) { return table[vector] != nullptr ? table[vector] : DefaultHandler; }

void SetVector(uint8_t vector, InterruptHandler handler) { table[vector] = handler; }

InterruptHandler DefaultVector(uint8_t) { return DefaultHandler; }

void ResetVectors() {
    for (InterruptHandler& entry : table) entry = DefaultHandler;
}
