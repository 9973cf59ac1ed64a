/*
 * Builds a fresh emulated machine for a test and reaches its card by wire and by memory window.
 * PowerOnWithCard comes first, then SetUpCard, then frames. Direct access to the card or its
 * memory holds InterruptsDisabled, which is released before interrupts are taken.
 */
#include "tests/adapter/card_fixture.h"

#include "adapter/etherlink/etherlink.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/wire.h"
#include "tests/adapter/pcap_test_receiver.h"

const uint8_t kTestStation[6] = {0x02, 0x00, 0x00, 0x4C, 0x45, 0x43};

void PowerOnWithCard(uint8_t pos2, int slot) {
    StopWire();
    {
        InterruptsDisabled gate;
        PowerOnMachine();
    }
    // The driver's state is separate from the machine's, so powering on alone would leave it from
    // the previous test.
    EtherlinkForgetState();
    CardSetting setting{slot, pos2, {}, kCardAdapterId};
    for (int i = 0; i < 6; ++i) setting.stationAddress[i] = kTestStation[i];
    {
        InterruptsDisabled gate;
        InsertEtherlinkCard(setting);
    }
    SelectAdapterDriver(&etherlinkDriver);
    ResetReceiver();
    InstallReceiver();
}

AdapterFailure SetUpCard(bool stopping) {
    AdapterFailure failure{"", "", 0};
    AdapterSetUp(stopping, TestUpcall, &failure);
    return failure;
}

std::vector<uint8_t> TestFrame(uint32_t length, uint8_t seed) {
    std::vector<uint8_t> frame(length);
    // Values wrap at 256: with seed 0, byte 37 is 259 - 256 = 3.
    for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(seed + i * 7);
    return frame;
}

void Burst(const std::vector<std::vector<uint8_t>>& frames, bool crcError) {
    {
        InterruptsDisabled gate;
        for (const auto& frame : frames) CardReceiveFrame(frame.data(), static_cast<uint32_t>(frame.size()), crcError);
    }
    // Runs after the gate's scope ends, with the whole burst already offered to the card.
    TakeInterrupts();
}

bool PutFrame(const std::vector<uint8_t>& frame, bool crcError) {
    return WirePutFrame(frame.data(), static_cast<uint32_t>(frame.size()), crcError);
}

uint16_t WindowWord(uint16_t offset, uint16_t segment) {
    InterruptsDisabled gate;
    const uint8_t* p = FarMemory(segment, offset, 2);
    // Low byte first: 0x00, 0xF3 reads as 0xF300. Unmapped memory gives 0xFFFF, which a mapped
    // word can also hold.
    return p != nullptr ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0xFFFF;
}

void SetWindowWord(uint16_t offset, uint16_t value, uint16_t segment) {
    InterruptsDisabled gate;
    uint8_t* p = FarMemory(segment, offset, 2);
    if (p == nullptr) return;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
