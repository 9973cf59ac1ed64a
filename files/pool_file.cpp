#include "files/pool_file.h"

#include <cstring>

#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "filters/filter_table.h"

namespace {
constexpr uint8_t kPadByte = 0xFF;

bool PoolIsEmpty() { return bufferPool.notWrapped && bufferPool.nextIndex == 0; }

// The held records in display order: from 0 before the first wrap, else a
// whole lap from nextIndex.
uint16_t FirstHeld() {
    // A wrapped pool of 100 with nextIndex 30 starts at slot 30. An index at or past
    // allocatedCount names no slot, so the lap then starts at 0.
    if (bufferPool.notWrapped || bufferPool.nextIndex >= bufferPool.allocatedCount) return 0;
    return bufferPool.nextIndex;
}

uint16_t HeldRecords() {
    if (PoolIsEmpty()) return 0;
    return bufferPool.notWrapped ? bufferPool.nextIndex : bufferPool.allocatedCount;
}

bool WriteHeader(DataFile* file, uint16_t count) {
    poolHeader.frameSize = bufferPool.frameSize;
    poolHeader.recordSize = bufferPool.recordSize;
    poolHeader.heldCount = count;
    return DataFileWrite(file, &poolHeader, sizeof poolHeader);
}

// The 40 bytes of a version 1.0 record in the record's own order: the
// stamp, length and marks first, then the 32 frame bytes; offset 7 keeps
// the byte read there.
void RearrangeOldRecord(uint8_t* record) {
    // The copy is needed because both parts move within the same bytes: old 32 to 38 go to 0 to 6,
    // and old 0 to 31 go to REC_DATA onwards.
    uint8_t old[kOldRecordSize];
    std::memcpy(old, record, sizeof old);
    std::memcpy(record, old + 32, 7);
    std::memcpy(record + REC_DATA, old, kOldFrameSize);
}

uint16_t LittleWord(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// A file's record has no field for the bytes captured: a frame captured
// short of its length and the frame size goes into the file with its
// length as the count captured, so that every reader of the file takes
// exactly the captured bytes as the frame's, and none that never were. Its
// length on the wire is lost. The record in the pool keeps it, unless the
// pool lies in the very memory the file is made in.
bool WriteRecordHolding(DataFile* file, const FrameRecord* record, uint16_t held, uint16_t frameSize) {
    if (held == HeldBytes(record, frameSize)) return DataFileWrite(file, record, frameSize + kRecordHeaderSize);
    FrameRecord head = *record;
    SetRecordLength(&head, held);
    DataFileWrite(file, &head, sizeof head);
    return DataFileWrite(file, RecordBytes(record) + REC_DATA, frameSize);
}

bool WriteRecord(DataFile* file, uint16_t index) {
    return WriteRecordHolding(file, FrameTable[index], PoolHeldBytes(index), bufferPool.frameSize);
}
}  // namespace

// The result is a run of low one bits, so progress comes every mask + 1 indices, more often for
// larger frames: frame size 32 gives 255, 64 gives 127 and 1024 gives 63.
uint16_t PutProgressMask(uint16_t frameSize) {
    unsigned d = frameSize / 32u, mask = 255;
    while (d > 1 && mask > 1) {
        d /= 16;
        mask /= 2;
    }
    return static_cast<uint16_t>(mask);
}

// Falls faster than the mask for saving: frame size 64 gives 63 and 1024 gives 15, a call every 16
// records.
uint16_t GetProgressMask(uint16_t frameSize) {
    unsigned d = frameSize / 32u, mask = 255;
    while (d > 1 && mask > 2) {
        d /= 16;
        mask /= 4;
    }
    return static_cast<uint16_t>(mask);
}

// Widened to size_t first, since the product of two 16-bit values can overflow int.
size_t SavedPoolBytes() { return sizeof poolHeader + size_t{HeldRecords()} * bufferPool.recordSize; }

PoolSaveStatus SavePoolRecords(DataFile* file, ProgressTest progress) {
    uint16_t count = HeldRecords();
    uint16_t mask = PutProgressMask(bufferPool.frameSize);
    WriteHeader(file, count);
    uint16_t index = FirstHeld();
    uint16_t written = 0;
    for (; written < count; ++written, index = PoolFollowing(index)) {
        if (written != 0 && (index & mask) == 0 && !progress(index)) break;
        if (!WriteRecord(file, index)) return PoolSaveStatus::WriteError;
    }
    if (file->failed) return PoolSaveStatus::WriteError;
    if (written == count) return PoolSaveStatus::Written;
    // The file ends after the last record written: its header says so.
    poolHeader.heldCount = written;
    if (!DataFileRewriteStart(file, &poolHeader, sizeof poolHeader)) return PoolSaveStatus::WriteError;
    return PoolSaveStatus::Stopped;
}

PoolSaveStatus SaveRecordRun(DataFile* file, const PoolHeader& header, const RecordRun& run, ProgressTest progress) {
    PoolHeader written = header;
    written.frameSize = run.frameSize;
    written.recordSize = static_cast<uint16_t>(run.frameSize + kRecordHeaderSize);
    written.heldCount = run.count;
    DataFileWrite(file, &written, sizeof written);
    uint16_t mask = PutProgressMask(run.frameSize);
    uint16_t index = 0;
    for (; index < run.count; ++index) {
        if (index != 0 && (index & mask) == 0 && !progress(index)) break;
        const FrameRecord* record = run.records[index];
        uint16_t held = HeldBytes(record, run.frameSize);
        if (run.captured[index] < held) held = run.captured[index];
        if (!WriteRecordHolding(file, record, held, run.frameSize)) return PoolSaveStatus::WriteError;
    }
    if (file->failed) return PoolSaveStatus::WriteError;
    if (index == run.count) return PoolSaveStatus::Written;
    written.heldCount = index;
    if (!DataFileRewriteStart(file, &written, sizeof written)) return PoolSaveStatus::WriteError;
    return PoolSaveStatus::Stopped;
}

namespace {
constexpr int64_t kSecondsPerDay = 86400;
}  // namespace

void DateFileByRecord(DataFile* file, const OsDate& date, const FrameRecord* record, int64_t daysOn) {
    OsTime time{record->hour, record->minute, record->second, 0};
    int64_t moment = 0;
    if (!OsLocalMoment(date, time, &moment)) return;
    file->dated = true;
    file->datedAt = moment + daysOn * kSecondsPerDay;
}

void DateSavedPool(DataFile* file, const OsDate& captureDate) {
    if (HeldRecords() != 0) DateFileByRecord(file, captureDate, FrameTable[FirstHeld()], 0);
}

PoolLoadStatus ReadPoolFileLayout(DataFile* file, PoolFileLayout* layout) {
    uint8_t header[sizeof(PoolHeader)] = {};
    size_t got = DataFileRead(file, header, sizeof header);
    if (file->failed) return PoolLoadStatus::HeaderError;
    if (got < sizeof header) return PoolLoadStatus::Damaged;
    // Without the marker the file is taken as version 1.0, which has no header: the bytes just
    // read belong to its first record, hence the rewind.
    if (header[0] != POOL_MARKER) {
        if (bufferPool.frameSize < kOldFrameSize) return PoolLoadStatus::OldFileSmallPool;
        *layout = {true, kOldFrameSize, kOldRecordSize};
        return DataFileRewind(file) ? PoolLoadStatus::Loaded : PoolLoadStatus::HeaderError;
    }
    uint16_t frameSize = LittleWord(header + 4), recordSize = LittleWord(header + 6);
    // The sum is wider than 16 bits, so a frame size near 65535 cannot wrap round and match a
    // small record size.
    if (recordSize < kRecordHeaderSize || recordSize > kLargestRecord || recordSize != frameSize + kRecordHeaderSize)
        return PoolLoadStatus::Damaged;
    *layout = {false, frameSize, recordSize};
    return PoolLoadStatus::Loaded;
}

PoolLoadStatus LoadPoolRecords(DataFile* file, const PoolFileLayout& layout, ProgressTest progress, RecordTest keep) {
    BufferPool& pool = bufferPool;
    pool.nextIndex = 0;
    stampedPoolDate = {false, {}};  // the file's date is the pool's now
    if (poolClearedHook) poolClearedHook();
    pool.earlierPasses = 0;
    pool.notWrapped = true;
    ClearLocateMemory();  // the pool's contents change

    uint16_t n = pool.recordSize < layout.recordSize ? pool.recordSize : layout.recordSize;
    uint16_t pad = static_cast<uint16_t>(pool.recordSize - n);
    uint16_t skip = static_cast<uint16_t>(layout.recordSize - n);
    uint16_t mask = GetProgressMask(layout.frameSize);
    int64_t size = DataFileSize(file);
    PoolLoadStatus status = PoolLoadStatus::Loaded;
    for (;;) {
        // Once wrapped, the record read into is the oldest held frame: a
        // partial last record must not spoil it.
        if (!pool.notWrapped && size >= 0 && size - file->position < n) break;
        // Once wrapped, a record that may be refused is read aside: the
        // place it would take holds the oldest frame kept.
        static uint8_t aside[kLargestRecord];
        uint8_t* place = RecordBytes(FrameTable[pool.nextIndex]);
        bool readAside = keep != nullptr && !pool.notWrapped;
        uint8_t* record = readAside ? aside : place;
        if (DataFileRead(file, record, n) < n) {
            if (file->failed) status = PoolLoadStatus::ReadError;
            break;
        }
        if (layout.oldVersion) RearrangeOldRecord(record);
        if (pad > 0) std::memset(record + n, kPadByte, pad);
        // The file holds its frame size's bytes of each frame: the pad
        // after them is no byte of the frame.
        uint16_t captured = pad > 0 ? layout.frameSize : kAllCaptured;
        if (skip > 0 && !DataFileSkip(file, skip)) {
            status = PoolLoadStatus::ReadError;
            break;
        }
        if (keep != nullptr) {
            const FrameRecord* read = reinterpret_cast<const FrameRecord*>(record);
            uint16_t held = HeldBytes(read, pool.frameSize);
            if (!keep(read, captured < held ? captured : held)) continue;
            if (readAside) std::memcpy(place, aside, pool.recordSize);
        }
        FrameCaptured[pool.nextIndex] = captured;
        if ((pool.nextIndex & mask) == 0) {
            // A frame list entered through the key poll shows the frames
            // loaded so far, not the count from before the load.
            UpdateHeldFrames();
            if (!progress(pool.nextIndex)) {
                status = PoolLoadStatus::Stopped;
                break;
            }
        }
        if (pool.nextIndex == 0 && pool.notWrapped) SaveBaseTime();
        if (++pool.nextIndex == pool.allocatedCount) {
            if (pool.wrapEnabled == 0) break;
            pool.earlierPasses += pool.allocatedCount;
            pool.notWrapped = false;
            pool.nextIndex = 0;
        }
    }
    UpdateHeldFrames();
    return status;
}

// `date` is written only on success and is unchanged on -1. The separate DataFile lets the caller
// keep its own open on the same name.
int ReadFileDate(const char* name, OsDate* date) {
    static DataFile file;
    if (DataFileOpenRead(&file, name) != 0) return -1;
    OsFileInfo info{};
    bool known = OsFileInformation(file.fd, &info);
    DataFileClose(&file);
    if (!known) return -1;
    OsDate local{};
    OsTime time{};
    OsLocalDateTime(info.modified, &local, &time);
    date->day = local.day;
    date->month = local.month;
    date->year = local.year;
    return 0;
}
