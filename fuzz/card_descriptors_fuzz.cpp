// The card's driver against descriptors scribbled on: frames reach the
// card, the input then overwrites bytes of the receive area (RFDs, RBDs,
// the terminator) and the interrupt runs. The driver must never
// read outside the window, deliver a frame longer than 1514 bytes or
// shorter than one, or hang; AddressSanitizer watches the memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "adapter/adapter.h"
#include "adapter/etherlink/etherlink.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/etherlink_card.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/machine/pic.h"

namespace {
uint8_t copied[2048];

void Upcall(uint16_t, uint16_t length, uint8_t) {
    if (length == 0 || length > 1514) std::abort();
    if (etherlinkDriver.CopyReceived(length, copied, COPY_DISCARD_FLAG) != ADAPTER_OK) std::abort();
}

void Lost(uint32_t) {}
bool Room() { return true; }

void PowerOn() {
    InterruptsDisabled gate;
    PowerOnMachine();
    InsertEtherlinkCard({0, 0xD3, {0x02, 0x00, 0x00, 0x4C, 0x45, 0x4D}, kCardAdapterId});
    receiveSide = {Lost, Room, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        PowerOn();
        started = true;
    }
    uint16_t count = 0;
    InitRequest request{};
    if (etherlinkDriver.DetectAdapter(&request) != ADAPTER_OK) std::abort();
    if (etherlinkDriver.InitParameters(Upcall, &count) != ADAPTER_OK) return 0;
    if (etherlinkDriver.WrRxFilter(RX_PROMISCUOUS) != ADAPTER_OK) return 0;
    if (size < 1) return 0;
    // The first byte: how many frames of which sizes reach the card first.
    static uint8_t frames[3100];  // over-long frames as well
    {
        InterruptsDisabled gate;
        for (int i = 0; i < (data[0] & 7); ++i)
            CardReceiveFrame(frames, 60u + static_cast<uint32_t>((data[0] >> 3) * 100 * i) % 3000, false);
        // Then (offset, value) triples written over the descriptors: the
        // RBDs, the RFDs and the terminator (0xF9AA..0xFFBB). The SCB is
        // the chip's and the driver's alone: a status word overwritten
        // would hide the chip's interrupt from any handler.
        uint8_t* window = FarMemory(0xC400, 0xC000, 0x4000);
        for (size_t at = 1; at + 3 <= size; at += 3) {
            uint16_t offset = static_cast<uint16_t>(0x39AA + ((data[at] | data[at + 1] << 8) % 0x612));
            window[offset] = data[at + 2];
        }
    }
    TakeInterrupts();
    {
        InterruptsDisabled gate;
        CardReceiveFrame(frames, 100, false);
    }
    TakeInterrupts();
    return 0;
}
