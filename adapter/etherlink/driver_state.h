// The driver's variables and the helpers its parts share: the window's
// words, the control register, channel attention, the bounded wait.
#pragma once

#include <cstdint>

#include "adapter/adapter.h"
#include "adapter/etherlink/etherlink.h"
#include "platform/machine/vectors.h"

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
    uint8_t control;           // what the driver last wrote to the control register
    uint8_t configuration[12];
    uint32_t framesSkipped;    // bad, over-long or thrown away by a restart: not yet told
    uint16_t lastStatus;       // of the last failing entry point
    bool notEnabledSeen;
    char step[160];            // the step that failed
    char failure[400];
    char diagnostic[80];
};

extern Driver driver;

uint16_t Peek(uint16_t offset);
void Poke(uint16_t offset, uint16_t value);
uint32_t Peek32(uint16_t offset);
void Poke32(uint16_t offset, uint32_t value);
void WriteControl(uint8_t value);
void ChannelAttention();
// Polls `ready` up to timeoutCount times with a short delay between.
bool WaitFor(bool (*ready)());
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
void ReceiveFrames();
