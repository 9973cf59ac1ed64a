#include "adapter/pcap/wire_feeds.h"

#include <pcap/pcap.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/adapter.h"
#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/block_handle.h"
#include "adapter/pcap/capture_reader.h"
#include "adapter/pcap/kept_file.h"
#include "platform/machine/etherlink_card.h"
#include "platform/interrupt_gate.h"

namespace {
// The interface's kernel buffer is the segment's slack in front of the
// card: a burst waits there while the wire hands frames to the card one by
// one. Frames of up to a full Ethernet frame fill it by their size, about
// 230,000 small ones; the card never takes more than 1514 bytes of a
// frame up, and a longer one keeps its length on the wire.
constexpr int kKernelBufferBytes = 32 << 20;
constexpr int kInterfaceSnapshot = 1514;
constexpr uint32_t kLongestCardFrame = 1514;  // the longest frame the card's driver takes up
constexpr uint64_t kLongestGapMicroseconds = 1000000;
// The interface's handle runs in block mode: the kernel hands over a
// block of frames when it is full or this long after it was opened, and
// wakes the wire's thread once for the block rather than once a frame or
// two. A frame waits at most this long in the kernel; the wire takes the
// frames of a block one by one, each as the card is ready for it. On a
// quiet interface the thread waits for a block or the wire's attention (a
// stop or restart of the receiver), whichever comes first: the wait's
// limit only bounds how late the kernel's drops are counted.
constexpr int kBlockTimeoutMilliseconds = 1;
constexpr int kQuietWaitMilliseconds = 100;
constexpr auto kDropReportInterval = std::chrono::milliseconds(100);

// Only the wire's thread calls a feed once the wire runs.
struct Capture {
    std::string source;
    pcap_t* handle = nullptr;
    bool live = false;
    uint64_t previousAt = 0;  // the last frame's time stamp, in microseconds
    uint64_t elapsed = 0;     // the wire's time of the last frame, gaps capped
    uint64_t read = 0;  // frames of this run
    bool haveFirst = false;
    char failure[512] = "";  // a name of up to 200 bytes, a count and libpcap's text
    KeptFile kept;  // a file opened early (OpenWireSourceNow)
    // An interface's drop counters as last told, and when to look again.
    DropCounters drops;
    std::chrono::steady_clock::time_point nextDropLook;
    uint64_t dropsHeld = 0;  // found after the receiver stopped: the stop's count takes them
};

Capture replay;
Capture live;

// A file by its last part, an interface by its name.
const char* Name(const Capture& capture) {
    const char* slash = std::strrchr(capture.source.c_str(), '/');
    return slash != nullptr ? slash + 1 : capture.source.c_str();
}

void Close(Capture& capture) {
    if (capture.handle != nullptr) pcap_close(capture.handle);
    capture.handle = nullptr;
}

void CountFrame(u_char* count, const pcap_pkthdr*, const u_char*) { ++*reinterpret_cast<uint64_t*>(count); }

// Drops what waits on the interface; how many frames it was.
uint64_t DrainInterface(Capture& capture) {
    uint64_t drained = 0;
    DrainBlockHandle(capture.handle, CountFrame, reinterpret_cast<u_char*>(&drained));
    return drained;
}

// Frames the kernel dropped since the last look, for lack of room in the
// interface's buffer: lost before they reached the card's connector.
uint64_t NewDrops(Capture& capture) {
    capture.nextDropLook = std::chrono::steady_clock::now() + kDropReportInterval;
    return NewDrops(capture.handle, &capture.drops);
}

// They count as frames missed, as the host's live source counts them.
// Reading the counters costs a system call or two, so not per frame. The
// wire may still be reading when the trace has stopped and counted what
// it lost: drops found then wait for the stop's own count.
void ReportDrops(Capture& capture) {
    if (!capture.live || std::chrono::steady_clock::now() < capture.nextDropLook) return;
    uint32_t lost = static_cast<uint32_t>(NewDrops(capture));
    if (lost == 0) return;
    InterruptsDisabled gate;
    if (!CardReceiving()) capture.dropsHeld += lost;
    else if (receiveSide.framesLost != nullptr) receiveSide.framesLost(lost);
}

// An interface's handle stays open from one start of the wire to the next
// until it fails: opening it again may need privileges the program has
// given up. The frames that queued up on it meanwhile, and its drops,
// belong to no trace.
bool ReuseInterfaceHandle(Capture& capture) {
    if (!capture.live || capture.handle == nullptr) return false;
    DrainInterface(capture);
    NewDrops(capture);
    capture.dropsHeld = 0;
    return true;
}

// The receiver stopped: the frames still queued on the interface reached
// the segment before the stop and are the stopped trace's, discarded; so
// are the drops not yet told.
WireBacklog StopInterface(Capture& capture) {
    if (capture.handle == nullptr) return {};
    WireBacklog backlog{};
    backlog.queued = DrainInterface(capture);
    backlog.lost = NewDrops(capture) + capture.dropsHeld;
    capture.dropsHeld = 0;
    return backlog;
}

// A kept file is read again from its start through its descriptor.
pcap_t* OpenFile(Capture& capture, char* error) {
    if (capture.kept.descriptor < 0) return pcap_open_offline(capture.source.c_str(), error);
    std::FILE* stream = ReopenKeptFile(capture.kept);
    if (stream == nullptr) {
        std::snprintf(error, PCAP_ERRBUF_SIZE, "%s", std::strerror(errno));
        return nullptr;
    }
    pcap_t* handle = pcap_fopen_offline(stream, error);
    if (handle == nullptr) std::fclose(stream);
    return handle;
}

// A file's frames keep the pace of their time stamps as the host replay
// keeps it: a gap longer than a second counts as a second, and a stamp that
// steps back (a merged or damaged file) follows the frame before at once.
uint64_t WireTime(Capture& capture, uint64_t at) {
    if (capture.haveFirst && at > capture.previousAt)
        capture.elapsed += std::min<uint64_t>(at - capture.previousAt, kLongestGapMicroseconds);
    if (!capture.haveFirst) capture.elapsed = 0;
    capture.haveFirst = true;
    capture.previousAt = at;
    return capture.elapsed;
}

bool Open(Capture& capture) {
    capture.haveFirst = false;
    capture.read = 0;
    capture.failure[0] = '\0';
    if (ReuseInterfaceHandle(capture)) return true;
    Close(capture);
    char error[PCAP_ERRBUF_SIZE] = "";
    if (capture.live) {
        capture.handle = pcap_create(capture.source.c_str(), error);
        if (capture.handle != nullptr) {
            pcap_set_promisc(capture.handle, 1);
            pcap_set_snaplen(capture.handle, kInterfaceSnapshot);
            pcap_set_buffer_size(capture.handle, kKernelBufferBytes);
            pcap_set_immediate_mode(capture.handle, 0);
            pcap_set_timeout(capture.handle, kBlockTimeoutMilliseconds);
            // Non-blocking, so that the wire waits for the interface in
            // poll with a limit and sees a stop within it.
            // The expression runs in the kernel: only what passes reaches
            // the segment, and only that fills the kernel's buffer.
            if (pcap_activate(capture.handle) < 0 || !SetExpressionOnHandle(capture.handle, error, sizeof error) ||
                pcap_setnonblock(capture.handle, 1, error) < 0) {
                if (error[0] == '\0') std::snprintf(error, sizeof error, "%s", pcap_geterr(capture.handle));
                Close(capture);
            }
        }
    } else {
        capture.handle = OpenFile(capture, error);
    }
    if (capture.handle == nullptr)
        std::snprintf(capture.failure, sizeof capture.failure, "%.200s: %s", Name(capture), error);
    else if (capture.live)
        NewDrops(capture);  // the counters start here
    return capture.handle != nullptr;
}

// The next frame of a file that the expression passes: one it rejects
// never reaches the segment, though it keeps its place in the file's pace.
// An interface's handle runs the expression in the kernel.
int NextPassing(Capture& capture, pcap_pkthdr** header, const u_char** bytes) {
    for (;;) {
        int got = pcap_next_ex(capture.handle, header, bytes);
        if (got == 1) TakeFileSeconds(capture.handle, *header);
        if (got != 1 || capture.live || FramePassesExpression(**header, *bytes)) return got;
        WireTime(capture, static_cast<uint64_t>((*header)->ts.tv_sec) * 1000000 +
                              static_cast<uint64_t>((*header)->ts.tv_usec));
        ++capture.read;
    }
}

WireNext Next(Capture& capture, WireFrame* frame, bool mayWait) {
    if (capture.handle == nullptr) return WIRE_END;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int got = NextPassing(capture, &header, &bytes);
    if (got == 0) {  // nothing waits on the interface yet
        ReportDrops(capture);
        if (!mayWait) return WIRE_QUIET;
        pollfd ready[2] = {{pcap_get_selectable_fd(capture.handle), POLLIN, 0},
                           {WireAttentionDescriptor(), POLLIN, 0}};
        poll(ready, 2, kQuietWaitMilliseconds);
        return WIRE_QUIET;
    }
    if (got < 0) {
        if (got == PCAP_ERROR)
            std::snprintf(capture.failure, sizeof capture.failure, "%llu frames read before the damage in %.200s: %s",
                          static_cast<unsigned long long>(capture.read), Name(capture), pcap_geterr(capture.handle));
        Close(capture);
        return WIRE_END;
    }
    uint64_t at = static_cast<uint64_t>(header->ts.tv_sec) * 1000000 + static_cast<uint64_t>(header->ts.tv_usec);
    frame->microseconds = capture.live ? 0 : WireTime(capture, at);
    // A frame the capture cut short reaches the wire as it was captured:
    // a wire carries bytes, not a count of them that were lost, and the
    // card must receive no byte the capture never held. Its length on the
    // wire is lost, as in a buffer-pool file. A frame longer than the card
    // keeps goes on at its length all the same: the card refuses it as too
    // long, so none of its bytes is taken up, and it counts as missed, not
    // as a frame of the snapshot's length.
    uint32_t length = header->len < kWireMaxFrame ? header->len : kWireMaxFrame;
    uint32_t held = header->caplen < length ? header->caplen : length;
    std::memcpy(frame->bytes, bytes, held);
    if (length > kLongestCardFrame && held < length) {
        std::memset(frame->bytes + held, 0, length - held);
        held = length;
    }
    frame->length = held;
    frame->crcError = false;
    ++capture.read;
    if ((capture.read & 1023) == 0) ReportDrops(capture);
    return WIRE_FRAME;
}
}  // namespace

void SetReplayWireFile(const char* path) {
    ForgetKeptFile(replay.kept);
    replay.source = path;
}
void SetLiveWireInterface(const char* name) {
    live.source = name;
    live.live = true;
}

const WireFeed replayWireFeed = {
    [] { return Open(replay); },
    [](WireFrame* frame, bool mayWait) { return Next(replay, frame, mayWait); },
    [] { return static_cast<const char*>(replay.failure); },
    nullptr,  // a file's next frame is read when the wire is ready for it
};

const WireFeed liveWireFeed = {
    [] { return Open(live); },
    [](WireFrame* frame, bool mayWait) { return Next(live, frame, mayWait); },
    [] { return static_cast<const char*>(live.failure); },
    [] { return StopInterface(live); },
};

bool OpenWireSourceNow(const WireFeed* feed, char* message, size_t size) {
    if (feed == &replayWireFeed) return KeepFileOpen(replay.kept, replay.source.c_str(), message, size);
    if (feed != &liveWireFeed) return true;
    Close(live);
    if (Open(live)) return true;
    std::snprintf(message, size, "cannot capture on %s", live.failure);
    return false;
}
