#include "adapter/pcap/replay_stream.h"

#include <fcntl.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/capture_reader.h"
#include "adapter/pcap/captured_frame.h"
#include "adapter/pcap/delivery_batch.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/pcap/source_thread.h"
#include "adapter/source_notice.h"
#include "platform/interrupt_gate.h"

namespace {
constexpr size_t kNameBytes = 200;

struct Stream {
    int fd = -1;
    pcap_t* capture = nullptr;
    char name[kNameBytes] = "";  // for messages: "standard input" or the path given
    // Written by the main program while no delivery runs, read by the
    // reading thread under the gate once `tracing` says so.
    ReceiveGlue glue = nullptr;
};
Stream stream;
SourceThread streamThread;
DeliveryBatch streamBatch;  // the reading thread's
// Looked at by the reading thread for every frame; changed only by the
// main program, which then passes through the gate.
std::atomic<bool> tracing{false};
std::atomic<bool> ended{false};
// Set by a run without the screen: its frames are held, not dropped, until
// the first trace starts, which then has the stream from its first frame.
std::atomic<bool> keepForFirstTrace{false};
std::atomic<bool> cutShort{false};
// Only the main program's open looks at these.
bool (*openStop)() = nullptr;
bool opening = false;

bool OpenAbandoned() { return opening && openStop != nullptr && openStop(); }

void NameStream(const char* path) {
    if (std::strcmp(path, "-") == 0) std::snprintf(stream.name, sizeof stream.name, "standard input");
    else std::snprintf(stream.name, sizeof stream.name, "%s", path);
}

// --- Opening ----------------------------------------------------------------

// Standard input stays where it is (only a copy of it is read), so that
// nothing else loses it; a named stream is opened, which for a FIFO waits
// for its writer.
int OpenStreamDescriptor(const char* path) {
    if (std::strcmp(path, "-") == 0) return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    int fd = -1;
    do fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR && !OpenAbandoned());
    return fd;
}

// The stdio read under libpcap. The gate is let go before any wait for the
// writer, so that a frame batch never holds the main program while the
// stream is quiet; a stop asked of the reading thread ends the wait as the
// stream's end would.
ssize_t ReadStream(void*, char* buffer, size_t size) {
    streamBatch.Close();
    pollfd waits[2] = {{stream.fd, POLLIN, 0}, {streamThread.wakeFd, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR && !OpenAbandoned()) continue;
            return -1;
        }
        if (waits[1].revents != 0) return 0;
        ssize_t got = read(stream.fd, buffer, size);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return got;
    }
}

// The header is read here, on the caller's thread (before the screen is
// taken): a stream that is not a capture is refused at once.
pcap_t* OpenStreamCapture(char* message, size_t size) {
    cookie_io_functions_t functions = {ReadStream, nullptr, nullptr, nullptr};
    std::FILE* file = fopencookie(nullptr, "rb", functions);
    if (file == nullptr) {
        std::snprintf(message, size, "cannot replay %s: %s", stream.name, std::strerror(errno));
        return nullptr;
    }
    static char buffer[kCaptureReadBufferBytes];  // one stream, open for the run
    return OpenEthernetCapture(file, buffer, stream.name, message, size);
}

// --- Reading ----------------------------------------------------------------

// Delivers the frame if a trace runs, holding it back while the ring is
// full as the file replay does; drops it if none runs (or the trace stops
// while it waits). `tracing` is decided under the gate: once the main
// program has set it false and passed through the gate, nothing more is
// delivered. A frame the expression rejects is dropped as one that no
// trace wants; the expression is looked at only once `tracing` says a
// trace runs, since the stream may be read before the command line that
// gives it is. False on a stop of the reading thread.
bool DeliverIfTracing(const pcap_pkthdr& header, const uint8_t* bytes) {
    bool passes = false;
    for (;;) {
        if (StopRequested(streamThread)) {
            streamBatch.Close();
            return false;
        }
        if (!tracing.load(std::memory_order_acquire)) {
            streamBatch.Close();
            if (!keepForFirstTrace.load(std::memory_order_acquire)) return true;
            usleep(1000);  // only before the first trace of a run without the screen
            continue;
        }
        keepForFirstTrace.store(false, std::memory_order_release);
        if (!passes && !(passes = FramePassesExpression(header, bytes))) return true;
        streamBatch.Open();
        if (!tracing.load(std::memory_order_acquire)) {
            streamBatch.Close();
            return true;
        }
        if (receiveSide.ringHasRoom == nullptr || receiveSide.ringHasRoom()) {
            DeliverCapturedFrame(stream.glue, header, bytes);
            streamBatch.Delivered();
            return true;
        }
        streamBatch.Close();
        if (!WaitForRingRoom(streamThread)) return false;
    }
}

// Says once, for the status screen, that no more frames will come. A
// record cut short is the usual end of a writer that was killed; libpcap's
// reason runs on after a semicolon with byte counts, of which the row
// keeps the clause before it.
void NoteEnd(int status, uint32_t frames) {
    char text[SOURCE_MESSAGE_SIZE];
    int used = std::snprintf(text, sizeof text, "the stream on %.120s ended after %u frame%s", stream.name, frames,
                             frames == 1 ? "" : "s");
    if (status != PCAP_ERROR_BREAK && used > 0 && static_cast<size_t>(used) < sizeof text) {
        const char* reason = pcap_geterr(stream.capture);
        const char* semicolon = std::strchr(reason, ';');
        int length = semicolon != nullptr ? static_cast<int>(semicolon - reason) : static_cast<int>(std::strlen(reason));
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used), ": %.*s", length, reason);
    }
    SetSourceNotice(text);
}

// The reading thread, from the header to the stream's end.
void StreamFrames() {
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    uint32_t frames = 0;
    int status = 0;
    while ((status = pcap_next_ex(stream.capture, &header, &bytes)) == 1) {
        if (DeliveredLength(*header) == 0) continue;  // claims no bytes: no frame
        TakeFileSeconds(stream.capture, header);
        ++frames;
        if (!DeliverIfTracing(*header, bytes)) return;
    }
    streamBatch.Close();
    if (StopRequested(streamThread)) return;
    NoteEnd(status, frames);
    cutShort.store(status != PCAP_ERROR_BREAK, std::memory_order_release);
    ended.store(true, std::memory_order_release);
}

// Waits until the reading thread is in no delivery: it delivers only with
// the gate held, and looks at `tracing` after taking it.
void PassThroughGate() { std::lock_guard<std::mutex> pass(InterruptGate()); }
}  // namespace

bool IsCaptureStream(const char* path) {
    if (std::strcmp(path, "-") == 0) return true;
    struct stat status {};
    return stat(path, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

bool OpenReplayStream(const char* path, char* message, size_t size) {
    CloseReplayStream();
    NameStream(path);
    opening = true;
    stream.fd = OpenStreamDescriptor(path);
    if (stream.fd < 0) {
        if (OpenAbandoned()) std::snprintf(message, size, "stopped while waiting for the writer of %s", stream.name);
        else std::snprintf(message, size, "cannot open %s: %s", stream.name, std::strerror(errno));
        opening = false;
        return false;
    }
    stream.capture = OpenStreamCapture(message, size);
    if (stream.capture == nullptr) {
        if (OpenAbandoned()) std::snprintf(message, size, "stopped while waiting for the header of %s", stream.name);
        opening = false;
        CloseReplayStream();
        return false;
    }
    opening = false;
    cutShort.store(false, std::memory_order_release);
    ended.store(false, std::memory_order_release);
    ClearSourceNotice();
    if (!StartSourceThread(streamThread, StreamFrames)) {
        std::snprintf(message, size, "cannot start the thread that reads %s", stream.name);
        CloseReplayStream();
        return false;
    }
    // The thread waits in a read that only the stop ends: it must be
    // stopped before the program's end, however the program ends.
    static bool closedAtExit = false;
    if (!closedAtExit) closedAtExit = std::atexit(CloseReplayStream) == 0;
    return true;
}

void CloseReplayStream() {
    tracing.store(false, std::memory_order_release);
    StopSourceThread(streamThread);
    if (stream.capture != nullptr) pcap_close(stream.capture);  // closes only the stdio side
    stream.capture = nullptr;
    if (stream.fd >= 0) close(stream.fd);
    stream.fd = -1;
    stream.glue = nullptr;
}

bool ReplayStreamOpen() { return stream.capture != nullptr; }

void KeepStreamForFirstTrace(bool keep) { keepForFirstTrace.store(keep, std::memory_order_release); }

void StartStreamDelivery(ReceiveGlue glue) {
    StopStreamDelivery();
    stream.glue = glue;
    tracing.store(true, std::memory_order_release);
}

void StopStreamDelivery() {
    tracing.store(false, std::memory_order_release);
    PassThroughGate();
}

bool ReplayStreamEnded() { return ended.load(std::memory_order_acquire); }

bool ReplayStreamCutShort() { return cutShort.load(std::memory_order_acquire); }

void SetStreamOpenStop(bool (*stopped)()) { openStop = stopped; }
