// The adapter boundary: the driver entry points that every frame source
// implements, the receive upcall it calls once per frame, and the copy call
// the upcall makes. The capture code above it never knows which source it
// has: the emulated card's driver, a live interface, a file replay or the
// simulated segment.
#pragma once

#include <cstddef>
#include <cstdint>

// Driver status values; 0 is success.
constexpr uint16_t ADAPTER_OK = 0;
constexpr uint16_t ADAPTER_NOT_FOUND = 0x301;
constexpr uint16_t ADAPTER_INIT_FAILED = 0x302;
constexpr uint16_t ADAPTER_CONFIG_MISMATCH = 0x303;
constexpr uint16_t ADAPTER_ADDRESS_FAILED = 0x305;
constexpr uint16_t ADAPTER_BAD_COPY = 0x506;

// Receive modes of WrRxFilter.
constexpr uint16_t RX_OFF = 0;
constexpr uint16_t RX_BROADCAST = 0x04;
constexpr uint16_t RX_PROMISCUOUS = 0x08;

// The flag byte of CopyReceived: with it, a count of 0 discards the frame.
constexpr uint8_t COPY_DISCARD_FLAG = 0x40;

// A 32-byte device-driver initialisation request, laid out as a driver
// loaded from a configuration line receives it. The only field the program
// sets is the pointer to the parameter text ("filename 3 300 1 \n") at byte
// 18, where a driver looks for it. The block is bytes rather than a
// structure because a structure would align the pointer to byte 24; the
// host's pointer is 8 bytes, so it fills bytes 18 to 25.
struct InitRequest {
    uint8_t bytes[32];
};
constexpr size_t kRequestParametersAt = 18;
static_assert(sizeof(InitRequest) == 32);
static_assert(kRequestParametersAt + sizeof(const char*) <= sizeof(InitRequest));

void SetRequestParameters(InitRequest* request, const char* text);
const char* RequestParameters(const InitRequest* request);

// What a source calls once per received frame, with the interrupt gate
// held: the accumulator (0), the frame's length, and a flag byte (0).
using ReceiveGlue = void (*)(uint16_t accumulator, uint16_t length, uint8_t flag);

// The entry points of one frame source. A source delivers each frame whole
// and in arrival order by calling the glue with its length (destination
// address to the end of the data: up to 1514 bytes from the card, more from
// a host interface with offloading or tags); during that call the
// upcall copies a prefix of it with CopyReceived, exactly once. It never
// calls the glue again before the previous call returned, and delivers
// nothing once its receiver is off (InitParameters resets it to off).
struct AdapterDriver {
    const char* name;
    uint16_t (*DetectAdapter)(const InitRequest* request);
    uint16_t (*InitParameters)(ReceiveGlue glue, uint16_t* count);
    uint16_t (*DriverOption)(uint16_t value);
    uint16_t (*WhoAmI)(const uint8_t** stationAddress);
    uint16_t (*WrRxFilter)(uint16_t mode);
    uint16_t (*CopyReceived)(uint16_t count, uint8_t* destination, uint8_t flags);
    // The source's own words for its last failure ("" when it has none),
    // e.g. libpcap's text for a missing permission.
    const char* (*LastFailure)();
    // How many bytes of the frame being delivered the source holds, from
    // its first byte: a capture file or an interface with a short snapshot
    // holds fewer than the frame's length. CopyReceived gives zeros past
    // them, which are not the frame's. Null for a source that holds every
    // byte of its frames.
    uint16_t (*CapturedBytes)();
    // A source whose frames are all at hand (a file read as fast as it can
    // be) delivers them on the tracing loop's own thread rather than from a
    // thread of its own: handing each ringful over between two threads
    // would cost more than the frames. The loop calls this when it finds
    // the ring empty; it delivers through the glue, with the gate held,
    // until the ring is full or it has nothing more at hand. Null for a
    // source with a delivery thread; a no-op while its thread delivers.
    void (*PollReceived)();
};

// The source chosen on the command line (start-up falls back to the
// simulated segment when none was chosen).
extern const AdapterDriver* adapterDriver;
void SelectAdapterDriver(const AdapterDriver* driver);

// Why AdapterSetUp failed: the program's message for the entry point that
// failed, and the source's own reason.
struct AdapterFailure {
    const char* message;  // e.g. "ERROR : Bad return from InitParameters call "
    const char* reason;   // the source's LastFailure text
    uint16_t status;
};

// Copies interrupt vectors 0 to 63 of the machine's table into
// savedVectors; called by AdapterSetUp before DetectAdapter.
constexpr int kSavedVectorCount = 64;
using SavedVector = void (*)(uint8_t vector);
extern SavedVector savedVectors[kSavedVectorCount];
void SaveVectors();

// Opens the source for a trace (stopping false: the receiver is started in
// promiscuous mode) or puts it back to idle after one (stopping true: the
// receiver stays off). Returns false with the failure filled in. A source
// once set up is put back to idle on the program's way out as well (its
// InitParameters, through an exit hook of the platform), so that no
// delivery thread outlives the program.
bool AdapterSetUp(bool stopping, ReceiveGlue glue, AdapterFailure* failure);

// A source whose delivery ends on an error of its own during a trace (the
// interface went down or away) reports it here, from its delivery thread,
// after the last frame it delivered; its LastFailure gives the reason once
// the trace has closed it. The tracing loop looks at DeliveryFailed and
// stops the trace. Each opening set-up clears it.
void ReportDeliveryFailure();
bool DeliveryFailed();
// What the operator is shown for it: the program's message and the
// source's reason.
AdapterFailure DeliveryFailure();

// The station address WhoAmI gave at the last set-up.
extern const uint8_t* stationAddress;

// What a host source may tell the receive side besides frames, filled in by
// the capture code at start-up. Both are called with the interrupt gate
// held, from the source's delivery thread.
struct ReceiveSideCalls {
    // Frames the source lost before they reached the receive ring (kernel
    // drops): counted as frames missed.
    void (*framesLost)(uint32_t count);
    // True when the ring has a free slot: a replay holds its next frame
    // back while this is false instead of losing it.
    bool (*ringHasRoom)();
    // Waits, without the gate, until the tracing loop has taken frames out
    // of a full ring or the time is up (null: the source waits the time).
    void (*waitForRoom)(long nanoseconds);
    // A source that delivers several frames in one holding of the gate
    // brackets them with these: they share one reading of the clock taken
    // at the start. Frames delivered outside a batch read the clock each.
    void (*batchBegins)();
    void (*batchEnds)();
    // The bytes of each frame the receive side keeps (the frame size), so
    // that a source need hold no more; 0 while the pool is not yet set up.
    uint16_t (*bytesKept)();
    // A source that hands frames over in bursts (a block of the kernel's
    // at a time) says when it waits for the next one and when that wait is
    // over: meanwhile the tracing loop sleeps as soon as the ring is empty
    // instead of looking again for the rest of a burst.
    void (*sourceWaits)(bool waiting);
    // A source that knows when each frame was seen (a live interface's
    // kernel stamp, the time a capture file or stream gives) says so just
    // before it delivers the frame: seconds and microseconds since the
    // epoch. The receive side stamps the frame with it instead of reading
    // its clock. A source without stamps never calls it (the card has no
    // clock); its frames carry the time the receive side takes them.
    void (*frameTime)(int64_t seconds, int64_t microseconds);
};
extern ReceiveSideCalls receiveSide;
