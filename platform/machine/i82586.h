// A model of the 82586 LAN coprocessor's receive side and command unit, as
// a driver sees it: it knows its memory and its three pins (channel
// attention, reset, interrupt), nothing of the bus or the card around it.
//
// After a reset the first channel attention reads the system configuration
// pointer at chip address 0xFFFFF6, the intermediate pointer it names, and
// from that the system control block (SCB); it clears the ISCP busy byte
// and reports command done and command unit not active. Every later channel
// attention takes the SCB command word at once: acknowledges the status
// bits it names, runs the command unit (Configure, Dump, Individual Address
// Setup, no-op) and the receive unit commands (start, abort), and clears
// the command word to say it took it. Frames from the wire go into the
// receive frame area: frame descriptors (RFD) and buffer descriptors (RBD)
// with their buffers, status bits as the chip writes them, frames shorter
// than 60 bytes padded, no FCS stored; a frame that finds no descriptor or
// too few buffers is dropped and counted in the SCB's resource counter.
#pragma once

#include <cstdint>

// SCB status and command bits.
constexpr uint16_t SCB_CX = 0x8000;   // a command with its interrupt bit ended
constexpr uint16_t SCB_FR = 0x4000;   // a frame was received
constexpr uint16_t SCB_CNA = 0x2000;  // the command unit left the active state
constexpr uint16_t SCB_RNR = 0x1000;  // the receive unit left the ready state
constexpr uint16_t SCB_INTERRUPTS = 0xF000;
constexpr uint16_t SCB_CUS_ACTIVE = 0x0200;
constexpr uint16_t SCB_RUS_MASK = 0x0070;
constexpr uint16_t SCB_RUS_IDLE = 0x0000;
constexpr uint16_t SCB_RUS_NO_RESOURCES = 0x0020;
constexpr uint16_t SCB_RUS_READY = 0x0040;
constexpr uint16_t SCB_CUC_START = 0x0100;
constexpr uint16_t SCB_RUC_MASK = 0x0070;
constexpr uint16_t SCB_RUC_START = 0x0010;
constexpr uint16_t SCB_RUC_ABORT = 0x0040;

// Command and descriptor bits.
constexpr uint16_t DESC_COMPLETE = 0x8000;
constexpr uint16_t DESC_BUSY = 0x4000;
constexpr uint16_t DESC_OK = 0x2000;
constexpr uint16_t DESC_END_OF_LIST = 0x8000;  // in a command or RFD command word, an RBD size
constexpr uint16_t RBD_END_OF_FRAME = 0x8000;
constexpr uint16_t RBD_COUNT_MASK = 0x3FFF;
constexpr uint16_t RFD_CRC_ERROR = 0x0800;
constexpr uint16_t RFD_ALIGN_ERROR = 0x0400;
constexpr uint16_t RFD_NO_RESOURCES = 0x0200;
constexpr uint16_t RFD_OVERRUN = 0x0100;
constexpr uint16_t RFD_SHORT = 0x0080;
constexpr uint16_t CMD_NOP = 0, CMD_ADDRESS_SETUP = 1, CMD_CONFIGURE = 2, CMD_DUMP = 6;
constexpr uint16_t kNoLink = 0xFFFF;

// The chip's memory as the card wires it: chip addresses masked with
// `addressMask`, of which `first` .. `first` + `size` - 1 are RAM. Anything
// else reads 0xFF and takes no writes.
struct I82586Memory {
    uint8_t* bytes;
    uint32_t addressMask;
    uint32_t first;
    uint32_t size;
};

// Ways tests make the chip misbehave; all false is a sound chip.
struct I82586Faults {
    bool iscpBusyStays;        // initialisation never clears the ISCP busy byte
    bool commandsNeverEnd;     // command blocks never get their complete bit
    bool dumpDiffers;          // the Dump writes configuration byte 8 with a bit flipped
    bool addressSetupFails;    // Individual Address Setup ends without OK
    bool deafUntilReset;       // channel attentions are ignored until the next reset
    bool statusNeverClears;    // acknowledges clear no status bit
    bool keepBadFrames;        // frames with CRC errors are stored (with their error bits), not dropped
    bool interruptStuck;       // INT stays high with no status bit to show for it (reset drops it for a while)
};

struct I82586 {
    I82586Memory memory;
    I82586Faults faults;
    bool initialised;       // the first channel attention after reset has run
    uint32_t scb;           // chip address of the SCB
    uint16_t status;        // the status word, also kept in the SCB
    uint16_t rus;           // receive unit state, SCB_RUS_*
    uint16_t currentRfd;    // next RFD to fill
    uint16_t freeRbd;       // first free RBD
    uint8_t configuration[12];
    uint8_t individualAddress[6];
    bool interruptPin;      // the INT output: any status bit 12..15 set
};

// The RESET pin: the chip stops and forgets its configuration pointers.
void I82586Reset(I82586* chip);
// The CA pin.
void I82586ChannelAttention(I82586* chip);
// A frame from the wire (destination address to the end of the data, no
// FCS); `crcError` marks one that arrived damaged. Returns true when it
// was stored in the receive area.
bool I82586Receive(I82586* chip, const uint8_t* bytes, uint32_t length, bool crcError);
