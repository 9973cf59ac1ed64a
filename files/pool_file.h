// Buffer-pool files: a 16-byte header and the held records, oldest first,
// byte for byte; version 1.0 files have no header and 40-byte records in
// another order. Screen-free: the commands give a stop test that runs at
// the progress interval.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/data_file.h"
#include "platform/os.h"

constexpr uint16_t kOldFrameSize = 32;
constexpr uint16_t kOldRecordSize = 40;
constexpr uint16_t kLargestRecord = 1522;

// The stop test of a long command at pool index `index`: false stops it.
using ProgressTest = bool (*)(uint16_t index);

// The progress masks: the work at index i happens when i & mask is 0.
uint16_t PutProgressMask(uint16_t frameSize);
uint16_t GetProgressMask(uint16_t frameSize);

enum class PoolSaveStatus { Written, Stopped, WriteError };

// Writes poolHeader (its sizes from the pool, heldCount the records the
// file holds) and every held record, oldest first; `progress` runs before
// every record but the first at the interval. After a stop the header is
// rewritten with the count written. The pool is not changed.
PoolSaveStatus SavePoolRecords(DataFile* file, ProgressTest progress);
// A pool's records held apart from the frame table (a full pool handed to
// a writer while the trace fills another): `count` records, oldest first,
// each with the count of its bytes captured, of `frameSize` frame bytes.
struct FrameRecord;
struct PoolHeader;
struct RecordRun {
    FrameRecord* const* records;
    const uint16_t* captured;
    uint16_t count;
    uint16_t frameSize;
};
// Writes them as SavePoolRecords writes the pool's, under a copy of
// `header` with the run's sizes and count; touches nothing of the pool, so
// that it may run beside the trace.
PoolSaveStatus SaveRecordRun(DataFile* file, const PoolHeader& header, const RecordRun& run, ProgressTest progress);
// The bytes SavePoolRecords writes of the pool as it stands.
size_t SavedPoolBytes();
// Dates the file a pool is saved to: the capture date given (which Get
// reads back from the file's date) at the oldest held record's time of
// day. Nothing when nothing is held or the date cannot be one: the file
// then has the time of its writing.
void DateSavedPool(DataFile* file, const OsDate& captureDate);
// Dates the file at `record`'s time of day on `date`, `daysOn` days later
// (a recording past midnight); nothing when the date cannot be one.
void DateFileByRecord(DataFile* file, const OsDate& date, const FrameRecord* record, int64_t daysOn);

// What a buffer-pool file's first 16 bytes say about its records.
struct PoolFileLayout {
    bool oldVersion;  // no header: 40-byte records of 32 frame bytes
    uint16_t frameSize;
    uint16_t recordSize;
};

enum class PoolLoadStatus {
    Loaded,
    Stopped,
    ReadError,      // after the header: the records read so far are held
    HeaderError,    // reading the header failed: the pool is as it was
    OldFileSmallPool,  // a version 1.0 file into frames below 32 bytes
    Damaged,        // impossible sizes in the header, or under 16 bytes
};

// Reads the header and decides whether the file can be loaded; leaves the
// file at its first record. Changes nothing of the pool.
PoolLoadStatus ReadPoolFileLayout(DataFile* file, PoolFileLayout* layout);

// Whether a record just read is kept: its first `held` frame bytes are
// the frame's.
using RecordTest = bool (*)(const FrameRecord* record, uint16_t held);

// Replaces the pool's contents with the file's records, fitted to the
// pool's record size; the pool wraps or stops when full as a trace does.
// A record that `keep` (when given) refuses takes no place: the next one
// is read over it. Ends with UpdateHeldFrames. Loaded, Stopped or
// ReadError.
PoolLoadStatus LoadPoolRecords(DataFile* file, const PoolFileLayout& layout, ProgressTest progress,
                               RecordTest keep = nullptr);

// The day, month and year of the file's modification date, in local time;
// the weekday is left alone. 0, or -1 when the file cannot be opened
// (the date is then unchanged).
int ReadFileDate(const char* name, OsDate* date);
