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
