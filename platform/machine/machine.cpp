#include "platform/machine/machine.h"

#include <chrono>

#include "platform/machine/bios.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/pic.h"
#include "platform/machine/pos.h"
#include "platform/machine/vectors.h"

void PowerOnMachine() {
    RemoveEtherlinkCard();
    ResetSlots();
    StartPos();
    ResetPics();
    ResetVectors();
    SetBiosModel(true, 0xFC);
}

void MachineDelay() {
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
}
