// Finding the card through the slot configuration registers, and the
// entry points that set the driver up around it.
#include <cstdio>
#include <cstring>

#include "adapter/etherlink/driver_state.h"
#include "platform/machine/bios.h"
#include "platform/machine/io_ports.h"
#include "platform/exit.h"
#include "platform/machine/memory.h"

namespace {
// Searches the eight slots for an enabled card, decodes its POS byte 2 into the shared driver
// state and maps its memory window. Setting up then hooks the interrupt and resets the controller,
// using the vector and ports that detection stored, so detection has to come first. A failing step
// leaves its status and name in the driver state, from which the failure text is built on request.
constexpr uint16_t kSystemSetup = 0x94, kAdapterSetup = 0x96, kPosId = 0x100, kPos2 = 0x102, kPos3 = 0x103;
constexpr uint16_t kEtherlinkId = 0x6042;
const char kNotEnabled[] = "An EtherLink/MC was found which was not enabled.";

// POS byte 2, bits 7..6: the interrupt line.
struct IrqChoice {
    uint8_t vector;
    bool slave;
    uint8_t bit;
};
const IrqChoice kIrqs[4] = {{0x74, true, 0x10}, {0x0F, false, 0x80}, {0x0B, false, 0x08}, {0x71, true, 0x02}};
const uint16_t kSegments[4] = {0xB400, 0xBC00, 0xC400, 0xCC00};
const uint16_t kIoBases[4] = {0x0300, 0x1300, 0x2300, 0x3300};

// Bit 3 turns on set-up for one slot and the low three bits pick it: slot 2 writes 0x0A.
void SelectSlot(int slot) { PortOut(kAdapterSetup, static_cast<uint8_t>(8 + slot)); }
void DeselectSlot() { PortOut(kAdapterSetup, 0); }

// The low byte of the ID comes from 0x100 and the high byte from 0x101. The slot is deselected
// again, so a caller that wants more POS bytes must select it anew.
uint16_t AdapterId(int slot) {
    SelectSlot(slot);
    uint16_t id = static_cast<uint16_t>(PortIn(kPosId) | PortIn(kPosId + 1) << 8);
    DeselectSlot();
    return id;
}

// The notice about a card that is there but switched off: into the failure
// text (the trace's failure panel shows it) and, when no screen is up, on
// standard error; never on standard output under the screen.
void NoteNotEnabled() {
    driver.notEnabledSeen = true;
    if (etherlinkNoticesToStandardError) std::fprintf(stderr, "\r\n\t%s\r\n", kNotEnabled);
}

// Example: 0x4B has 01 in bits 7..6 (vector 0x0F, bit 0x80 on the first interrupt controller), 01
// in bits 4..3 (segment 0xBC00) and 01 in bits 2..1 (base 0x1300). That makes controlPort 0x1306,
// vectorAddress 0x3C and picUnmask 0x7F.
void Decode(uint8_t pos2) {
    DriverConfig& config = driver.config;
    const IrqChoice& irq = kIrqs[pos2 >> 6];
    config.ioBase = kIoBases[(pos2 >> 1) & 3];
    config.controlPort = static_cast<uint16_t>(config.ioBase + 6);
    config.windowSegment = kSegments[(pos2 >> 3) & 3];
    config.irqBit = irq.bit;
    config.picUnmask = static_cast<uint8_t>(~irq.bit);
    config.vectorAddress = static_cast<uint16_t>(irq.vector * 4);
    config.picMaskPort = irq.slave ? 0xA1 : 0x21;
    config.picCommandPort = irq.slave ? 0xA0 : 0x20;
}

uint16_t FindCard() {
    uint8_t model = 0;
    if (!BiosSystemConfiguration(&model)) return Failed(ADAPTER_NOT_FOUND, "the system configuration service");
    driver.timeoutCount = model == 0xF8 ? 2560 : 1024;
    PortOut(kSystemSetup, 0xFF);
    for (int slot = 0; slot < 8; ++slot) {
        if (AdapterId(slot) != kEtherlinkId) continue;
        SelectSlot(slot);
        uint8_t pos2 = PortIn(kPos2);
        // Bit 0 clear means the card is switched off. The search goes on, since a later slot may
        // hold an enabled one.
        if (!(pos2 & 0x01)) {
            DeselectSlot();
            NoteNotEnabled();
            continue;
        }
        // One bit for each interrupt choice: choice 3 writes 0x08. The slot must still be selected
        // for the write to reach this card.
        PortOut(kPos3, static_cast<uint8_t>(1u << (pos2 >> 6)));
        DeselectSlot();
        Decode(pos2);
        SelectSlot(slot);
        DeselectSlot();
        driver.window = FarMemory(driver.config.windowSegment, kWindowOffset, kWindowSize);
        return ADAPTER_OK;
    }
    return Failed(ADAPTER_NOT_FOUND, "the slot search");
}

// The vector once: a later call keeps the handler and the vector it
// displaced, so the chain never points back at the driver itself.
void HookInterrupt() {
    if (driver.hooked) return;
    uint8_t vector = static_cast<uint8_t>(driver.config.vectorAddress / 4);
    driver.previousVector = GetVector(vector);
    SetVector(vector, AdapterInterrupt);
    driver.hooked = true;
    // Kept apart from config, which a later detection may rewrite, so that shutdown restores the
    // vector really taken.
    driver.hookedVector = vector;
}
}  // namespace

uint16_t EtherlinkDetectAdapter(const InitRequest*) {
    InterruptsOffUnlessHandler gate;
    driver.notEnabledSeen = false;
    driver.lastStatus = ADAPTER_OK;
    driver.step[0] = '\0';
    return FindCard();
}

uint16_t EtherlinkInitParameters(ReceiveGlue glue, uint16_t* count) {
    // Held to the end, so the handler cannot run between the hook and the finished reset.
    InterruptsOffUnlessHandler gate;
    driver.upcall = glue;
    HookInterrupt();
    // A trace's start and its end both come through here, but the exit hook is registered once.
    if (!driver.exitHookAdded) {
        PlatformAddExitHook(EtherlinkShutdown);
        driver.exitHookAdded = true;
    }
    *count = 1;
    // While this is set the handler passes every interrupt on, so a card given up on gets a new
    // chance here.
    driver.gaveUp = false;
    driver.unclaimedInARow = 0;
    driver.resetForUnclaimed = false;
    return ResetAdapter();
}

uint16_t EtherlinkDriverOption(uint16_t) { return ADAPTER_OK; }

uint16_t EtherlinkWhoAmI(const uint8_t** address) {
    *address = driver.stationAddress;
    return ADAPTER_OK;
}

namespace {
const char* Meaning(uint16_t status) {
    switch (status) {
    case ADAPTER_NOT_FOUND: return "no EtherLink/MC was found in any slot";
    case ADAPTER_INIT_FAILED: return "the controller's set-up, configuration, memory test or receiver start failed";
    case ADAPTER_CONFIG_MISMATCH: return "the configuration read back from the controller differs";
    case ADAPTER_ADDRESS_FAILED: return "setting the station address failed";
    case ADAPTER_BAD_COPY: return "a zero-byte copy without the discard flag";
    default: return "the card failed";
    }
}
}  // namespace

const char* EtherlinkLastFailure() {
    if (driver.lastStatus == ADAPTER_OK) return "";
    // The text lives in the driver's own buffer, and the next call overwrites it.
    std::snprintf(driver.failure, sizeof driver.failure, "status 0x%03X: %s (%s).%s%s", driver.lastStatus,
                  Meaning(driver.lastStatus), driver.step, driver.notEnabledSeen ? " " : "",
                  driver.notEnabledSeen ? kNotEnabled : "");
    return driver.failure;
}
