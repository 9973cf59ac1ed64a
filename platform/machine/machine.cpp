/*
 * Resets the emulated machine's devices and starts it, changing them under the interrupt gate
 * while the wire is stopped.
 */
#include "platform/machine/machine.h"

#include <chrono>

#include "platform/machine/bios.h"
#include "platform/machine/card_faults.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/pic.h"
#include "platform/machine/pos.h"
#include "platform/machine/vectors.h"
#include "platform/interrupt_gate.h"

void PowerOnMachine() {
    RemoveEtherlinkCard();
    ResetSlots();
    StartPos();
    ResetPics();
    ResetVectors();
    SetBiosModel(true, 0xFC);
}

void MachineDelay() {
    // Spins, since a sleep could last far longer than a microsecond.
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
}

void StartEmulatedMachine(const WireFeed* feed, double speed) {
    StopWire();
    {
        InterruptsDisabled gate;
        PowerOnMachine();
        // 0xD3 is 1101 0011: bits 7..6 are 3, bits 4..3 are 2, bits 2..1 are 1.
        InsertEtherlinkCard({0, 0xD3, {0x02, 0x00, 0x00, 0x4C, 0x45, 0x4D}, kCardAdapterId});
        ApplyCardFault();  // none unless the operator asked for one
    }
    SetWireFeed(feed);
    SetWireSpeed(speed);
    StartWire();
}
