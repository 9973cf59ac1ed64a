#include "app/pool_input.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "capture/buffer_pool.h"

namespace {
constexpr uint32_t kLongestLength = 65535;  // what a record's 16-bit length says, as the live source caps it

constexpr size_t kCaptureBuffer = 1 << 20;
constexpr size_t kPopulateAtLeast = 1 << 20;  // below, the pages come soon enough on their own

// The headless pool's records lie in one block, one after the other.
struct HeadlessBlock {
    uint8_t* base;
    size_t length;
    std::thread populate;
};
// Never destroyed: a process that ends while the helper runs must not end
// in the destructor of a thread still joinable.
HeadlessBlock& headlessBlock = *new HeadlessBlock{};

void PopulateBlock(void* base, size_t length) {
    // Pages made without touching them, so that the records filled
    // meanwhile are not raced; where the kernel cannot, they come as used.
    madvise(base, length, MADV_POPULATE_WRITE);
}

DataFile inputPoolFile;

bool IsCaptureMagic(const uint8_t* head, size_t got) {
    if (got < 4) return false;
    uint32_t little = static_cast<uint32_t>(head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24);
    return little == 0xA1B2C3D4u || little == 0xD4C3B2A1u || little == 0xA1B23C4Du || little == 0x4D3CB2A1u ||
           little == 0x0A0D0D0Au;
}

bool OpenCapture(const char* command, const char* path, InputFile* input) {
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, std::strerror(errno));
        return false;
    }
    // libpcap reads each record in two calls: a large buffer keeps them
    // from costing a system call every few frames.
    static char buffer[kCaptureBuffer];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t* capture = pcap_fopen_offline(stream, error);
    if (capture == nullptr) {
        std::fclose(stream);
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, error);
        return false;
    }
    int linkType = pcap_datalink(capture);
    if (linkType != DLT_EN10MB) {
        const char* name = pcap_datalink_val_to_name(linkType);
        std::fprintf(stderr, "lens %s: cannot read %s: its link type %d (%s) is not Ethernet\n", command, path,
                     linkType, name != nullptr ? name : "unknown");
        pcap_close(capture);
        return false;
    }
    input->kind = InputKind::Capture;
    input->capture = capture;
    return true;
}

}  // namespace

bool OpenPoolFileAt(const char* command, const char* path, DataFile* file, InputFile* input) {
    *input = {};
    input->path = path;
    // A version 1.0 file needs 32 frame bytes, which the pool sized for
    // it always has.
    uint16_t frameSize = bufferPool.frameSize;
    bufferPool.frameSize = kMaxFrameSize;
    PoolLoadStatus status = ReadPoolFileLayout(file, &input->layout);
    bufferPool.frameSize = frameSize;
    if (status == PoolLoadStatus::HeaderError) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, std::strerror(file->error));
        return false;
    }
    if (status != PoolLoadStatus::Loaded) {
        std::fprintf(stderr, "lens %s: cannot read %s: damaged header or shorter than 16 bytes\n", command, path);
        return false;
    }
    input->kind = InputKind::PoolFile;
    input->poolFile = file;
    return true;
}

bool OpenInput(const char* command, const char* path, InputFile* input) {
    *input = {};
    input->path = path;
    if (int error = DataFileOpenRead(&inputPoolFile, path); error != 0) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, std::strerror(error));
        return false;
    }
    uint8_t head[4] = {};
    size_t got = DataFileRead(&inputPoolFile, head, sizeof head);
    if (inputPoolFile.failed || !DataFileRewind(&inputPoolFile)) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, std::strerror(inputPoolFile.error));
        DataFileClose(&inputPoolFile);
        return false;
    }
    if (IsCaptureMagic(head, got)) {
        DataFileClose(&inputPoolFile);
        return OpenCapture(command, path, input);
    }
    if (OpenPoolFileAt(command, path, &inputPoolFile, input)) return true;
    DataFileClose(&inputPoolFile);
    return false;
}

void CloseInput(InputFile* input) {
    if (input->kind == InputKind::PoolFile && input->poolFile != nullptr) DataFileClose(input->poolFile);
    if (input->capture != nullptr) pcap_close(input->capture);
    input->capture = nullptr;
    input->poolFile = nullptr;
}

uint16_t PoolFileRecords(const InputFile& input, uint16_t extra) {
    int64_t size = DataFileSize(input.poolFile);
    int64_t records = (size - (input.layout.oldVersion ? 0 : 16)) / input.layout.recordSize + extra;
    if (size < 0 || records > kMaxFrames) return kMaxFrames;
    return records < 1 ? 1 : static_cast<uint16_t>(records);
}

uint16_t CaptureFrameSize(pcap_t* capture, uint16_t asked) {
    if (asked != 0) return asked;
    int snapshot = pcap_snapshot(capture);
    if (snapshot <= 0 || snapshot > kMaxFrameSize) return kMaxFrameSize;
    return snapshot < kMinFrameSize ? kMinFrameSize : static_cast<uint16_t>(snapshot);
}

bool SizeHeadlessPool(const char* command, uint16_t frameSize, uint16_t count, bool wrap) {
    FreeHeadlessPool();
    size_t length = size_t{count} * (frameSize + kRecordHeaderSize);
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        std::fprintf(stderr, "lens %s: Ran Out of MEMORY\n", command);
        return false;
    }
    headlessBlock.base = static_cast<uint8_t*>(base);
    headlessBlock.length = length;
    // Fresh memory costs the kernel about what reading the input does: a
    // helper makes the pages while the first records are being filled.
    if (length >= kPopulateAtLeast) headlessBlock.populate = std::thread(PopulateBlock, base, length);
    PointPoolAt(headlessBlock.base, frameSize, count);
    bufferPool.wrapEnabled = wrap ? 1 : 0;
    UpdateHeldFrames();
    return true;
}

void FreeHeadlessPool() {
    ForgetPoolRecords();
    if (headlessBlock.populate.joinable()) headlessBlock.populate.join();
    if (headlessBlock.base != nullptr) munmap(headlessBlock.base, headlessBlock.length);
    headlessBlock.base = nullptr;
    headlessBlock.length = 0;
}

void PointPoolAt(uint8_t* at, uint16_t frameSize, uint16_t count) {
    bufferPool.frameSize = frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(frameSize + kRecordHeaderSize);
    for (uint16_t i = 0; i < count; ++i, at += bufferPool.recordSize) FrameTable[i] = reinterpret_cast<FrameRecord*>(at);
    bufferPool.allocatedCount = count;
    Bufclear();
    UpdateHeldFrames();
}

void ForgetPoolRecords() {
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) FrameTable[i] = nullptr;
    bufferPool.allocatedCount = 0;
}

const std::tm& LocalTimeOf(time_t seconds) {
    static time_t cachedSecond = -1;
    static std::tm cached{};
    if (seconds != cachedSecond) {
        localtime_r(&seconds, &cached);
        cachedSecond = seconds;
    }
    return cached;
}

uint16_t FillRecord(FrameRecord* record, uint16_t frameSize, const pcap_pkthdr& header, const uint8_t* bytes) {
    const std::tm& local = LocalTimeOf(header.ts.tv_sec);
    record->hour = static_cast<uint8_t>(local.tm_hour);
    record->minute = static_cast<uint8_t>(local.tm_min);
    record->second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    long hundredths = header.ts.tv_usec / 10000;
    record->hundredths = static_cast<uint8_t>(hundredths < 0 ? 0 : hundredths > 99 ? 99 : hundredths);
    uint32_t length = header.len < kLongestLength ? header.len : kLongestLength;
    SetRecordLength(record, static_cast<uint16_t>(length));
    record->marks = 0;
    record->reserved = 0;
    uint32_t held = header.caplen < frameSize ? header.caplen : frameSize;
    if (held > length) held = length;
    uint8_t* data = RecordData(record);
    std::memcpy(data, bytes, held);
    std::memset(data + held, 0, frameSize - held);
    return static_cast<uint16_t>(held);
}

bool StoreCapturedFrame(const pcap_pkthdr& header, const uint8_t* bytes) {
    BufferPool& pool = bufferPool;
    if (pool.nextIndex >= pool.allocatedCount) return false;
    FrameCaptured[pool.nextIndex] = FillRecord(FrameTable[pool.nextIndex], pool.frameSize, header, bytes);
    if (pool.nextIndex == 0 && pool.notWrapped) SaveBaseTime();
    if (++pool.nextIndex == pool.allocatedCount && pool.wrapEnabled != 0) {
        pool.earlierPasses += pool.allocatedCount;
        pool.notWrapped = false;
        pool.nextIndex = 0;
    }
    return true;
}
