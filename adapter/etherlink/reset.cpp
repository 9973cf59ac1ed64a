// The reset of the card and the 82586's set-up: the receive area in the
// window, the controller's initialisation, its commands, and the receive
// unit's start and abort. Called with the interrupt gate held.
#include <cstring>

#include "adapter/etherlink/driver_state.h"
#include "platform/machine/io_ports.h"

namespace {
constexpr uint16_t kBlockStatus = kCommandBlock, kBlockCommand = kCommandBlock + 2, kBlockLink = kCommandBlock + 4;
constexpr uint16_t kBlockParameters = kCommandBlock + 6;
constexpr uint16_t CMD_ADDRESS_SETUP = 0x8001, CMD_CONFIGURE = 0x8002, CMD_DUMP = 0x8006;

// 0xFFBC..0xFFFF: the test word, the command block, the SCB (its command
// list at the block, its receive area at the first RFD, the four counters
// zero), the ISCP (busy, SCB at 0xFFDE, base 0) and the SCP (16-bit bus,
// ISCP at 0x0000FFEE).
const uint16_t kTemplate[34] = {
    0, 0, kTestPattern, 0,                     // 0xFFBC
    0, 0, NO_LINK, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0xFFC4 command block
    0, 0, kCommandBlock, kRfdFirst, 0, 0, 0, 0,   // 0xFFDE SCB
    1, kScb, 0, 0,                                // 0xFFEE ISCP
    0, 0, 0, kIscp, 0,                            // 0xFFF6 SCP
};
static_assert(sizeof kTemplate == 0x10000 - kTemplateFirst);

bool IscpFree() { return Peek(kIscp) == 0; }
bool StatusShown() { return Peek(kScbStatus) != 0; }
bool BlockComplete() { return (Peek(kBlockStatus) & BLOCK_COMPLETE) != 0; }
bool CommandUnitDone() { return (Peek(kScbStatus) & STATUS_COMMAND) != 0; }
bool ReceiverReady() { return (Peek(kScbStatus) & STATUS_RU_MASK) == STATUS_RU_READY; }

bool BuildReceiveArea() {
    for (int i = 0; i < 34; ++i) Poke(static_cast<uint16_t>(kTemplateFirst + 2 * i), kTemplate[i]);
    if (Peek(kTestWord) != kTestPattern) return false;
    LayOutDescriptors();
    return true;
}

bool InitController() {
    WriteControl(CONTROL_RELEASE);
    ChannelAttention();
    if (!WaitFor(IscpFree) || !WaitFor(StatusShown)) return false;
    Poke(kScbCommand, Peek(kScbStatus) & STATUS_INTERRUPTS);
    Poke(kScbStatus, 0);
    ChannelAttention();
    return WaitFor(CommandWordClear);
}

// Runs the command the block holds and waits for it to end with OK and for
// the command unit to settle, acknowledging what it reported.
bool ExecuteCommand() {
    Poke(kBlockStatus, 0);
    Poke(kScbCommand, static_cast<uint16_t>((Peek(kScbStatus) & STATUS_COMMAND) | COMMAND_START_CU));
    Poke(kScbCommandList, kCommandBlock);
    ChannelAttention();
    if (!WaitFor(CommandWordClear) || !WaitFor(BlockComplete)) return false;
    if (!(Peek(kBlockStatus) & BLOCK_OK)) return false;
    if (!WaitFor(CommandUnitDone)) return false;
    Poke(kScbCommand, Peek(kScbStatus) & STATUS_COMMAND);
    ChannelAttention();
    return WaitFor(CommandWordClear);
}

void FillBlock(uint16_t command, const uint8_t* parameters, int length) {
    Poke(kBlockCommand, command);
    Poke(kBlockLink, NO_LINK);
    for (int i = 0; i < length; i += 2) {
        uint16_t word = static_cast<uint16_t>(parameters[i] | (i + 1 < length ? parameters[i + 1] << 8 : 0));
        Poke(static_cast<uint16_t>(kBlockParameters + i), word);
    }
}

bool SetStationAddress() {
    FillBlock(CMD_ADDRESS_SETUP, driver.stationAddress, 6);
    return ExecuteCommand();
}

// The Dump's bytes that must match what was configured: the chip reports
// some bits of its own state in the others.
struct DumpMask {
    int byte;
    uint8_t mask;
};
const DumpMask kDumpMasks[] = {
    {1, 0x0F}, {2, 0xC0}, {3, 0xFF}, {4, 0xF7}, {5, 0xFF}, {6, 0xFF}, {7, 0xF7}, {8, 0xFF}, {9, 0xFF}, {10, 0xFF},
};

uint8_t WindowByte(uint16_t offset) {
    uint16_t word = Peek(static_cast<uint16_t>(offset & ~1u));
    return static_cast<uint8_t>(offset & 1 ? word >> 8 : word);
}
}  // namespace

bool ConfigureController() {
    FillBlock(CMD_CONFIGURE, driver.configuration, 12);
    return ExecuteCommand();
}

bool VerifyConfiguration() {
    uint8_t where[2] = {static_cast<uint8_t>(kDumpArea), static_cast<uint8_t>(kDumpArea >> 8)};
    FillBlock(CMD_DUMP, where, 2);
    if (!ExecuteCommand()) return false;
    for (const DumpMask& m : kDumpMasks) {
        uint8_t dumped = WindowByte(static_cast<uint16_t>(kDumpArea + m.byte));
        if ((dumped & m.mask) != (driver.configuration[m.byte] & m.mask)) return false;
    }
    return true;
}

bool StartReceiver() {
    Poke(kScbCommand, COMMAND_START_RU);
    Poke(kScbReceiveArea, driver.config.headRfd);
    ChannelAttention();
    return WaitFor(CommandWordClear) && WaitFor(ReceiverReady);
}

bool AbortReceiver() {
    Poke(kScbCommand, COMMAND_ABORT_RU);
    ChannelAttention();
    return WaitFor(CommandWordClear);
}

// The RFDs from 0xFBA8 in a ring whose last has end of list, only the first
// with the RBD list; the RBDs from 0xF9AA over the buffers in order, the
// last with end of list and linked to the terminator.
void LayOutDescriptors() {
    for (uint16_t k = 0; k < kRfdCount; ++k) {
        uint16_t rfd = static_cast<uint16_t>(kRfdFirst + k * kRfdSize);
        bool last = k == kRfdCount - 1;
        Poke(rfd, 0);
        Poke(rfd + 2, last ? END_OF_LIST : 0);
        Poke(rfd + 4, last ? kRfdFirst : static_cast<uint16_t>(rfd + kRfdSize));
        Poke(rfd + 6, k == 0 ? kRbdFirst : NO_LINK);
    }
    for (uint16_t k = 0; k < kBufferCount; ++k) {
        uint16_t rbd = static_cast<uint16_t>(kRbdFirst + k * kRbdSize);
        bool last = k == kBufferCount - 1;
        Poke(rbd, 0);
        Poke(rbd + 2, last ? kTerminatorRbd : static_cast<uint16_t>(rbd + kRbdSize));
        Poke32(rbd + 4, BufferOf(rbd));
        Poke(rbd + 8, static_cast<uint16_t>(kBufferSize | (last ? END_OF_LIST : 0)));
    }
    Poke(kTerminatorRbd, 0);
    Poke(kTerminatorRbd + 2, NO_LINK);
    Poke32(kTerminatorRbd + 4, 0x00FFFFFF);
    Poke(kTerminatorRbd + 8, 1 | END_OF_LIST);
    driver.config.headRfd = kRfdFirst;
    driver.config.lastRfd = kRfdLast;
    driver.config.lastRbd = kRbdLast;
}

// Frames the controller had completed that no interrupt took up yet are
// lost with the receive area a reset rebuilds: they count as missed.
void CountUntakenFrames() {
    if (driver.window == nullptr || driver.receiveMode == RX_OFF || receiveSide.framesLost == nullptr) return;
    uint32_t untaken = 0;
    uint16_t rfd = driver.config.headRfd;
    for (uint16_t k = 0; k < kRfdCount && IsRfd(rfd) && (Peek(rfd) & BLOCK_COMPLETE) != 0; ++k) {
        ++untaken;
        rfd = Peek(static_cast<uint16_t>(rfd + 4));
    }
    if (untaken != 0) receiveSide.framesLost(untaken);
}

uint16_t ResetAdapter() {
    CountUntakenFrames();
    WriteControl(CONTROL_RESET);
    for (uint16_t i = 0; i < 6; ++i) driver.stationAddress[i] = PortIn(static_cast<uint16_t>(driver.config.ioBase + i));
    std::memcpy(driver.configuration, kConfigurationBytes, sizeof driver.configuration);
    driver.receiveMode = RX_OFF;
    if (!BuildReceiveArea()) return Failed(ADAPTER_INIT_FAILED, "the shared-memory test");
    if (!InitController()) return Failed(ADAPTER_INIT_FAILED, "the controller's initialisation");
    if (!ConfigureController()) return Failed(ADAPTER_INIT_FAILED, "Configure");
    if (!VerifyConfiguration()) return Failed(ADAPTER_CONFIG_MISMATCH, "Dump");
    if (!SetStationAddress()) return Failed(ADAPTER_ADDRESS_FAILED, "Individual Address Setup");
    const DriverConfig& config = driver.config;
    PortOut(config.picMaskPort, PortIn(config.picMaskPort) & config.picUnmask);
    if (config.picMaskPort == 0xA1) PortOut(0x21, PortIn(0x21) & 0xFB);
    WriteControl(CONTROL_NORMAL);
    driver.receiveMode = RX_OFF;
    return ADAPTER_OK;
}

void ResetAndReprogram() {
    uint16_t mode = driver.receiveMode;  // ResetAdapter turns it to off; it counts the frames it loses
    uint16_t status = ResetAdapter();
    if (status == ADAPTER_OK && mode != RX_OFF) status = SetReceiveMode(mode);
    if (status != ADAPTER_OK) GiveUp("the reset of a controller that stopped answering");
}
