// The pieces of lens convert that its two directions share: its settings,
// its inputs as the check found them, the moments of a buffer-pool file's
// records, and a pool whose records lie in a memory area.
#pragma once

#include <pcap/pcap.h>
#include <sys/time.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "app/pool_input.h"
#include "capture/frame_record.h"
#include "platform/os.h"

constexpr const char* kConvertCommand = "convert";

struct ConvertSettings {
    uint16_t frameSize;  // 0: from the inputs
    uint16_t records;    // a buffer-pool file's records at most; 0: 10000
};
extern ConvertSettings convertSettings;
// An input was cut short part way: its intact frames are written, and the
// convert ends with status 1.
extern bool convertInputCutShort;

// What the check found of an input, and where it is read ahead.
struct InputPlan {
    const char* path;
    InputKind kind;
    int64_t size;  // of a buffer-pool file
    int area;      // -1: not read ahead (yet)
    bool tried;    // a read ahead could not start: it is read in its turn
};
extern std::vector<InputPlan> convertInputs;

// Every input opened and checked before anything is written, so that a
// missing or damaged one refuses the whole convert (after its one line on
// standard error); the largest frame size among them, which sizes the
// output. Each is opened again in its turn.
bool CheckConvertInputs(const std::vector<const char*>& paths, uint16_t* largest);
// The frame size IN gives its records: a buffer-pool file's own, else
// --frame-size or the capture's snapshot length.
uint16_t InputFrameSize(const InputFile& input);

// "lens convert: cannot write PATH: REASON" on standard error.
void ConvertWriteFailed(const char* path, int error);
// "lens convert: cannot read PATH: REASON" on standard error.
void ConvertReadFailed(const char* path, const char* reason);
// The progress test of Put's and Get's code: a convert never stops.
bool AlwaysGoOn(uint16_t index);

// The moments of a buffer-pool file's records: each is the earliest
// instant, not before the record before it, whose local time of day is
// the record's; the first is on the file's date (the local date of its
// modification time). Across midnight the date moves on, and across a
// change of the clocks the hour that comes twice is taken in its turn.
struct RecordClock {
    OsDate date;           // of the first record
    bool started;
    time_t second;         // the instant of the record before, whole seconds
    uint32_t hundredths;   // and its hundredths
    uint32_t secondOfDay;  // its local time of day
    std::tm local;         // its local date and time
};
RecordClock FileClock(const InputFile& input);
timeval MomentOf(RecordClock* clock, const FrameRecord* record);

// The two directions, over convertInputs; each returns the exit status.
int ConvertToPcap(const char* outPath, uint16_t snapshot);
int ConvertToPoolFiles(const char* outPath, uint16_t frameSize);
