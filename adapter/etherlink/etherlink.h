// The receive-only driver of the EtherLink/MC, the Micro Channel Ethernet
// adapter with an 82586 and 16 KiB of shared memory, as one more frame
// source behind the adapter boundary. It finds the card through the slot
// configuration registers, programs the 82586 in the window for
// promiscuous reception, and hands every good frame to the receive glue
// from its interrupt handler. It runs against the machine's ports, vector
// table, interrupt controllers and window as it would on the card.
#pragma once

#include <cstdint>

#include "adapter/adapter.h"

extern const AdapterDriver etherlinkDriver;

// What DetectAdapter read from the card's POS byte 2, and the descriptor
// positions the receive side keeps.
struct DriverConfig {
    uint16_t ioBase;         // 0x0300, 0x1300, 0x2300 or 0x3300
    uint16_t controlPort;    // ioBase + 6
    uint16_t windowSegment;  // 0xB400, 0xBC00, 0xC400 or 0xCC00
    uint8_t picUnmask;       // AND-mask that opens the line in its mask register
    uint8_t irqBit;
    uint16_t vectorAddress;  // the vector's address in the table (vector * 4)
    uint16_t picMaskPort;    // 0x21 or 0xA1
    uint16_t picCommandPort; // 0x20 or 0xA0
    uint16_t lastRbd;        // end of the free RBD list
    uint16_t frameLastRbd;   // last RBD of the frame being delivered
    uint16_t lastRfd;        // the RFD with the end-of-list bit
    uint16_t headRfd;        // the next RFD to complete
};

// The driver's state, for the tests that look at it from the outside.
const DriverConfig& EtherlinkConfig();
uint16_t EtherlinkTimeoutCount();
uint16_t EtherlinkReceiveMode();
uint32_t EtherlinkFramesDelivered();
// How many of the card's interrupts the handler served (not those it
// chained away): frames delivered over this is frames per interrupt.
uint32_t EtherlinkInterruptsServed();
// The last text the driver gave DiagnosticHook ("" for none).
const char* EtherlinkLastDiagnostic();

// What program end does: the vector the driver took gets back the handler
// it displaced, and the card's line is masked.
void EtherlinkShutdown();

// Back to the driver as loaded, before any entry point ran: for tests that
// power the machine on afresh (the vector it took goes with the table).
void EtherlinkForgetState();

// Whether the driver's notice about a card that is not enabled may go to
// standard error as well as into its failure text: not while the screen is
// the program's (start-up clears it before it takes the screen).
extern bool etherlinkNoticesToStandardError;
