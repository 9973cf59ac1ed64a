// The inputs of the subcommands, told apart by their content: buffer-pool
// files (version 1.0 or 3.01) are read by Get's code; pcap and pcapng files
// by libpcap, each frame stored as a record the way a trace would keep it
// (its local time of day, its length capped at 65535, the bytes past the
// captured ones 0 and counted as not captured).
#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <ctime>

#include "capture/buffer_pool.h"
#include "capture/frame_record.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "platform/os.h"

enum class InputKind { PoolFile, Capture };

// The largest buffer-pool file this program writes: 10000 records of 1514
// bytes.
constexpr int64_t kLargestPoolFile = 16 + int64_t{kMaxFrames} * kLargestRecord;

// "-" among the inputs names standard input. It is read once, from where
// it stands, whatever it is (a pipe, a FIFO, a redirected file): a capture
// as it comes, a buffer-pool file whole into memory first (as large as
// kLargestPoolFile at most). A second opening gets what the first left.
bool IsStandardInput(const char* path);

struct InputFile {
    InputKind kind;
    const char* path;  // for the messages: "standard input" for -
    bool standardInput;
    // A buffer-pool file: open at its first record.
    DataFile* poolFile;
    PoolFileLayout layout;
    // A capture: open, Ethernet frames, its first frame read already (so
    // that one damaged from its start is refused before anything is
    // written) and handed out first.
    pcap_t* capture;
    int firstRead;     // what pcap_next_ex gave for the first frame; 0: handed out
    pcap_pkthdr firstHeader;
    const u_char* firstBytes;
    uint64_t framesRead;
};

// Opens IN and tells what it is. false after one line on standard error
// naming `command`: missing, unreadable, damaged from its first record,
// compressed, not Ethernet, or no capture nor buffer-pool file at all (a
// terminal on standard input too).
bool OpenInput(const char* command, const char* path, InputFile* input);
// Closes IN; standard input is kept as it was left, for its next opening.
void CloseInput(InputFile* input);
// The date a buffer-pool file's records are on: the local date of its
// modification time, or of standard input's when a file is redirected
// there; else the day it is read.
void ReadInputDate(const InputFile& input, OsDate* date);
// IN as a buffer-pool file already open in `file`, on disk or in memory,
// at its start; false as OpenInput is. CloseInput closes `file`.
bool OpenPoolFileAt(const char* command, const char* path, DataFile* file, InputFile* input);

enum class CaptureRead { Frame, End, CutShort, Failed };
// The next frame of a capture. A pcap file's seconds are read as the
// 32-bit count without sign that the format has, so that times after
// January 2038 stay after it. CutShort: the file ends part way or is
// damaged after its intact frames; Failed: the read itself failed.
CaptureRead NextCaptureFrame(InputFile* input, pcap_pkthdr** header, const u_char** bytes);

// The records a buffer-pool file holds whole, however many.
uint64_t WholeRecords(const InputFile& input);
// A buffer-pool file whose last record is not whole.
bool PoolFileCutShort(const InputFile& input);
// The one line of an input cut short part way, whose `frames` intact
// frames are kept: `reason` may be nullptr.
void WarnCutShort(const char* command, const InputFile& input, uint64_t frames, const char* reason);

// The records a buffer-pool file holds whole, up to 10000; `extra` more
// (still up to 10000) for a pool that must not wrap on the last one.
uint16_t PoolFileRecords(const InputFile& input, uint16_t extra);

// The frame size a capture gives the records: `asked` when not 0, else its
// snapshot length up to 1514; never below 20.
uint16_t CaptureFrameSize(pcap_t* capture, uint16_t asked);

// A pool of `count` records of `frameSize` bytes, empty, wrapping or not;
// any pool before is given back. false when memory runs out (a line on
// standard error).
bool SizeHeadlessPool(const char* command, uint16_t frameSize, uint16_t count, bool wrap);
// Gives back the pool SizeHeadlessPool made; forgets, without freeing,
// records that lie in memory of the caller's.
void FreeHeadlessPool();

// The pool's `count` records of `frameSize` bytes pointed at `at`, one
// after the other as a buffer-pool file holds them; the pool empty. Put's
// code then writes each record where it already is, and Get's code reads
// each one where it already is.
void PointPoolAt(uint8_t* at, uint16_t frameSize, uint16_t count);
// The pool forgets those records without freeing them.
void ForgetPoolRecords();

// One captured frame into the record at nextIndex, which then moves on as
// a trace moves it (wrapping, or stopping at allocatedCount). false when
// the pool is full and does not wrap: nothing was stored.
bool StoreCapturedFrame(const pcap_pkthdr& header, const uint8_t* bytes);
// The record of a captured frame, frameSize bytes of data after its header;
// returns how many of them the capture held (the rest are 0 and not the
// frame's).
uint16_t FillRecord(FrameRecord* record, uint16_t frameSize, const pcap_pkthdr& header, const uint8_t* bytes);

