// The card's interrupt: acknowledging the 82586, handing every good frame
// to the upcall, recycling descriptors, and the recovery of a receive unit
// that stopped or a controller that stopped answering. It runs with the
// interrupt gate held, on whichever thread plays the processor's interrupt
// input, and never nested; it needs no stack of its own there.
//
// The driver trusts nothing the chip wrote: it follows only the RFDs, RBDs
// and buffers it laid out, and every walk has a bound, so nonsense in the
// window costs a restart of the receive unit, never a read outside it.
#include <cstring>

#include "adapter/etherlink/driver_state.h"
#include "platform/machine/io_ports.h"

namespace {
// A status that will not clear after this many acknowledgements is a
// controller that stopped answering.
constexpr int kMaxAcknowledges = 16;

struct FrameChain {
    uint16_t firstRbd;
    uint16_t lastRbd;
    uint32_t length;
};

uint16_t NextRbd(uint16_t rbd) {
    uint16_t next = static_cast<uint16_t>(rbd + kRbdSize);
    return next == kRfdFirst ? kRbdFirst : next;
}

// The frame's RBD chain, if it is one the driver could have laid out: each
// RBD its own buffer, the buffers consecutive (the copy runs through them
// in order), every one but the last full, an end of frame within the 51.
bool ReadChain(uint16_t rbd, FrameChain* chain) {
    chain->firstRbd = rbd;
    chain->length = 0;
    for (uint16_t k = 0; k < kBufferCount; ++k) {
        if (!IsRbd(rbd) || Peek32(rbd + 4) != BufferOf(rbd)) return false;
        uint16_t actual = Peek(rbd);
        chain->length += actual & COUNT_MASK;
        if (actual & END_OF_FRAME) {
            chain->lastRbd = rbd;
            return chain->length > 0;
        }
        if ((actual & COUNT_MASK) != kBufferSize) return false;
        uint16_t next = Peek(rbd + 2);
        if (next != NextRbd(rbd)) return false;
        rbd = next;
    }
    return false;
}

// The frame's buffers go back to the end of the free list, its RFD to the
// end of the frame list. A frame that took every free buffer ends at the
// old end of the list itself: that end stays where it is, or the buffers
// would become a ring with no end for the chip to run round.
void Recycle(uint16_t rfd, const FrameChain& chain, uint16_t nextRfd) {
    DriverConfig& config = driver.config;
    for (uint16_t rbd = chain.firstRbd;; rbd = NextRbd(rbd)) {
        Poke(rbd, 0);
        if (rbd == chain.lastRbd) break;
    }
    if (chain.lastRbd != config.lastRbd) {
        Poke(chain.lastRbd + 2, kTerminatorRbd);
        Poke(chain.lastRbd + 8, kBufferSize | END_OF_LIST);
        Poke(config.lastRbd + 8, kBufferSize);
        Poke(config.lastRbd + 2, chain.firstRbd);
        config.lastRbd = chain.lastRbd;
    }
    Poke(rfd, 0);
    Poke(rfd + 2, END_OF_LIST);
    Poke(rfd + 6, NO_LINK);
    Poke(config.lastRfd + 2, 0);
    config.lastRfd = rfd;
    config.headRfd = nextRfd;
}

void Deliver(const FrameChain& chain) {
    driver.copyPosition = BufferOf(chain.firstRbd);
    driver.copyLeft = static_cast<uint16_t>(chain.length);
    driver.delivering = true;
    driver.config.frameLastRbd = chain.lastRbd;
    ++driver.framesDelivered;
    ++driver.deliveredThisInterrupt;
    driver.upcall(0, static_cast<uint16_t>(chain.length), 0);
    driver.delivering = false;
    driver.copyLeft = 0;
}

bool ReceiverReady() { return (Peek(kScbStatus) & STATUS_RU_MASK) == STATUS_RU_READY; }

// Descriptors the chip or someone else scribbled on: every completed
// frame not yet delivered is counted lost, the lists are laid out afresh
// and the receive unit starts on them.
void RebuildReceiveArea() {
    AbortReceiver();
    driver.framesSkipped += FramesNotDelivered();
    LayOutDescriptors();
    if (!StartReceiver()) ResetAndReprogram();
}

// A receive unit that left the ready state (no resources, or a restart
// after a bad frame) starts again at the head RFD with the first free RBD.
void RestartReceiver() {
    if (Peek(driver.config.headRfd) & RFD_ERROR_BITS)
        DiagnosticHook("ETH:rcvint got error packet, not NORESOURCES");
    if (!WaitFor(CommandWordClear)) {
        ResetAndReprogram();
        return;
    }
    Poke(driver.config.headRfd + 6, NextRbd(driver.config.lastRbd));
    if (!StartReceiver()) ResetAndReprogram();
}
}  // namespace

uint16_t FramesNotDelivered() {
    uint16_t count = 0;
    for (uint16_t k = 0; k < kRfdCount; ++k)
        if (Peek(static_cast<uint16_t>(kRfdFirst + k * kRfdSize)) & BLOCK_COMPLETE) ++count;
    return count;
}

void ReceiveFrames() {
    DriverConfig& config = driver.config;
    for (uint16_t k = 0; k < kRfdCount; ++k) {
        uint16_t rfd = config.headRfd;
        uint16_t status = Peek(rfd);
        if (!(status & BLOCK_COMPLETE)) break;
        FrameChain chain{};
        uint16_t next = Peek(rfd + 4);
        if (!IsRfd(next) || !ReadChain(Peek(rfd + 6), &chain)) {
            RebuildReceiveArea();
            return;
        }
        bool good = (status & BLOCK_OK) && chain.length <= kMaxFrame;
        if (good) {
            Deliver(chain);
        } else {
            // Damaged, longer than a frame can be, or cut short where the
            // buffers ran out (which the chip says with a bit of its own).
            ++driver.framesSkipped;
            if (status & RFD_ERROR_BITS) DiagnosticHook("ETH:rcvint got error packet, not NORESOURCES");
        }
        Recycle(rfd, chain, next);
    }
    if (driver.receiveMode != RX_OFF && !ReceiverReady()) RestartReceiver();
}

void ReportLostFrames() {
    uint32_t lost = driver.framesSkipped;
    for (uint16_t i = 0; i < 4; ++i) {
        uint16_t counter = static_cast<uint16_t>(kScbCounters + 2 * i);
        uint16_t value = Peek(counter);
        lost += value;  // 0xFFFF is where the chip's counters stop: at least that many
        if (value != 0) Poke(counter, 0);
    }
    driver.framesSkipped = 0;
    if (lost != 0 && receiveSide.framesLost != nullptr) receiveSide.framesLost(lost);
}

void GiveUp(const char* step) {
    WriteControl(CONTROL_RESET);
    driver.receiveMode = RX_OFF;
    driver.gaveUp = true;
    Failed(ADAPTER_INIT_FAILED, step);
    ReportDeliveryFailure();
}

namespace {
// The acknowledge loop: true when the status cleared.
bool Acknowledge() {
    for (int round = 0; round < kMaxAcknowledges; ++round) {
        uint16_t status = Peek(kScbStatus);
        if (!(status & STATUS_INTERRUPTS)) return true;
        driver.lastScbStatus = status;
        Poke(kScbCommand, status & STATUS_INTERRUPTS);
        ChannelAttention();
        if (!WaitFor(CommandWordClear)) {
            ResetAndReprogram();
            if (driver.gaveUp) return true;
            continue;
        }
        if (status & STATUS_RECEIVE) ReceiveFrames();
        if (status & STATUS_COMMAND) driver.commandDone = true;
    }
    return false;
}

// The line came with no status bit of the card's: someone else's, which
// the previous vector serves. A card that keeps its line up with nothing
// to show would bring the handler back for ever (the line is
// level-sensitive and asks again after every end of interrupt): after a
// run of such entries the card is reset, and if that does not end them,
// held in reset as a controller past saving.
void Unclaimed() {
    if (++driver.unclaimedInARow < kMaxAcknowledges) return;
    driver.unclaimedInARow = 0;
    onAdapterInterrupt = true;
    if (!driver.resetForUnclaimed) {
        driver.resetForUnclaimed = true;
        ResetAndReprogram();
    } else {
        GiveUp("the card's interrupt, which it kept asking for with no status to show");
    }
    ReportLostFrames();
    onAdapterInterrupt = false;
}
}  // namespace

void AdapterInterrupt(uint8_t vector) {
    // A card given up on is left alone (its stale status would otherwise
    // be taken for a new interrupt).
    if (driver.gaveUp || driver.window == nullptr) {
        driver.previousVector(vector);
        return;
    }
    if (!(Peek(kScbStatus) & STATUS_INTERRUPTS)) {
        driver.previousVector(vector);
        Unclaimed();
        return;
    }
    driver.unclaimedInARow = 0;
    driver.resetForUnclaimed = false;
    if (driver.inHandler) DiagnosticHook("ETH:rcvint recursive interrupt");
    driver.inHandler = true;
    onAdapterInterrupt = true;
    ++driver.interruptsServed;
    WriteControl(static_cast<uint8_t>(driver.control & ~CONTROL_INTERRUPT));
    PortOut(driver.config.picCommandPort, 0x20);
    if (driver.config.picCommandPort == 0xA0) PortOut(0x20, 0x20);
    driver.deliveredThisInterrupt = 0;
    if (!Acknowledge()) {
        // Reset once; a status that still will not clear is a controller
        // past saving, and an interrupt it would raise for ever.
        ResetAndReprogram();
        if (!driver.gaveUp && !Acknowledge()) GiveUp("the acknowledgement of the controller's status");
    }
    ReportLostFrames();
    if (!driver.gaveUp) WriteControl(static_cast<uint8_t>(driver.control | CONTROL_INTERRUPT));
    onAdapterInterrupt = false;
    driver.inHandler = false;
}

uint16_t EtherlinkCopyReceived(uint16_t count, uint8_t* destination, uint8_t flags) {
    if (count == 0) return (flags & COPY_DISCARD_FLAG) ? ADAPTER_OK : ADAPTER_BAD_COPY;
    uint16_t left = count < driver.copyLeft ? count : driver.copyLeft;
    driver.copyLeft = static_cast<uint16_t>(driver.copyLeft - left);
    while (left > 0) {
        // Wrapping whenever the position reaches the end of the buffers,
        // not only when it lands on it, keeps every read inside them.
        if (driver.copyPosition >= kBufferEnd || driver.copyPosition < kBufferFirst) driver.copyPosition = kBufferFirst;
        uint16_t run = static_cast<uint16_t>(kBufferEnd - driver.copyPosition);
        if (run > left) run = left;
        if (driver.window != nullptr) std::memcpy(destination, driver.window + (driver.copyPosition - kWindowOffset), run);
        else std::memset(destination, 0xFF, run);
        destination += run;
        driver.copyPosition = static_cast<uint16_t>(driver.copyPosition + run);
        left = static_cast<uint16_t>(left - run);
    }
    return ADAPTER_OK;
}
