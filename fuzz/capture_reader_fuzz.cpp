// The capture readers on any bytes, written as a capture file (pcap or
// pcapng, or anything else) in a scratch directory: the file replay at top
// speed, chosen as `-r` chooses it (its header and first record checked)
// and traced into a wrapping pool of records of the input's frame size;
// the same bytes as a stream through a pipe (`-r` of a FIFO or /dev/fd/N),
// read by the stream's thread into the same pool; and `lens convert` of
// the file into pcap or into a series of buffer-pool files, in the scratch
// directory. Every record a trace stores must claim bytes and hold no more
// captured bytes than its length, the file and the stream must leave the
// same records; AddressSanitizer watches every read.
// Input layout:
//   0..1   the pool's frame size, 20 + (value % 1495), little-endian
//   2      bit 0: convert into NAME.log files, else into pcap; bit 1: with
//          --frame-size of the pool's; bits 2..7: a .log file's records - 1
//   3..    the capture file, every byte of it
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/pcap/interface_list.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/pcap/replay_stream.h"
#include "adapter/source_notice.h"
#include "app/convert_command.h"
#include "capture/buffer_pool.h"
#include "capture/receive.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "platform/far_heap.h"

namespace {
constexpr size_t kFixedBytes = 3;
constexpr uint16_t kPoolRecords = 16;  // small: the pool wraps on most inputs
constexpr int kPipeBytes = 1 << 20;    // holds any input the runs are given (-max_len)

std::string directory;
std::string capturePath;

bool WriteCaptureFile(const uint8_t* bytes, size_t size) {
    std::FILE* file = std::fopen(capturePath.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// What a trace left in the pool: how many frames it stored, and the held
// frames oldest first, each its header, its captured count and its held
// bytes.
struct TracedPool {
    bool traced;
    uint64_t stored;
    std::vector<std::vector<uint8_t>> records;
    bool operator==(const TracedPool&) const = default;
};

// Every record the trace kept claims bytes and holds no more captured
// bytes than its length says the frame had.
TracedPool HeldRecords() {
    UpdateHeldFrames();
    TracedPool pool{true, uint64_t{bufferPool.earlierPasses} + bufferPool.nextIndex, {}};
    uint16_t index = bufferPool.oldestIndex;
    for (uint16_t i = 0; i < bufferPool.heldCount; ++i, index = PoolFollowing(index)) {
        uint16_t length = RecordLength(FrameTable[index]);
        if (length == 0) std::abort();
        if (FrameCaptured[index] != kAllCaptured && FrameCaptured[index] > length) std::abort();
        uint16_t held = PoolHeldBytes(index);
        if (held > bufferPool.frameSize) std::abort();
        const uint8_t* bytes = RecordBytes(FrameTable[index]);
        std::vector<uint8_t> record(bytes, bytes + kRecordHeaderSize + held);
        record.push_back(static_cast<uint8_t>(FrameCaptured[index]));
        record.push_back(static_cast<uint8_t>(FrameCaptured[index] >> 8));
        pool.records.push_back(record);
    }
    return pool;
}

// One trace of the chosen source, as `lens record` runs it, until the
// source has delivered everything and the ring is empty.
TracedPool TraceChosenSource(uint16_t frameSize) {
    TracedPool pool{};
    if (!SizePoolWithoutScreen(frameSize, kPoolRecords)) std::abort();
    bufferPool.wrapEnabled = 1;
    AdapterFailure failure{};
    if (OpenTrace(&failure)) {
        for (;;) {
            uint32_t moved = 0;
            TraceStep step = StepTrace(UINT32_MAX, &moved);
            if (step == TraceStep::Took || step == TraceStep::Again) continue;
            if (step != TraceStep::Idle || (ReplayEnded() && !RingHoldsFrames())) break;
            WaitForFrame(1000000);
        }
        CloseTrace(&failure, nullptr);
        pool = HeldRecords();
    }
    FreeBufferPool();
    return pool;
}

TracedPool ReplayFile(uint16_t frameSize) {
    char message[SOURCE_MESSAGE_SIZE] = "";
    if (!SelectReplayFile(capturePath.c_str(), message, sizeof message)) {
        if (message[0] == '\0') std::abort();  // a refusal always says why
        return {};
    }
    SetReplayTopSpeed(true);
    return TraceChosenSource(frameSize);
}

// The whole input waits in the pipe, its writing end closed: the stream
// ends where the input does.
TracedPool ReplayStream(const uint8_t* bytes, size_t size, uint16_t frameSize) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
    fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
    bool whole = fcntl(ends[1], F_SETFL, O_NONBLOCK) == 0 &&
                 (size == 0 || write(ends[1], bytes, size) == static_cast<ssize_t>(size));
    close(ends[1]);
    char name[32];
    std::snprintf(name, sizeof name, "/dev/fd/%d", ends[0]);
    char message[SOURCE_MESSAGE_SIZE] = "";
    KeepStreamForFirstTrace(true);
    TracedPool pool{};
    if (whole && SelectReplayFile(name, message, sizeof message)) pool = TraceChosenSource(frameSize);
    else if (whole && message[0] == '\0') std::abort();
    CloseReplayStream();
    close(ends[0]);
    return pool;
}

void Convert(uint8_t flags, uint16_t frameSize) {
    std::string frameSizeOption = "--frame-size=" + std::to_string(frameSize);
    std::string recordsOption = "--records=" + std::to_string(1 + (flags >> 2));
    std::string out = directory + ((flags & 1) != 0 ? "/out.log" : "/out.pcap");
    const char* argv[5] = {};
    int argc = 0;
    if ((flags & 2) != 0) argv[argc++] = frameSizeOption.c_str();
    if ((flags & 1) != 0) argv[argc++] = recordsOption.c_str();
    argv[argc++] = capturePath.c_str();
    argv[argc++] = out.c_str();
    RunConvertCommand(argc, const_cast<char**>(argv));
}

// In memory where the machine has it: convert syncs every file it keeps.
void StartOnce() {
    std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/lens-capture-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory = pattern;
    capturePath = directory + "/in.pcap";
    SetFarHeapBudget(kFarHeapUnlimited);
    ClearAllFilterTables();
    receiveSide = {ReceiveFramesLost, RingHasRoom,      WaitForRoom,        ReceiveBatchBegins,
                   ReceiveBatchEnds,  ReceiveBytesKept, ReceiveSourceWaits, ReceiveFrameTime};
    SelectAdapterDriver(&replayDriver);
    std::atexit([] {
        std::string command = "rm -rf '" + directory + "'";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", directory.c_str());
    });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        StartOnce();
        started = true;
    }
    if (size < kFixedBytes) return 0;
    uint16_t frameSize = static_cast<uint16_t>(kMinFrameSize + (data[0] | data[1] << 8) % (kMaxFrameSize - kMinFrameSize + 1));
    const uint8_t* capture = data + kFixedBytes;
    size_t captureSize = size - kFixedBytes;
    if (!WriteCaptureFile(capture, captureSize)) std::abort();
    TracedPool replayed = ReplayFile(frameSize);
    TracedPool streamed = ReplayStream(capture, captureSize, frameSize);
    // A file and a stream of the same bytes give the same records (a file
    // damaged from its first record is refused; the stream then ends).
    if (replayed.traced && streamed.traced && !(replayed == streamed)) std::abort();
    Convert(data[2], frameSize);
    return 0;
}
