// The driver's variables and the helpers its parts share: the window's
// words, the control register, channel attention, the bounded wait.
#pragma once

#include <cstdint>
#include <mutex>

#include "adapter/adapter.h"
#include "adapter/etherlink/etherlink.h"
#include "platform/interrupt_gate.h"
#include "platform/machine/vectors.h"

// Status bits of the SCB, command blocks and descriptors, as the driver
// reads them.
constexpr uint16_t STATUS_INTERRUPTS = 0xF000;   // CX, FR, CNA, RNR
constexpr uint16_t STATUS_RECEIVE = 0x5000;      // frame received, receiver not ready
constexpr uint16_t STATUS_COMMAND = 0xA000;      // command done, command unit inactive
constexpr uint16_t STATUS_RU_MASK = 0x0070;
constexpr uint16_t STATUS_RU_READY = 0x0040;
constexpr uint16_t COMMAND_START_CU = 0x0100;
constexpr uint16_t COMMAND_START_RU = 0x0010;
constexpr uint16_t COMMAND_ABORT_RU = 0x0040;
constexpr uint16_t BLOCK_COMPLETE = 0x8000;
constexpr uint16_t BLOCK_OK = 0x2000;
constexpr uint16_t END_OF_LIST = 0x8000;
constexpr uint16_t END_OF_FRAME = 0x8000;
constexpr uint16_t COUNT_MASK = 0x3FFF;
constexpr uint16_t RFD_ERROR_BITS = 0x0DC0;
constexpr uint16_t NO_LINK = 0xFFFF;

// Shared-memory layout (offsets in the window segment).
constexpr uint16_t kBufferFirst = 0xC000;
constexpr uint16_t kBufferEnd = 0xF300;  // one past the last buffer byte
constexpr uint16_t kBufferSize = 256;
constexpr uint16_t kBufferCount = 51;
constexpr uint16_t kDumpArea = 0xF900;
constexpr uint16_t kRbdFirst = 0xF9AA;
constexpr uint16_t kRbdSize = 10;
constexpr uint16_t kRbdLast = 0xFB9E;
constexpr uint16_t kRfdFirst = 0xFBA8;
constexpr uint16_t kRfdSize = 22;
constexpr uint16_t kRfdCount = 47;
constexpr uint16_t kRfdLast = 0xFF9C;
constexpr uint16_t kTerminatorRbd = 0xFFB2;
constexpr uint16_t kTemplateFirst = 0xFFBC;
constexpr uint16_t kTestWord = 0xFFC0;
constexpr uint16_t kTestPattern = 0xF300;
constexpr uint16_t kCommandBlock = 0xFFC4;
constexpr uint16_t kScb = 0xFFDE;
constexpr uint16_t kScbStatus = kScb, kScbCommand = kScb + 2, kScbCommandList = kScb + 4, kScbReceiveArea = kScb + 6;
constexpr uint16_t kScbCounters = kScb + 8;
constexpr uint16_t kIscp = 0xFFEE;
constexpr uint16_t kWindowOffset = 0xC000;
constexpr uint32_t kWindowSize = 0x4000;
constexpr uint16_t kMaxFrame = 1514;

// Control register values and bits.
constexpr uint8_t CONTROL_RESET = 0x23;
constexpr uint8_t CONTROL_RELEASE = 0xA3;
constexpr uint8_t CONTROL_NORMAL = 0x87;
constexpr uint8_t CONTROL_ATTENTION = 0x40;
constexpr uint8_t CONTROL_MODE_CHANGE = 0x20;
constexpr uint8_t CONTROL_INTERRUPT = 0x04;

constexpr uint8_t kConfigurationBytes[12] = {0x0C, 0x0F, 0x40, 0x2E, 0x00, 0x60, 0x00, 0xF2, 0x02, 0x00, 0x40, 0x00};

struct Driver {
    DriverConfig config;
    uint8_t* window;           // the 16 KiB at windowSegment:0xC000, nullptr when nothing answers there
    uint16_t timeoutCount;
    uint16_t copyPosition;
    uint16_t copyLeft;         // bytes of the frame being delivered that CopyReceived may still give
    bool delivering;
    uint16_t lastScbStatus;
    bool commandDone;
    uint16_t receiveMode;
    ReceiveGlue upcall;
    InterruptHandler previousVector;
    bool hooked;
    uint8_t hookedVector;
    uint8_t stationAddress[6];
    uint32_t framesDelivered;
    bool inHandler;
    uint16_t deliveredThisInterrupt;
    uint32_t interruptsServed;
    uint16_t unclaimedInARow;  // entries in a row with no status bit of the card's
    bool resetForUnclaimed;    // and the reset they led to has been tried
    uint8_t control;           // what the driver last wrote to the control register
    uint8_t configuration[12];
    uint32_t framesSkipped;    // bad, over-long or thrown away by a restart: not yet told
    uint16_t lastStatus;       // of the last failing entry point
    bool notEnabledSeen;
    char step[160];            // the step that failed
    char failure[400];
    char diagnostic[80];
    bool exitHookAdded;
    bool gaveUp;               // the controller is past saving until the next InitParameters
};

// True on the thread while it runs the driver's interrupt handler: an entry
// point called from inside the upcall already holds the gate.
extern thread_local bool onAdapterInterrupt;

// The gate for an entry point: taken, unless the entry point was called
// from inside the upcall, where the handler already holds it.
class InterruptsOffUnlessHandler {
public:
    InterruptsOffUnlessHandler() : lock_(InterruptGate(), std::defer_lock) {
        if (!onAdapterInterrupt) lock_.lock();
    }

private:
    std::unique_lock<std::mutex> lock_;
};

// The entry points (etherlink.cpp puts them in the driver's table).
uint16_t EtherlinkDetectAdapter(const InitRequest* request);
uint16_t EtherlinkInitParameters(ReceiveGlue glue, uint16_t* count);
uint16_t EtherlinkDriverOption(uint16_t value);
uint16_t EtherlinkWhoAmI(const uint8_t** address);
uint16_t EtherlinkWrRxFilter(uint16_t mode);
uint16_t EtherlinkCopyReceived(uint16_t count, uint8_t* destination, uint8_t flags);
const char* EtherlinkLastFailure();



extern Driver driver;

uint16_t Peek(uint16_t offset);
void Poke(uint16_t offset, uint16_t value);
uint32_t Peek32(uint16_t offset);
void Poke32(uint16_t offset, uint32_t value);
void WriteControl(uint8_t value);
void ChannelAttention();
// Polls `ready` up to timeoutCount times with a short delay between.
bool WaitFor(bool (*ready)());
bool CommandWordClear();
// Descriptor and buffer positions the driver laid out; nothing else is
// followed.
bool IsRfd(uint16_t offset);
bool IsRbd(uint16_t offset);  // not the terminator
bool IsBuffer(uint32_t address);
uint16_t BufferOf(uint16_t rbd);
// Lays out the 47 RFDs and 51 RBDs afresh and sets the positions kept.
void LayOutDescriptors();
// Notes the step that failed and returns `status`.
uint16_t Failed(uint16_t status, const char* step);
void DiagnosticHook(const char* message);

// The reset and the controller's commands (gate held).
uint16_t ResetAdapter();
bool ConfigureController();
bool VerifyConfiguration();
bool StartReceiver();
bool AbortReceiver();
uint16_t SetReceiveMode(uint16_t mode);  // WrRxFilter's work, gate held
// The recovery of a controller that stopped answering: reset, then the
// receive mode it had before.
void ResetAndReprogram();

// The interrupt side.
void AdapterInterrupt(uint8_t vector);
// False when the controller had to be reset and could not be made to
// answer again.
void ReceiveFrames();
// Frames the chip completed that were not handed up: a reset or a new
// layout of the descriptors loses them, and they are counted.
uint16_t FramesNotDelivered();
// Tells the receive side of the frames the chip counted as dropped and
// those the driver skipped, since it last told.
void ReportLostFrames();
// The controller stopped answering for good: held in reset, interrupt off,
// the delivery failure reported.
void GiveUp(const char* step);
