// The buffer-pool file loader on any file, through every way the program
// reads one: Get into a pool of any frame size (the file's and the pool's
// sizes paired as they come, so records are cut or padded, and a version
// 1.0 file meets pools below 32 bytes), `report` and `convert` into the
// file's own frame size (0 to 1514, read by name through OpenInput, so that
// a version 1.0 file must pass its check of every record), convert's reading
// a chunk of 256 records at a time, and its reading of a file held in memory
// with the records left where they lie. Every pool's records are exact-size
// allocations; after each load every held frame is read as PoolHeldBytes
// counts it. The readers must agree with the file's size on how many
// records it holds whole, whatever its header's count says. Input layout:
//   0..1  the Get pool's frame size, little-endian, as 20 + value % 1495
//   2     the Get pool's records: 1 + value % 40
//   3     bit 0: the pools wrap; bit 1: report's record test refuses the
//         records whose first held frame byte is odd (as a capture filter
//         expression refuses frames), so a refused record is read aside
//   4     the Get stop: the progress test stops the load at its value-th
//         call (0: never)
//   5..   the file's bytes
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/pool_input.h"
#include "capture/buffer_pool.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "fuzz/exact_pool.h"
#include "fuzz/scratch_file.h"
#include "shell/options.h"

namespace {
constexpr size_t kSettings = 5;
constexpr uint16_t kConvertChunk = 256;  // convert's records at a time from disk

DataFile getFile;
DataFile memoryFile;
unsigned stopAt = 0;
unsigned progressCalls = 0;

bool StopWhenAsked(uint16_t) { return stopAt == 0 || ++progressCalls < stopAt; }
bool GoOn(uint16_t) { return true; }
bool EvenFirstByte(const FrameRecord* record, uint16_t held) {
    return held == 0 || (RecordBytes(record)[REC_DATA] & 1) == 0;
}

// Get: the pool keeps its own frame size; a file it cannot take leaves it
// as it was.
void Get(const char* path, uint16_t frameSize, uint16_t count, bool wrap) {
    MakeExactPool(frameSize, count, wrap);
    if (DataFileOpenRead(&getFile, path) != 0) std::abort();
    PoolFileLayout layout{};
    if (ReadPoolFileLayout(&getFile, &layout) == PoolLoadStatus::Loaded) {
        ReadFileDate(path, &CaptureDate);
        progressCalls = 0;
        LoadPoolRecords(&getFile, layout, StopWhenAsked);
    } else if (bufferPool.heldCount != 0) {
        std::abort();
    }
    DataFileClose(&getFile);
    TouchHeldFrames();
}

// `report`: a pool one record larger than the file needs, so that it
// never wraps unless the file holds more than 10000.
void Report(const char* path, bool wrap, bool refuseOdd) {
    InputFile input{};
    if (!OpenInput("report", path, &input)) return;
    if (input.kind == InputKind::PoolFile) {
        const uint16_t records = PoolFileRecords(input, 1);
        MakeExactPool(input.layout.frameSize, records, wrap);
        ReadInputDate(input, &CaptureDate);
        LoadPoolRecords(input.poolFile, input.layout, GoOn, refuseOdd ? EvenFirstByte : nullptr);
        TouchHeldFrames();
        const uint64_t whole = WholeRecords(input);
        if (!refuseOdd && whole < records && bufferPool.heldCount != whole) std::abort();
        PoolFileCutShort(input);
    }
    CloseInput(&input);
}

// `convert` into pcap: a chunk of records at a time, each load going on
// where the last one stopped, until a load does not fill the pool.
void ConvertInChunks(const char* path) {
    InputFile input{};
    if (!OpenInput("convert", path, &input)) return;
    if (input.kind == InputKind::PoolFile) {
        MakeExactPool(input.layout.frameSize, kConvertChunk, false);
        uint64_t frames = 0;
        for (;;) {
            LoadPoolRecords(input.poolFile, input.layout, GoOn);
            TouchHeldFrames();
            frames += bufferPool.heldCount;
            if (bufferPool.heldCount < bufferPool.allocatedCount) break;
        }
        if (frames != WholeRecords(input)) std::abort();
    }
    CloseInput(&input);
}

// `convert` of a file read ahead into memory: the pool's records lie in
// the file's bytes, at most 10000 at a time.
void ConvertFromMemory(const char* path, const uint8_t* bytes, size_t size) {
    std::unique_ptr<uint8_t[]> image(new uint8_t[size == 0 ? 1 : size]);
    for (size_t i = 0; i < size; ++i) image[i] = bytes[i];
    DataFileAttachMemory(&memoryFile, image.get(), size);
    InputFile input{};
    if (!OpenPoolFileAt("convert", path, &memoryFile, &input)) return;
    FreeExactPool();
    uint64_t frames = 0;
    for (;;) {
        const int64_t left = (DataFileSize(&memoryFile) - memoryFile.position) / input.layout.recordSize;
        if (left <= 0) break;
        const uint16_t count = left > kMaxFrames ? kMaxFrames : static_cast<uint16_t>(left);
        PointPoolAt(image.get() + memoryFile.position, input.layout.frameSize, count);
        LoadPoolRecords(&memoryFile, input.layout, GoOn);
        TouchHeldFrames();
        frames += bufferPool.heldCount;
        ForgetPoolRecords();
    }
    if (frames != WholeRecords(input)) std::abort();
    CloseInput(&input);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettings) return 0;
    const auto getFrameSize = static_cast<uint16_t>(kMinFrameSize + (data[0] | data[1] << 8) % 1495);
    const auto getCount = static_cast<uint16_t>(1 + data[2] % 40);
    const bool wrap = (data[3] & 1) != 0;
    const bool refuseOdd = (data[3] & 2) != 0;
    stopAt = data[4];
    const uint8_t* file = data + kSettings;
    const size_t fileSize = size - kSettings;
    const char* path = WriteScratchFile("pool.log", file, fileSize);

    Get(path, getFrameSize, getCount, wrap);
    Report(path, wrap, refuseOdd);
    ConvertInChunks(path);
    ConvertFromMemory(path, file, fileSize);
    FreeExactPool();
    return 0;
}
