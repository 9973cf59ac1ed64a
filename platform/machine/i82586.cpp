#include "platform/machine/i82586.h"

#include <cstring>

namespace {
constexpr uint32_t kScpAddress = 0xFFFFF6;
constexpr uint32_t kMinimumFrame = 60;  // without the FCS
constexpr uint32_t kDumpSize = 170;
// A command list or a buffer chain longer than this is one the driver
// linked into a loop: the chip gives up on it as it would time out.
constexpr int kMaxChain = 256;

// SCB word offsets.
constexpr uint32_t SCB_STATUS = 0, SCB_COMMAND = 2, SCB_CBL = 4, SCB_RFA = 6;
constexpr uint32_t SCB_CRC_ERRORS = 8, SCB_RESOURCE_ERRORS = 12;

// Where a chip address lands in the card's RAM, or nullptr.
uint8_t* At(I82586* chip, uint32_t address, uint32_t length) {
    const I82586Memory& memory = chip->memory;
    uint32_t masked = address & memory.addressMask;
    if (masked < memory.first || masked - memory.first >= memory.size) return nullptr;
    if (length > memory.size - (masked - memory.first)) return nullptr;
    return memory.bytes + (masked - memory.first);
}

uint16_t Read16(I82586* chip, uint32_t address) {
    uint8_t* p = At(chip, address, 2);
    return p != nullptr ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0xFFFF;
}

uint32_t Read24(I82586* chip, uint32_t address) {
    uint8_t* p = At(chip, address, 3);
    return p != nullptr ? static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) : 0xFFFFFF;
}

void Write16(I82586* chip, uint32_t address, uint16_t value) {
    uint8_t* p = At(chip, address, 2);
    if (p == nullptr) return;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// The status word the SCB shows: the interrupt bits and both units' states.
void PublishStatus(I82586* chip) {
    Write16(chip, chip->scb + SCB_STATUS, static_cast<uint16_t>(chip->status | chip->rus));
    chip->interruptPin = (chip->status & SCB_INTERRUPTS) != 0 || chip->faults.interruptStuck;
}

void Count(I82586* chip, uint32_t counter) {
    uint16_t value = Read16(chip, chip->scb + counter);
    if (value != 0xFFFF) Write16(chip, chip->scb + counter, static_cast<uint16_t>(value + 1));
}

// The first channel attention after a reset: SCP, then ISCP, then SCB.
void Initialise(I82586* chip) {
    uint32_t iscp = Read24(chip, kScpAddress + 6);
    chip->scb = Read24(chip, iscp + 4) + Read16(chip, iscp + 2);
    if (!chip->faults.iscpBusyStays) Write16(chip, iscp, 0);
    chip->initialised = true;
    chip->status = SCB_CX | SCB_CNA;
    chip->rus = SCB_RUS_IDLE;
    PublishStatus(chip);
}

// The Dump reports the configuration registers as the chip holds them;
// a few of their bits are the chip's own state, not what was configured.
void Dump(I82586* chip, uint32_t buffer) {
    uint8_t image[kDumpSize] = {};
    std::memcpy(image, chip->configuration, sizeof chip->configuration);
    image[2] |= 0x3F;
    image[4] |= 0x08;
    image[7] |= 0x08;
    if (chip->faults.dumpDiffers) image[8] ^= 0x04;
    std::memcpy(image + 12, chip->individualAddress, 6);
    uint8_t* p = At(chip, buffer, kDumpSize);
    if (p != nullptr) std::memcpy(p, image, kDumpSize);
}

// One action command; true when it ended with OK.
bool RunCommand(I82586* chip, uint32_t block, uint16_t command) {
    uint32_t parameters = block + 6;
    switch (command & 0x7) {
    case CMD_ADDRESS_SETUP: {
        uint8_t* p = At(chip, parameters, 6);
        if (p != nullptr) std::memcpy(chip->individualAddress, p, 6);
        return p != nullptr && !chip->faults.addressSetupFails;
    }
    case CMD_CONFIGURE: {
        uint8_t* p = At(chip, parameters, 12);
        if (p == nullptr) return false;
        uint32_t count = p[0] & 0x0F;
        if (count < 4) count = 4;
        if (count > 12) count = 12;
        std::memcpy(chip->configuration, p, count);
        return true;
    }
    case CMD_DUMP:
        Dump(chip, Read16(chip, parameters));
        return true;
    default:
        return true;  // no-op, and commands that have no effect on a receive-only card
    }
}

// The command unit's run over the command list.
void StartCommandUnit(I82586* chip, uint16_t list) {
    uint32_t block = list;
    for (int i = 0; i < kMaxChain; ++i) {
        uint16_t command = Read16(chip, block + 2);
        Write16(chip, block, DESC_BUSY);
        if (chip->faults.commandsNeverEnd) return;  // stays active, never done
        bool ok = RunCommand(chip, block, command);
        Write16(chip, block, static_cast<uint16_t>(DESC_COMPLETE | (ok ? DESC_OK : 0)));
        if (command & 0x2000) chip->status |= SCB_CX;
        if (command & DESC_END_OF_LIST) break;
        block = Read16(chip, block + 4);
    }
    chip->status |= SCB_CNA;
}

void StartReceiveUnit(I82586* chip) {
    chip->currentRfd = Read16(chip, chip->scb + SCB_RFA);
    chip->freeRbd = Read16(chip, chip->currentRfd + 6u);
    chip->rus = SCB_RUS_READY;
}

void LeaveReady(I82586* chip) {
    chip->rus = SCB_RUS_NO_RESOURCES;
    chip->status |= SCB_RNR;
}

// Fills the buffers from `rbd` with the frame, padded, up to the RBD that
// ends the free list (or a link to nowhere, or a chain the driver linked
// into a loop); the last buffer filled carries end of frame. Returns that
// RBD and sets `held` to the bytes the buffers took.
uint16_t FillBuffers(I82586* chip, uint16_t rbd, const uint8_t* bytes, uint32_t length, uint32_t stored,
                     uint32_t* held) {
    uint32_t done = 0;
    for (int i = 0;; ++i) {
        uint16_t sizeWord = Read16(chip, rbd + 8u);
        uint32_t size = sizeWord & RBD_COUNT_MASK;
        uint32_t take = stored - done < size ? stored - done : size;
        uint8_t* buffer = At(chip, Read24(chip, rbd + 4u), take);
        if (buffer != nullptr) {
            uint32_t real = done < length ? (length - done < take ? length - done : take) : 0;
            std::memcpy(buffer, bytes + done, real);
            std::memset(buffer + real, 0, take - real);
        }
        done += take;
        uint16_t next = Read16(chip, rbd + 2u);
        bool last = done == stored || (sizeWord & DESC_END_OF_LIST) || next == kNoLink || i + 1 == kMaxChain;
        Write16(chip, rbd, static_cast<uint16_t>(take | DESC_BUSY | (last ? RBD_END_OF_FRAME : 0)));
        if (last) {
            *held = done;
            return rbd;
        }
        rbd = next;
    }
}
}  // namespace

void I82586Reset(I82586* chip) {
    chip->faults.deafUntilReset = false;
    chip->initialised = false;
    chip->scb = 0;
    chip->status = 0;
    chip->rus = SCB_RUS_IDLE;
    chip->currentRfd = kNoLink;
    chip->freeRbd = kNoLink;
    chip->interruptPin = false;
}

void I82586ChannelAttention(I82586* chip) {
    if (chip->faults.deafUntilReset) return;
    if (!chip->initialised) {
        Initialise(chip);
        return;
    }
    uint16_t command = Read16(chip, chip->scb + SCB_COMMAND);
    if (!chip->faults.statusNeverClears) chip->status &= static_cast<uint16_t>(~(command & SCB_INTERRUPTS));
    Write16(chip, chip->scb + SCB_COMMAND, 0);  // taken
    uint16_t receive = command & SCB_RUC_MASK;
    if (receive == SCB_RUC_START) StartReceiveUnit(chip);
    if (receive == SCB_RUC_ABORT) chip->rus = SCB_RUS_IDLE;
    if ((command & 0x0700) == SCB_CUC_START) StartCommandUnit(chip, Read16(chip, chip->scb + SCB_CBL));
    PublishStatus(chip);
}

bool I82586Receive(I82586* chip, const uint8_t* bytes, uint32_t length, bool crcError) {
    if (!chip->initialised || chip->rus == SCB_RUS_IDLE) return false;
    if (crcError && !chip->faults.keepBadFrames) {
        Count(chip, SCB_CRC_ERRORS);
        return false;
    }
    uint32_t stored = length < kMinimumFrame ? kMinimumFrame : length;
    uint16_t rfd = chip->currentRfd;
    uint16_t rbd = rfd != kNoLink ? Read16(chip, rfd + 6u) : kNoLink;
    if (rbd == kNoLink) rbd = chip->freeRbd;
    if (chip->rus != SCB_RUS_READY || rfd == kNoLink || rbd == kNoLink) {
        Count(chip, SCB_RESOURCE_ERRORS);
        if (chip->rus == SCB_RUS_READY) LeaveReady(chip);
        PublishStatus(chip);
        return false;
    }
    // A frame the free buffers cannot hold fills them all the same; its
    // descriptor then tells of the missing resources, and the receive
    // unit stops until the driver gives it buffers again.
    Write16(chip, rfd + 6u, rbd);
    uint32_t held = 0;
    uint16_t last = FillBuffers(chip, rbd, bytes, length, stored, &held);
    bool whole = held == stored;
    chip->freeRbd = whole ? Read16(chip, last + 2u) : kNoLink;
    uint16_t frameStatus = !whole ? RFD_NO_RESOURCES : crcError ? RFD_CRC_ERROR : DESC_OK;
    Write16(chip, rfd, static_cast<uint16_t>(DESC_COMPLETE | frameStatus));
    chip->status |= SCB_FR;
    bool endOfList = (Read16(chip, rfd + 2u) & DESC_END_OF_LIST) != 0;
    chip->currentRfd = endOfList ? kNoLink : Read16(chip, rfd + 4u);
    if (endOfList || !whole) LeaveReady(chip);
    PublishStatus(chip);
    return whole;
}
