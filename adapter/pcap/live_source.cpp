#include "adapter/pcap/live_source.h"

#include <poll.h>
#include <pcap/pcap.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/captured_frame.h"
#include "adapter/pcap/delivery_batch.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/pcap/source_thread.h"
#include "adapter/pcap/block_handle.h"
#include "platform/interrupt_gate.h"

namespace {
// The snapshot length is what the pool keeps of each frame: the kernel
// packs the frames into its ring's blocks at their captured length, so the
// kernel buffer holds as many more frames as the snapshot is shorter.
// Before the pool is known it is a full-size frame.
constexpr int kFullFrameSnapshot = 1514;
// The kernel buffer is the source's adapter memory: it absorbs the frames
// that arrive while the receive side waits for the interrupt gate.
constexpr int kKernelBufferBytes = 32 << 20;
// The handle runs in block mode: the kernel fills a block of its ring and
// hands the whole block over when it is full or when this time has passed
// since the block was opened, and only then wakes the capture thread. One
// wake-up carries a block of frames where, frame by frame, every frame or
// two cost one, and the poll()s that took the socket from the senders are
// gone. A frame on a quiet segment waits at most this long in the kernel,
// so the trace holds it well within 10 ms of its arrival. A busy segment
// hands a block over each time this passes: every block wakes both of
// lens's threads and then takes about 24 frames per hand-over through the
// ring, so at 200,000 frames a second a 4 ms block costs a quarter of the
// wake-ups of a 1 ms one (measured: about 0.7x the processor time).
constexpr int kBlockTimeoutMilliseconds = 4;
// The wait for a block ends on the stop's wake-up as well; the time limit
// only bounds how late a dropped frame is reported.
constexpr int kPollMilliseconds = 100;
constexpr auto kDropReportInterval = std::chrono::milliseconds(100);

struct LiveCapture {
    char interfaceName[256];
    uint8_t address[6];
    pcap_t* handle;
    bool promiscuous;  // how the handle was activated
    int snapshot;      // and with what snapshot length
    ReceiveGlue glue;
    DropCounters drops;       // at the last report
    std::chrono::steady_clock::time_point nextDropReport;
    char failure[SOURCE_MESSAGE_SIZE];
    // Written by the delivery thread when it ends on an error, taken up by
    // the main program once the thread has been joined.
    char threadFailure[SOURCE_MESSAGE_SIZE];
    bool threadFailed;
};
LiveCapture live = {};
SourceThread liveThread;
DeliveryBatch liveBatch;  // the delivery thread's

int SnapshotLength() {
    uint16_t kept = receiveSide.bytesKept != nullptr ? receiveSide.bytesKept() : 0;
    return kept != 0 ? kept : kFullFrameSnapshot;
}

__attribute__((format(printf, 2, 3))) void Note(char* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, SOURCE_MESSAGE_SIZE, format, arguments);
    va_end(arguments);
}

void CloseHandle() {
    if (live.handle == nullptr) return;
    pcap_close(live.handle);
    live.handle = nullptr;
}

// A handle whose thread ended on an error (the interface went away) is
// opened afresh by the next trace.
void StopDelivery() {
    StopSourceThread(liveThread);
    if (!live.threadFailed) return;
    live.threadFailed = false;
    std::memcpy(live.failure, live.threadFailure, sizeof live.failure);
    CloseHandle();
}

// libpcap's words for a failed activation: the kind of failure, with its
// detail where it gave more ("socket: Operation not permitted" alone does
// not say that capturing needs a permission).
void NoteActivationFailure(pcap_t* handle, int status) {
    const char* kind = pcap_statustostr(status);
    const char* detail = pcap_geterr(handle);
    if (detail == nullptr || detail[0] == '\0' || std::strcmp(detail, kind) == 0)
        Note(live.failure, "%s", kind);
    else if (status == PCAP_ERROR)
        Note(live.failure, "%s", detail);
    else
        Note(live.failure, "%s (%s)", kind, detail);
}

bool Activate(bool promiscuous, int snapshot) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t* handle = pcap_create(live.interfaceName, error);
    if (handle == nullptr) {
        Note(live.failure, "%s", error);
        return false;
    }
    pcap_set_snaplen(handle, snapshot);
    pcap_set_promisc(handle, promiscuous ? 1 : 0);
    pcap_set_immediate_mode(handle, 0);
    pcap_set_timeout(handle, kBlockTimeoutMilliseconds);
    pcap_set_tstamp_precision(handle, PCAP_TSTAMP_PRECISION_MICRO);
    pcap_set_buffer_size(handle, kKernelBufferBytes);
    int status = pcap_activate(handle);
    if (status < 0) {
        NoteActivationFailure(handle, status);
    } else if (pcap_datalink(handle) != DLT_EN10MB && pcap_set_datalink(handle, DLT_EN10MB) != 0) {
        Note(live.failure, "%s is not an Ethernet interface", live.interfaceName);
        status = PCAP_ERROR;
    } else if (!SetExpressionOnHandle(handle, error, sizeof error)) {
        // In the kernel: a frame it rejects is neither queued nor dropped.
        Note(live.failure, "%s", error);
        status = PCAP_ERROR;
    } else if (pcap_setnonblock(handle, 1, error) != 0) {
        Note(live.failure, "%s", error);
        status = PCAP_ERROR;
    } else if (pcap_get_selectable_fd(handle) < 0) {
        Note(live.failure, "%s cannot be waited on", live.interfaceName);
        status = PCAP_ERROR;
    }
    if (status < 0) {
        pcap_close(handle);
        return false;
    }
    live.handle = handle;
    live.promiscuous = promiscuous;
    live.snapshot = snapshot;
    return true;
}

// A handle of another snapshot length or mode is opened before the held
// one is closed: once the program has given up the privileges that opened
// the held one, opening another fails, and the held one still serves when
// it is as promiscuous and keeps at least the frame size (the frame is cut
// to the frame size when it is copied).
void ReplaceHandle(bool promiscuous, int snapshot) {
    pcap_t* held = live.handle;
    bool heldPromiscuous = live.promiscuous;
    int heldSnapshot = live.snapshot;
    live.handle = nullptr;
    if (Activate(promiscuous, snapshot)) {
        pcap_close(held);
        return;
    }
    if (heldPromiscuous == promiscuous && heldSnapshot >= snapshot) {
        live.handle = held;
        live.promiscuous = heldPromiscuous;
        live.snapshot = heldSnapshot;
        return;
    }
    pcap_close(held);
}

void IgnoreFrame(u_char*, const pcap_pkthdr*, const u_char*) {}

// Frames that queued up in the kernel while the receiver was off belong to
// no trace.
void DrainQueuedFrames() { DrainBlockHandle(live.handle, IgnoreFrame, nullptr); }

void TakeDropBaseline() {
    NewDrops(live.handle, &live.drops);
    live.nextDropReport = std::chrono::steady_clock::now() + kDropReportInterval;
}

// Tells the receive side how many frames the kernel dropped since the last
// report. Reading the counters costs a system call or two, so not per frame.
void ReportDrops(bool now) {
    auto time = std::chrono::steady_clock::now();
    if (!now && time < live.nextDropReport) return;
    live.nextDropReport = time + kDropReportInterval;
    uint32_t lost = NewDrops(live.handle, &live.drops);
    if (lost == 0) return;
    InterruptsDisabled gate;
    if (receiveSide.framesLost != nullptr) receiveSide.framesLost(lost);
}

// While the receive ring is full the frame waits here and the frames after
// it wait in the kernel's buffer, which is this source's adapter memory:
// they are lost only when that buffer overflows, and then counted. The
// frames of one dispatch are delivered in batches under one holding of the
// gate; the wait for room lets it go and sleeps until the tracing loop has
// taken frames, so that on one processor the tracing loop runs.
void OnFrame(u_char*, const pcap_pkthdr* header, const u_char* bytes) {
    for (;;) {
        if (StopRequested(liveThread)) {
            liveBatch.Close();
            pcap_breakloop(live.handle);
            return;
        }
        liveBatch.Open();
        if (receiveSide.ringHasRoom == nullptr || receiveSide.ringHasRoom()) {
            DeliverCapturedFrame(live.glue, *header, bytes);
            liveBatch.Delivered();
            return;
        }
        liveBatch.Close();
        WaitForRingRoom(liveThread);
    }
}

void ThreadFailed(const char* what, const char* detail) {
    Note(live.threadFailure, "%s: %s", what, detail);
    live.threadFailed = true;
    ReportDeliveryFailure();
}

// An error on the capture socket: the interface went down or away.
void SocketFailed(int descriptor) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error == 0) error = ENETDOWN;
    ThreadFailed(live.interfaceName, std::strerror(error));
}

// While the thread waits for the next block, the tracing loop need not
// look again for frames that are not coming.
int WaitForBlock(pollfd* watched) {
    if (receiveSide.sourceWaits != nullptr) receiveSide.sourceWaits(true);
    int ready = poll(watched, 2, kPollMilliseconds);
    if (receiveSide.sourceWaits != nullptr) receiveSide.sourceWaits(false);
    return ready;
}

// The delivery thread: waits for frames or a stop, whichever comes first.
// The kernel hands frames over a block at a time and wakes the socket's
// waiters for each block, so a dispatch that found nothing means no block
// is ready and the thread waits at once: looking again could only find a
// block that the wait would have been woken for.
void CaptureFrames() {
    pollfd watched[2] = {{pcap_get_selectable_fd(live.handle), POLLIN, 0}, {liveThread.wakeFd, POLLIN, 0}};
    bool lastFoundFrames = false;
    while (!StopRequested(liveThread)) {
        int ready = lastFoundFrames ? 0 : WaitForBlock(watched);
        if (ready < 0 && errno != EINTR) {
            ThreadFailed("poll", std::strerror(errno));
            return;
        }
        if (StopRequested(liveThread)) break;
        if (ready > 0 && (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            SocketFailed(watched[0].fd);
            return;
        }
        int dispatched = pcap_dispatch(live.handle, -1, OnFrame, nullptr);
        liveBatch.Close();
        lastFoundFrames = dispatched > 0;
        if (dispatched == PCAP_ERROR) {
            ThreadFailed(live.interfaceName, pcap_geterr(live.handle));
            return;
        }
        ReportDrops(false);
    }
    ReportDrops(true);
}

uint16_t LiveDetect(const InitRequest*) { return live.interfaceName[0] != '\0' ? ADAPTER_OK : ADAPTER_NOT_FOUND; }

// Resets the source with its receiver off; the handle stays open.
uint16_t LiveInit(ReceiveGlue glue, uint16_t* count) {
    StopDelivery();
    live.glue = glue;
    *count = 1;
    return ADAPTER_OK;
}

uint16_t LiveOption(uint16_t) { return ADAPTER_OK; }

uint16_t LiveWhoAmI(const uint8_t** address) {
    *address = live.address;
    return ADAPTER_OK;
}

uint16_t LiveRxFilter(uint16_t mode) {
    StopDelivery();
    if (mode == RX_OFF) return ADAPTER_OK;
    bool promiscuous = (mode & RX_PROMISCUOUS) != 0;
    int snapshot = SnapshotLength();
    if (live.handle != nullptr && (live.promiscuous != promiscuous || live.snapshot != snapshot))
        ReplaceHandle(promiscuous, snapshot);
    if (live.handle == nullptr && !Activate(promiscuous, snapshot)) return ADAPTER_INIT_FAILED;
    DrainQueuedFrames();
    TakeDropBaseline();
    if (!StartSourceThread(liveThread, CaptureFrames)) {
        Note(live.failure, "cannot start the capture thread");
        return ADAPTER_INIT_FAILED;
    }
    live.failure[0] = '\0';
    return ADAPTER_OK;
}

const char* LiveLastFailure() { return live.failure; }
}  // namespace

const AdapterDriver liveCaptureDriver = {
    "live capture", LiveDetect,        LiveInit, LiveOption, LiveWhoAmI, LiveRxFilter,
    CopyCapturedFrame, LiveLastFailure, CapturedFrameBytes, nullptr,
};

bool SelectLiveInterface(const char* asked, char* message, size_t size) {
    CaptureInterface found;
    if (!FindCaptureInterface(asked, &found, message, size)) return false;
    if (!found.found || std::strlen(found.name) >= sizeof live.interfaceName - 1) {
        std::snprintf(message, size, "no interface %s'%.300s' to capture on (lens -D lists them)",
                      found.byNumber ? "numbered " : "", asked);
        return false;
    }
    if (!found.ethernet) {
        std::snprintf(message, size, "%.300s is not an Ethernet interface (lens -D lists those to capture on)",
                      found.name);
        return false;
    }
    StopDelivery();
    CloseHandle();
    std::snprintf(live.interfaceName, sizeof live.interfaceName, "%s", found.name);
    std::memset(live.address, 0, sizeof live.address);
    if (found.hasAddress) std::memcpy(live.address, found.address, sizeof live.address);
    live.failure[0] = '\0';
    return true;
}

const char* SelectedLiveInterface() { return live.interfaceName; }

bool ActivateLiveInterfaceNow(char* message, size_t size) {
    StopDelivery();
    CloseHandle();
    // Every trace turns the receiver on promiscuous; the largest frame
    // size serves every pool.
    if (!Activate(true, kFullFrameSnapshot)) {
        std::snprintf(message, size, "cannot capture on %s: %s", live.interfaceName, live.failure);
        live.failure[0] = '\0';
        return false;
    }
    return true;
}
