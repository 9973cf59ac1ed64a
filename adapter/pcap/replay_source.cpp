#include "adapter/pcap/replay_source.h"

#include <pcap/pcap.h>
#include <stdio_ext.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/capture_reader.h"
#include "adapter/pcap/captured_frame.h"
#include "adapter/pcap/delivery_batch.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/pcap/kept_file.h"
#include "adapter/pcap/replay_stream.h"
#include "adapter/pcap/source_thread.h"
#include "adapter/source_notice.h"
#include "platform/interrupt_gate.h"

namespace {
using Clock = std::chrono::steady_clock;

// Time stamps of damaged files can be anything; keeping them below this
// keeps the arithmetic in range.
constexpr int64_t kLatestSecond = int64_t{1} << 40;
// The longest the replay waits for one frame, and the furthest a due time
// counts from its anchor (a day, far inside the clock's range).
constexpr std::chrono::microseconds kLongestWait = std::chrono::seconds(1);
constexpr std::chrono::microseconds kLongestOffset = std::chrono::hours(24);
// At top speed one call reads on past frames the expression rejects until
// a frame passes; after this many in a row it lets the tracing loop look
// at its keys and stops, and the next call goes on from there.
constexpr uint32_t kMostRejectedAPoll = 1 << 16;

struct Replay {
    char path[PATH_MAX];  // absolute, so that a change of directory does not lose it
    bool topSpeed;
    pcap_t* file;  // open while a trace replays
    // At top speed the tracing loop's thread delivers (ReplayPoll): the
    // frame read last that found the ring full waits here, as libpcap
    // keeps its bytes until the next read.
    bool polled;
    const pcap_pkthdr* pending;
    const u_char* pendingBytes;
    uint32_t framesRead;  // of nonzero length, passed or not, for the damage notice
    ReceiveGlue glue;
    char failure[SOURCE_MESSAGE_SIZE];
};
Replay replay = {};
SourceThread replayThread;
DeliveryBatch replayBatch;  // the delivery thread's, written for every frame
// The delivery of this trace is over. On a line of its own: the tracing
// loop may look at it between every two batches.
struct alignas(64) EndOfDelivery {
    std::atomic<bool> reached{false};
};
EndOfDelivery replayEnded;

const uint8_t kNoStationAddress[6] = {};

// The chosen file as it was opened early (KeepReplayFileOpen), else by
// its name.
KeptFile replayKept;
std::FILE* OpenChosenFile(const char* path) {
    if (path == replay.path && replayKept.descriptor >= 0) return ReopenKeptFile(replayKept);
    return std::fopen(path, "rb");
}

// The stdio buffers of the file a trace replays and of the check of a
// file being chosen, which may come while another is open.
char traceBuffer[kCaptureReadBufferBytes];
char checkBuffer[kCaptureReadBufferBytes];

// Opens `path` and checks that its frames are Ethernet frames.
pcap_t* OpenCapture(const char* path, char* buffer, char* message, size_t size) {
    std::FILE* stream = OpenChosenFile(path);
    if (stream == nullptr) {
        // A path too long for the message is cut there, as the screen's row
        // would cut it.
        int written = std::snprintf(message, size, "cannot open %s: %s", path, std::strerror(errno));
        if (written < 0 && size != 0) message[0] = '\0';
        return nullptr;
    }
    return OpenEthernetCapture(stream, buffer, path, message, size);
}

// Only the first record is read before the screen is taken, so that a file
// damaged from its start is refused at once and a large one costs no wait;
// a damage further on is found by the trace that reaches it, which still
// delivers every frame before it. A file of no records is accepted: it
// replays nothing.
bool FirstRecordReadable(pcap_t* file, const char* path, char* message, size_t size) {
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int status = pcap_next_ex(file, &header, &bytes);
    if (status == 1 || status == PCAP_ERROR_BREAK) return true;
    std::snprintf(message, size, "cannot replay %s: %s", path, pcap_geterr(file));
    return false;
}

void StopReplay() {
    StopSourceThread(replayThread);
    replay.polled = false;
    replay.pending = nullptr;
    if (replay.file == nullptr) return;
    pcap_close(replay.file);
    replay.file = nullptr;
}

// The file's pace: each frame is due as long after the previous one as
// their time stamps say, but never more than kLongestWait, so that a gap
// of centuries in a damaged or synthetic file costs a second and not the
// trace. A time stamp that steps back (a merged or damaged file) starts the
// pace again at that frame instead of stopping the replay. The due times
// count from an anchor frame, so that a frame delivered late does not make
// every later one late too; a capped gap moves the anchor.
struct Pace {
    bool anchored;
    Clock::time_point anchorDue;
    int64_t anchorStamp;    // microseconds
    int64_t previousStamp;  // microseconds
    Clock::time_point previousDue;
};

// Whole microseconds since the epoch, clamped so that any two of them are
// apart by less than int64_t can hold.
int64_t StampMicroseconds(const timeval& stamp) {
    int64_t seconds = std::clamp<int64_t>(stamp.tv_sec, 0, kLatestSecond);
    int64_t micro = std::clamp<int64_t>(stamp.tv_usec, 0, 999999);
    return seconds * 1000000 + micro;
}

Clock::time_point DueTime(Pace& pace, const pcap_pkthdr& header) {
    int64_t stamp = StampMicroseconds(header.ts);
    if (!pace.anchored || stamp < pace.previousStamp) {
        pace = {true, Clock::now(), stamp, stamp, {}};
    } else {
        // Both differences are of stamps in range: neither overflows.
        int64_t gap = stamp - pace.previousStamp;
        if (gap > kLongestWait.count() || stamp - pace.anchorStamp > kLongestOffset.count()) {
            pace.anchorDue = pace.previousDue + std::chrono::microseconds(std::min(gap, kLongestWait.count()));
            pace.anchorStamp = stamp;
        }
    }
    pace.previousStamp = stamp;
    // At most kLongestOffset from the anchor: in range of the clock.
    pace.previousDue = pace.anchorDue + std::chrono::microseconds(stamp - pace.anchorStamp);
    return pace.previousDue;
}

// While the ring is full the next frame waits in the file, as it would in
// an adapter's memory, until the tracing loop has taken frames. Frames that
// find room follow each other in one batch under one holding of the gate.
// False on a stop, with the gate let go.
bool DeliverWhenRingHasRoom(const pcap_pkthdr& header, const uint8_t* bytes) {
    for (;;) {
        if (StopRequested(replayThread)) {
            replayBatch.Close();
            return false;
        }
        replayBatch.Open();
        if (receiveSide.ringHasRoom == nullptr || receiveSide.ringHasRoom()) {
            DeliverCapturedFrame(replay.glue, header, bytes);
            replayBatch.Delivered();
            return true;
        }
        replayBatch.Close();
        if (!WaitForRingRoom(replayThread)) return false;
    }
}

// Says once, for the status screen, how far a damaged file was replayed.
// libpcap's reason runs on after a semicolon with byte counts ("truncated
// dump file; tried to read ..."); the status screen's one row keeps the
// clause before it, which says what the damage is.
void NoteDamage(uint32_t framesRead) {
    const char* slash = std::strrchr(replay.path, '/');
    const char* reason = pcap_geterr(replay.file);
    const char* semicolon = std::strchr(reason, ';');
    int reasonLength = semicolon != nullptr ? static_cast<int>(semicolon - reason) : static_cast<int>(std::strlen(reason));
    char text[SOURCE_MESSAGE_SIZE];
    std::snprintf(text, sizeof text, "%u frame%s read before the damage in %.200s: %.*s", framesRead,
                  framesRead == 1 ? "" : "s", slash != nullptr ? slash + 1 : replay.path, reasonLength, reason);
    SetSourceNotice(text);
}

// The end of the file, or a record that can no longer be read (status
// from pcap_next_ex), ends the delivery; the trace goes on until it is
// stopped.
void EndDelivery(int status) {
    replayBatch.Close();
    if (status != PCAP_ERROR_BREAK) NoteDamage(replay.framesRead);
    replayEnded.reached.store(true, std::memory_order_release);
}

// The delivery thread of a paced replay.
void ReplayFrames() {
    Pace pace{};
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int status = 0;
    while ((status = pcap_next_ex(replay.file, &header, &bytes)) == 1) {
        TakeFileSeconds(replay.file, header);
        replayBatch.Close();  // a paced frame is a batch of its own
        // A frame the expression rejects keeps its place in the file's
        // pace, so that the frames after it come at their times.
        Clock::time_point due = DueTime(pace, *header);
        if (!FramePassesExpression(*header, bytes)) {
            if (DeliveredLength(*header) != 0) ++replay.framesRead;
            if (StopRequested(replayThread)) return;
            continue;
        }
        if (!WaitUnlessStopped(replayThread, due)) return;
        if (!DeliverWhenRingHasRoom(*header, bytes)) return;
        if (DeliveredLength(*header) != 0) ++replay.framesRead;
    }
    EndDelivery(status);
}

// A replay at top speed, on the tracing loop's thread: frames from the
// file until the ring is full, in one holding of the gate, past those the
// expression rejects. The frame that finds no room waits for the next call.
void ReplayPoll() {
    if (!replay.polled || replay.file == nullptr || replayEnded.reached.load(std::memory_order_relaxed)) return;
    replayBatch.Open();
    uint32_t rejected = 0;
    for (;;) {
        if (replay.pending == nullptr) {
            pcap_pkthdr* header = nullptr;
            const u_char* bytes = nullptr;
            int status = pcap_next_ex(replay.file, &header, &bytes);
            if (status != 1) return EndDelivery(status);
            TakeFileSeconds(replay.file, header);
            if (!FramePassesExpression(*header, bytes)) {
                if (DeliveredLength(*header) != 0) ++replay.framesRead;
                if (++rejected == kMostRejectedAPoll) break;
                continue;
            }
            replay.pending = header;
            replay.pendingBytes = bytes;
        }
        replayBatch.Open();  // a full batch let the gate go
        if (receiveSide.ringHasRoom != nullptr && !receiveSide.ringHasRoom()) break;
        DeliverCapturedFrame(replay.glue, *replay.pending, replay.pendingBytes);
        replayBatch.Delivered();
        if (DeliveredLength(*replay.pending) != 0) ++replay.framesRead;
        replay.pending = nullptr;
    }
    replayBatch.Close();
}

uint16_t ReplayDetect(const InitRequest*) { return replay.path[0] != '\0' ? ADAPTER_OK : ADAPTER_NOT_FOUND; }

uint16_t ReplayInit(ReceiveGlue glue, uint16_t* count) {
    StopReplay();
    StopStreamDelivery();
    replay.glue = glue;
    *count = 1;
    return ADAPTER_OK;
}

uint16_t ReplayOption(uint16_t) { return ADAPTER_OK; }

uint16_t ReplayWhoAmI(const uint8_t** address) {
    *address = kNoStationAddress;
    return ADAPTER_OK;
}

// A stream goes on from where it is: the receiver only turns its delivery
// on and off.
uint16_t StreamRxFilter(uint16_t mode) {
    StopStreamDelivery();
    if (mode != RX_OFF) StartStreamDelivery(replay.glue);
    replay.failure[0] = '\0';
    return ADAPTER_OK;
}

// Turning the receiver on opens the file afresh, so every trace replays it
// from its first frame.
uint16_t ReplayRxFilter(uint16_t mode) {
    if (ReplayStreamOpen()) return StreamRxFilter(mode);
    StopReplay();
    if (mode == RX_OFF) return ADAPTER_OK;
    ClearSourceNotice();  // this trace finds the damage again, if the file has one
    replay.file = OpenCapture(replay.path, traceBuffer, replay.failure, sizeof replay.failure);
    if (replay.file == nullptr) return ADAPTER_INIT_FAILED;
    replayEnded.reached.store(false, std::memory_order_release);
    replay.framesRead = 0;
    replay.failure[0] = '\0';
    // At top speed the tracing loop takes the frames itself (ReplayPoll).
    replay.polled = replay.topSpeed;
    if (!replay.polled && !StartSourceThread(replayThread, ReplayFrames)) {
        std::snprintf(replay.failure, sizeof replay.failure, "cannot start the replay thread");
        StopReplay();
        return ADAPTER_INIT_FAILED;
    }
    return ADAPTER_OK;
}

const char* ReplayLastFailure() { return replay.failure; }
}  // namespace

const AdapterDriver replayDriver = {
    "file replay", ReplayDetect,      ReplayInit, ReplayOption, ReplayWhoAmI, ReplayRxFilter,
    CopyCapturedFrame, ReplayLastFailure, CapturedFrameBytes, ReplayPoll,
};

namespace {
// A stream is opened once, for the whole run; its reading starts now.
bool SelectReplayStream(const char* path, char* message, size_t size) {
    StopReplay();
    replay.path[0] = '\0';
    if (!OpenReplayStream(path, message, size)) return false;
    std::snprintf(replay.path, sizeof replay.path, "%s", path);
    replay.failure[0] = '\0';
    return true;
}
}  // namespace

bool SelectReplayFile(const char* path, char* message, size_t size) {
    if (IsCaptureStream(path)) return SelectReplayStream(path, message, size);
    pcap_t* file = OpenCapture(path, checkBuffer, message, size);
    if (file == nullptr) return false;
    bool readable = FirstRecordReadable(file, path, message, size);
    pcap_close(file);
    if (!readable) return false;
    char absolute[PATH_MAX];
    if (realpath(path, absolute) == nullptr) {
        std::snprintf(message, size, "cannot replay %s: %s", path, std::strerror(errno));
        return false;
    }
    CloseReplayStream();
    StopReplay();
    ForgetKeptFile(replayKept);
    std::memcpy(replay.path, absolute, sizeof replay.path);
    replay.failure[0] = '\0';
    ClearSourceNotice();
    return true;
}

void SetReplayTopSpeed(bool topSpeed) { replay.topSpeed = topSpeed; }

bool ReplayEnded() {
    if (ReplayStreamOpen()) return ReplayStreamEnded();
    return replayEnded.reached.load(std::memory_order_acquire);
}

// A stream is open already, for the whole run.
bool KeepReplayFileOpen(char* message, size_t size) {
    if (ReplayStreamOpen()) return true;
    StopReplay();
    return KeepFileOpen(replayKept, replay.path, message, size);
}
