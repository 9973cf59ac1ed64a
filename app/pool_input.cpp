#include "app/pool_input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "adapter/pcap/capture_reader.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "platform/os.h"
#include "platform/temporaries.h"

namespace {
constexpr uint32_t kLongestLength = 65535;  // what a record's 16-bit length says, as the live source caps it

constexpr size_t kCaptureBuffer = 1 << 20;
constexpr size_t kPopulateAtLeast = 1 << 20;  // below, the pages come soon enough on their own

// The headless pool's records lie in one block, one after the other.
struct HeadlessBlock {
    uint8_t* base;
    size_t length;
    std::thread populate;
    std::mutex mutex;
    std::condition_variable given;
    bool givenBack;  // the block goes: the helper may end
};
// Never destroyed: a process that ends while the helper runs must not end
// in the destructor of a thread still joinable.
HeadlessBlock& headlessBlock = *new HeadlessBlock{};

// The helper stays until the block is given back, so it is over only once
// joined: an end by a signal (in the middle of a report, say) joins
// nothing, and ThreadSanitizer counts a helper over and not joined a leak.
void PopulateBlock(void* base, size_t length) {
    // Pages made without touching them, so that the records filled
    // meanwhile are not raced; where the kernel cannot, they come as used.
    madvise(base, length, MADV_POPULATE_WRITE);
    std::unique_lock<std::mutex> lock(headlessBlock.mutex);
    headlessBlock.given.wait(lock, [] { return headlessBlock.givenBack; });
}

// OpenInput hands out a pointer to this object, so the input stays usable after the call returns,
// until the next OpenInput takes it over.
DataFile inputPoolFile;

// Compressed files are told by the name of their compression.
struct Compression {
    const char* name;
    uint8_t magic[6];
    size_t length;
};
const Compression kCompressions[] = {
    {"gzip", {0x1F, 0x8B}, 2},
    {"xz", {0xFD, '7', 'z', 'X', 'Z', 0}, 6},
    {"bzip2", {'B', 'Z', 'h'}, 3},
    {"zstd", {0x28, 0xB5, 0x2F, 0xFD}, 4},
};

const char* CompressionOf(const uint8_t* head, size_t got) {
    for (const Compression& compression : kCompressions)
        if (got >= compression.length && std::memcmp(head, compression.magic, compression.length) == 0)
            return compression.name;
    return nullptr;
}

bool IsOldRecord(const uint8_t* record) {
    uint16_t length = static_cast<uint16_t>(record[36] | record[37] << 8);
    return record[32] < 24 && record[33] < 60 && record[34] < 60 && record[35] < 100 && length <= kMaxFrameSize;
}

constexpr size_t kOldRecordsAtATime = 256;

// A version 1.0 file has no marker of its own: it is told by its records,
// which are whole, each with a time of day and a length that a frame can
// have. nullptr when the file is one (it is then at its start), else why
// it is refused.
const char* WhyNotOldPoolFile(DataFile* file) {
    int64_t size = DataFileSize(file);
    static uint8_t chunk[kOldRecordSize * kOldRecordsAtATime];
    size_t got = DataFileRead(file, chunk, sizeof chunk);
    if (file->failed) return std::strerror(file->error);
    static char reason[80];
    if (const char* compression = CompressionOf(chunk, got)) {
        std::snprintf(reason, sizeof reason, "compressed with %s: uncompress it first", compression);
        return reason;
    }
    const char* notOne = "neither a capture (pcap, pcapng) nor a buffer-pool file";
    if (size <= 0 || size % kOldRecordSize != 0) return notOne;
    for (;;) {
        for (size_t at = 0; at + kOldRecordSize <= got; at += kOldRecordSize)
            if (!IsOldRecord(chunk + at)) return notOne;
        if (got < sizeof chunk) break;
        got = DataFileRead(file, chunk, sizeof chunk);
        if (file->failed) return std::strerror(file->error);
    }
    return DataFileRewind(file) ? nullptr : std::strerror(file->error);
}

// The bytes of a buffer-pool file after its header (a 1.0 file has none).
int64_t RecordBytesIn(const DataFile* file, const PoolFileLayout& layout) {
    return DataFileSize(file) - (layout.oldVersion ? 0 : static_cast<int64_t>(sizeof(PoolHeader)));
}

// A file of the current version whose first record is not whole is
// damaged from its start, as a capture whose first record cannot be read.
bool FirstRecordCutShort(const DataFile* file, const PoolFileLayout& layout) {
    int64_t records = RecordBytesIn(file, layout);
    return !layout.oldVersion && records > 0 && records < layout.recordSize;
}

// The bytes are put together as a little-endian number whatever the machine, so both byte orders
// of a pcap magic are listed: D4 C3 B2 A1 in the file gives 0xA1B2C3D4. The last value reads the
// same both ways. A file shorter than four bytes is no capture and goes on to the buffer-pool
// reader.
bool IsCaptureMagic(const uint8_t* head, size_t got) {
    if (got < 4) return false;
    uint32_t little = static_cast<uint32_t>(head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24);
    return little == 0xA1B2C3D4u || little == 0xD4C3B2A1u || little == 0xA1B23C4Du || little == 0x4D3CB2A1u ||
           little == 0x0A0D0D0Au;
}

// The capture libpcap reads from `stream`, `path` naming it in messages.
bool OpenCaptureStream(const char* command, const char* path, std::FILE* stream, InputFile* input) {
    char message[PATH_MAX + PCAP_ERRBUF_SIZE];
    pcap_t* capture = OpenEthernetStream(stream, "read", path, message, sizeof message);
    if (capture == nullptr) {
        std::fprintf(stderr, "lens %s: %s\n", command, message);
        return false;
    }
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int first = pcap_next_ex(capture, &header, &bytes);
    if (first != 1 && first != PCAP_ERROR_BREAK) {
        std::fprintf(stderr, "lens %s: cannot read %s: its first frame is damaged: %s\n", command, path,
                     pcap_geterr(capture));
        pcap_close(capture);
        return false;
    }
    input->kind = InputKind::Capture;
    input->capture = capture;
    input->firstRead = first;
    if (first == 1) {
        input->firstHeader = *header;
        input->firstBytes = bytes;
    }
    return true;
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
    return OpenCaptureStream(command, path, stream, input);
}

// --- Standard input -----------------------------------------------------------

constexpr const char* kStandardInputName = "standard input";
// Enough of the first bytes to tell a capture or a compressed file.
constexpr size_t kHeadBytes = 6;
constexpr size_t kStandardInputChunk = 1 << 16;

// Standard input is read once: convert checks its inputs before it reads
// them in turn, and both openings are one. Never destroyed, like the
// stream libpcap may still hold at the end.
struct StandardInput {
    bool opened;
    InputFile capture;  // as it was opened; a capture as the last CloseInput left it
    std::vector<uint8_t> bytes;  // the head, then a buffer-pool file whole
    size_t headGiven;  // of the head, the bytes already handed to libpcap
    DataFile file;     // a buffer-pool file, over `bytes`
};
StandardInput& standardInput = *new StandardInput{};

// Reads standard input until `bytes` holds `want` or it ends; false when a
// read fails.
bool ReadStandardInput(size_t want) {
    std::vector<uint8_t>& bytes = standardInput.bytes;
    while (bytes.size() < want) {
        size_t had = bytes.size();
        size_t chunk = want - had < kStandardInputChunk ? want - had : kStandardInputChunk;
        bytes.resize(had + chunk);
        ssize_t got = read(STDIN_FILENO, bytes.data() + had, chunk);
        bytes.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0) return true;
        if (got < 0 && errno != EINTR) return false;
    }
    return true;
}

// libpcap's stdio read: the head read already, then standard input itself.
ssize_t ReadCaptureStream(void*, char* buffer, size_t size) {
    size_t head = standardInput.bytes.size() - standardInput.headGiven;
    if (head > 0) {
        size_t given = head < size ? head : size;
        std::memcpy(buffer, standardInput.bytes.data() + standardInput.headGiven, given);
        standardInput.headGiven += given;
        return static_cast<ssize_t>(given);
    }
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool OpenStandardCapture(const char* command, InputFile* input) {
    cookie_io_functions_t functions = {ReadCaptureStream, nullptr, nullptr, nullptr};
    std::FILE* stream = fopencookie(nullptr, "rb", functions);
    if (stream == nullptr) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, kStandardInputName, std::strerror(errno));
        return false;
    }
    // Its own buffer: a file convert opens meanwhile uses the other.
    static char buffer[kCaptureBuffer];
    setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    return OpenCaptureStream(command, kStandardInputName, stream, input);
}

// A buffer-pool file, read whole: it is then told and read as a file in
// memory is.
bool OpenStandardPoolFile(const char* command, InputFile* input) {
    if (const char* compression = CompressionOf(standardInput.bytes.data(), standardInput.bytes.size())) {
        std::fprintf(stderr, "lens %s: cannot read %s: compressed with %s: uncompress it first\n", command,
                     kStandardInputName, compression);
        return false;
    }
    if (!ReadStandardInput(static_cast<size_t>(kLargestPoolFile) + 1)) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, kStandardInputName, std::strerror(errno));
        return false;
    }
    if (standardInput.bytes.size() > static_cast<size_t>(kLargestPoolFile)) {
        std::fprintf(stderr, "lens %s: cannot read %s: neither a capture (pcap, pcapng) nor a buffer-pool file, "
                             "which holds at most %lld bytes\n",
                     command, kStandardInputName, static_cast<long long>(kLargestPoolFile));
        return false;
    }
    DataFileAttachMemory(&standardInput.file, standardInput.bytes.data(), standardInput.bytes.size());
    return OpenPoolFileAt(command, kStandardInputName, &standardInput.file, input);
}

bool OpenStandardInput(const char* command, InputFile* input) {
    StandardInput& in = standardInput;
    if (in.opened && in.capture.kind == InputKind::Capture) {
        *input = in.capture;
        return true;
    }
    if (in.opened) {
        DataFileAttachMemory(&in.file, in.bytes.data(), in.bytes.size());
        return OpenPoolFileAt(command, kStandardInputName, &in.file, input);
    }
    // A terminal there is a mistake: nothing would come but what is typed.
    if (isatty(STDIN_FILENO) == 1) {
        std::fprintf(stderr, "lens %s: cannot read %s: it is a terminal (pipe a capture into it)\n", command,
                     kStandardInputName);
        return false;
    }
    in.bytes.reserve(kStandardInputChunk);  // never empty storage: a file in memory has an address
    if (!ReadStandardInput(kHeadBytes)) {
        std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, kStandardInputName, std::strerror(errno));
        return false;
    }
    bool capture = IsCaptureMagic(in.bytes.data(), in.bytes.size());
    if (!(capture ? OpenStandardCapture(command, input) : OpenStandardPoolFile(command, input))) return false;
    in.opened = true;
    in.capture = *input;
    in.capture.standardInput = true;
    in.capture.path = kStandardInputName;
    return true;
}
}  // namespace

bool IsStandardInput(const char* path) { return std::strcmp(path, "-") == 0; }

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
    if (input->layout.oldVersion) {
        if (const char* reason = WhyNotOldPoolFile(file)) {
            std::fprintf(stderr, "lens %s: cannot read %s: %s\n", command, path, reason);
            return false;
        }
    } else if (FirstRecordCutShort(file, input->layout)) {
        std::fprintf(stderr, "lens %s: cannot read %s: damaged: its first record is cut short\n", command, path);
        return false;
    }
    input->kind = InputKind::PoolFile;
    input->poolFile = file;
    return true;
}

bool OpenInput(const char* command, const char* path, InputFile* input) {
    *input = {};
    input->path = path;
    if (IsStandardInput(path)) {
        bool opened = OpenStandardInput(command, input);
        input->path = kStandardInputName;
        input->standardInput = true;
        return opened;
    }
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
    if (input->standardInput) {
        if (input->kind == InputKind::Capture) standardInput.capture = *input;
        input->capture = nullptr;
        input->poolFile = nullptr;
        return;
    }
    if (input->kind == InputKind::PoolFile && input->poolFile != nullptr) DataFileClose(input->poolFile);
    if (input->capture != nullptr) pcap_close(input->capture);
    input->capture = nullptr;
    input->poolFile = nullptr;
}

void ReadInputDate(const InputFile& input, OsDate* date) {
    OsGetDate(date);
    if (!input.standardInput) {
        ReadFileDate(input.path, date);
        return;
    }
    struct stat status {};
    if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return;
    OsTime time{};
    OsLocalDateTime(status.st_mtime, date, &time);
}

CaptureRead NextCaptureFrame(InputFile* input, pcap_pkthdr** header, const u_char** bytes) {
    int got = input->firstRead;
    if (got != 0) {
        input->firstRead = 0;
        *header = &input->firstHeader;
        *bytes = input->firstBytes;
    } else {
        got = pcap_next_ex(input->capture, header, bytes);
    }
    if (got == 1) {
        TakeFileSeconds(input->capture, *header);
        ++input->framesRead;
        return CaptureRead::Frame;
    }
    if (got == PCAP_ERROR_BREAK) return CaptureRead::End;
    std::FILE* stream = pcap_file(input->capture);
    return stream != nullptr && std::ferror(stream) != 0 ? CaptureRead::Failed : CaptureRead::CutShort;
}

uint64_t WholeRecords(const InputFile& input) {
    int64_t records = RecordBytesIn(input.poolFile, input.layout);
    return records > 0 ? static_cast<uint64_t>(records / input.layout.recordSize) : 0;
}

bool PoolFileCutShort(const InputFile& input) {
    if (DataFileSize(input.poolFile) < 0) return false;
    return RecordBytesIn(input.poolFile, input.layout) % input.layout.recordSize != 0;
}

void WarnCutShort(const char* command, const InputFile& input, uint64_t frames, const char* reason) {
    // libpcap's reason runs on after a semicolon with byte counts.
    const char* semicolon = reason != nullptr ? std::strchr(reason, ';') : nullptr;
    int length = reason == nullptr ? 0 : semicolon != nullptr ? static_cast<int>(semicolon - reason)
                                                               : static_cast<int>(std::strlen(reason));
    std::fprintf(stderr, "lens %s: %s is cut short after %llu intact frame%s%s%.*s%s: those are kept\n", command,
                 input.path, static_cast<unsigned long long>(frames), frames == 1 ? "" : "s", length > 0 ? " (" : "",
                 length, reason != nullptr ? reason : "", length > 0 ? ")" : "");
}

uint16_t PoolFileRecords(const InputFile& input, uint16_t extra) {
    int64_t size = DataFileSize(input.poolFile);
    int64_t records = RecordBytesIn(input.poolFile, input.layout) / input.layout.recordSize + extra;
    if (size < 0 || records > kMaxFrames) return kMaxFrames;
    return records < 1 ? 1 : static_cast<uint16_t>(records);
}

// `asked` is taken as it is, so its range is the caller's matter. Only the snapshot length is
// fitted: 10 gives the minimum, 0 or 262144 the maximum.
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
    if (length >= kPopulateAtLeast) {
        sigset_t before;
        PlatformBlockEndingSignals(&before);  // the handler runs on the main thread only
        headlessBlock.populate = std::thread(PopulateBlock, base, length);
        PlatformRestoreSignals(&before);
    }
    PointPoolAt(headlessBlock.base, frameSize, count);
    bufferPool.wrapEnabled = wrap ? 1 : 0;
    UpdateHeldFrames();
    return true;
}

void FreeHeadlessPool() {
    ForgetPoolRecords();
    if (headlessBlock.populate.joinable()) {
        {
            std::lock_guard<std::mutex> lock(headlessBlock.mutex);
            headlessBlock.givenBack = true;
        }
        headlessBlock.given.notify_all();
        headlessBlock.populate.join();
        headlessBlock.givenBack = false;
    }
    if (headlessBlock.base != nullptr) munmap(headlessBlock.base, headlessBlock.length);
    headlessBlock.base = nullptr;
    headlessBlock.length = 0;
}

// Record i starts at `at` + i * recordSize, so the memory must hold `count` times recordSize bytes
// and stay there until ForgetPoolRecords.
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

uint16_t FillRecord(FrameRecord* record, uint16_t frameSize, const pcap_pkthdr& header, const uint8_t* bytes) {
    OsDate date{};
    OsTime time{};
    OsStampTime(header.ts.tv_sec, header.ts.tv_usec, &date, &time);
    record->hour = time.hour;
    record->minute = time.minute;
    record->second = time.second;
    record->hundredths = time.hundredths;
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
