// Operating-system services the program uses.
#pragma once

#include <cstddef>
#include <cstdint>

struct OsVersion {
    uint8_t major;
    uint8_t minor;
};
// 5.0 unless set (tests and later options set it).
extern OsVersion osVersion;

struct OsTime {
    uint8_t hour, minute, second, hundredths;
};
struct OsDate {
    uint8_t day, month;
    uint16_t year;
    uint8_t dayOfWeek;  // 0 = Sunday
};

void OsGetTime(OsTime* time);
void OsGetDate(OsDate* date);

// Replace the clock (tests); nullptr restores the real one.
extern void (*osClockHook)(OsDate* date, OsTime* time);

// Current working directory into buffer; false when it cannot be read or
// does not fit (buffer then holds an empty string).
bool OsGetCurrentDirectory(char* buffer, size_t size);
bool OsChangeDirectory(const char* path);

// Directory that holds the running executable, with a trailing '/', or an
// empty string when it cannot be found.
bool OsExecutableDirectory(char* buffer, size_t size);

// Files and directories. Names inside the program are code page 437 bytes;
// on the disk they are the same bytes, or UTF-8 when the locale is UTF-8.

// A name of the program's into the disk's form; false when it does not fit.
bool OsNameToDisk(const char* name, char* disk, size_t size);
// A name of the disk's into the program's form; false when it holds a
// character that code page 437 lacks, or does not fit.
bool OsNameFromDisk(const char* disk, char* name, size_t size);

// Case-blind match with `*` (any run) and `?` (any one character); a
// pattern ending in ".*" also takes a name without a dot.
bool OsPatternMatches(const char* pattern, const char* name);

// Calls `each` with every ordinary file of the working directory whose name
// matches the pattern, in the directory's order: no directories, no hidden
// files (dot files); a link counts as the file it points to. The name is in
// the program's form; names without one are left out. Stops when `each`
// returns false. Returns false when the directory cannot be read.
bool OsFindFiles(const char* pattern, bool (*each)(const char* name, void* context), void* context);

struct OsFileInfo {
    int64_t size;
    int64_t modified;  // seconds since the epoch
};
// Size and modification time of an open file; false (errno set) on failure.
bool OsFileInformation(int fd, OsFileInfo* info);

// Deletes a file named in the program's form; false (errno set) on failure.
bool OsDeleteFile(const char* name);

// The system's text for an error number.
const char* OsErrorText(int error);

// The local date and time of a moment.
void OsLocalDateTime(int64_t moment, OsDate* date, OsTime* time);
// The moment (seconds since the epoch) of a local date and time of day,
// the hundredths left out; false when the date cannot be one.
bool OsLocalMoment(const OsDate& date, const OsTime& time, int64_t* moment);
// The local date and time of day of a source's time stamp (seconds and
// microseconds since the epoch), to the hundredth: the hundredths are cut,
// never rounded up, so that a stamp stays in its second (and its day). A
// leap second reads as 59, a microsecond count out of range as its
// nearest end. The calendar breakdown is kept for the calling thread's
// last second, so a stream of stamps costs one breakdown a second.
void OsStampTime(int64_t seconds, int64_t microseconds, OsDate* date, OsTime* time);
// The hundredths OsStampTime gives for a stamp's microseconds: for a
// caller that keeps the rest of its second.
inline uint8_t OsStampHundredths(int64_t microseconds) {
    int64_t hundredths = microseconds / 10000;
    return static_cast<uint8_t>(hundredths < 0 ? 0 : hundredths > 99 ? 99 : hundredths);
}
// "Www Mmm dd hh:mm:ss yyyy": the 24-character calendar form, without a
// line end. Writes 24 characters and a terminator.
void OsCalendarText(const OsDate& date, const OsTime& time, char text[25]);
