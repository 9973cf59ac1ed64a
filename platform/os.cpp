/*
 * Answers the program's requests for clock, calendar, directories and files with POSIX calls.
 * Clock readings and time stamps both pass through BrokenDown, which keeps the last second's
 * calendar fields for each thread, and then FillDateTime. File names are held in code page 437,
 * one byte per character, and are converted where they meet the disk if the locale's character set
 * is UTF-8; otherwise their bytes pass unchanged. The locale therefore has to be set before names
 * are converted. The file search turns each directory entry into the program's form first and
 * matches the pattern against that.
 */
#include "platform/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"

OsVersion osVersion = {5, 0};
// While set, it replaces the system clock for both OsGetTime and OsGetDate. It gets valid pointers
// to both parts each time, even though the caller wants only one.
void (*osClockHook)(OsDate* date, OsTime* time) = nullptr;

namespace {
// The tracing loop reads the clock once per batch of frames, many thousand
// times a second: the calendar breakdown is done once per second of the
// clock and kept.
struct SecondBreakdown {
    bool known = false;  // every second is a time: -1 is 23:59:59 of 1969
    time_t second = 0;
    tm local{};
};
// Two separate caches, so that stamps read between clock readings do not push out the clock's
// second; one pair per thread, so no lock is needed.
thread_local SecondBreakdown lastSecond;       // the clock's
thread_local SecondBreakdown lastStampSecond;  // a source's time stamps

// A second past the calendar's years (a damaged capture's) is the first
// moment of the last year, or of the first, whichever side it lies on, on
// every thread alike.
const tm& BrokenDown(SecondBreakdown& kept, time_t second) {
    // The result refers to the cache itself and changes with the next call that passes the same
    // cache and another second.
    if (!kept.known || second != kept.second) {
        if (localtime_r(&second, &kept.local) == nullptr) {
            // The zeroed fields stand for January, 00:00:00; only the day needs setting, as it
            // counts from 1. FillDateTime then brings the extreme year to 0 or 65535.
            kept.local = tm{};
            kept.local.tm_mday = 1;
            kept.local.tm_year = second < 0 ? INT_MIN : INT_MAX;
        }
        kept.second = second;
        kept.known = true;
    }
    return kept.local;
}

// The date and the time of day to the second; the hundredths are the
// caller's. A damaged capture's stamp can lie billions of years from now,
// where the calendar's year no longer fits an int once 1900 is added: the
// year is counted wide and kept within the 16 bits the date has.
void FillDateTime(const tm& local, OsDate* date, OsTime* time) {
    date->day = static_cast<uint8_t>(local.tm_mday);
    date->month = static_cast<uint8_t>(local.tm_mon + 1);
    date->year = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{local.tm_year} + 1900, 0, UINT16_MAX));
    date->dayOfWeek = static_cast<uint8_t>(local.tm_wday);
    time->hour = static_cast<uint8_t>(local.tm_hour);
    time->minute = static_cast<uint8_t>(local.tm_min);
    time->second = static_cast<uint8_t>(local.tm_sec);
}

void ReadClock(OsDate* date, OsTime* time) {
    if (osClockHook) {
        osClockHook(date, time);
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    FillDateTime(BrokenDown(lastSecond, now.tv_sec), date, time);
    // Ten million nanoseconds make a hundredth: 999,999,999 gives 99, so the result stays within 0
    // to 99.
    time->hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
}
}  // namespace

void OsGetTime(OsTime* time) {
    OsDate date{};
    ReadClock(&date, time);
}

void OsGetDate(OsDate* date) {
    OsTime time{};
    ReadClock(date, &time);
}

bool OsGetCurrentDirectory(char* buffer, size_t size) {
    if (size == 0) return false;
    if (getcwd(buffer, size) == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool OsChangeDirectory(const char* path) { return chdir(path) == 0; }

bool OsExecutableDirectory(char* buffer, size_t size) {
    char path[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        buffer[0] = '\0';
        return false;
    }
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    // The directory keeps its final slash, so a file name can be appended directly. For
    // "/opt/x/prog" the slash is at index 6 and 8 bytes are needed: seven characters and the
    // terminator.
    if (slash == nullptr || static_cast<size_t>(slash - path + 2) > size) {
        buffer[0] = '\0';
        return false;
    }
    slash[1] = '\0';
    std::strcpy(buffer, path);
    return true;
}

namespace {
// A program that has not called setlocale runs in the "C" locale, for which this is normally
// false.
bool LocaleIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Appends the UTF-8 form of a character; false when it does not fit.
bool PutUtf8(char32_t character, char* out, size_t size, size_t* at) {
    // Encodes in one to three bytes, so the character must lie below 0x10000. 0xE9 becomes 0xC3
    // 0xA9: the upper bits (3) go into the first byte, the lower six (0x29) into the second.
    uint8_t bytes[4];
    size_t count = 0;
    if (character < 0x80) {
        bytes[count++] = static_cast<uint8_t>(character);
    } else if (character < 0x800) {
        bytes[count++] = static_cast<uint8_t>(0xC0 | character >> 6);
        bytes[count++] = static_cast<uint8_t>(0x80 | (character & 0x3F));
    } else {
        bytes[count++] = static_cast<uint8_t>(0xE0 | character >> 12);
        bytes[count++] = static_cast<uint8_t>(0x80 | (character >> 6 & 0x3F));
        bytes[count++] = static_cast<uint8_t>(0x80 | (character & 0x3F));
    }
    // Equality fails too, which leaves room for the caller's terminator; on failure nothing is
    // written and the position stays.
    if (*at + count >= size) return false;
    std::memcpy(out + *at, bytes, count);
    *at += count;
    return true;
}

// One character of UTF-8 text; 0 with *length 0 for a malformed sequence.
char32_t TakeUtf8(const uint8_t* text, size_t* length) {
    uint8_t lead = text[0];
    size_t count = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    *length = 0;
    if (count == 0) return 0;
    // The shifted mask strips the length marker: two bytes leave five bits, three leave four, four
    // leave three. 0xC3 0xA9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t character = count == 1 ? lead : static_cast<char32_t>(lead & (0x7F >> count));
    for (size_t i = 1; i < count; ++i) {
        // The text's terminating zero is no continuation byte either, so a sequence cut short ends
        // here before anything past the end is read.
        if ((text[i] & 0xC0) != 0x80) return 0;
        character = character << 6 | (text[i] & 0x3F);
    }
    *length = count;
    return character;
}

bool CopyName(const char* from, char* to, size_t size) {
    size_t length = std::strlen(from);
    if (length >= size) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

// Folds ASCII letters only, whatever the locale; bytes from 0x80 up, such as accented letters,
// must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool WildMatch(const char* pattern, const char* name) {
    for (; *pattern != '\0'; ++pattern, ++name) {
        if (*pattern == '*') {
            // Tries the rest of the pattern at each remaining position, including the end of the
            // name, so a star can stand for nothing. Both ways out of this loop return, so the
            // outer loop never steps past a star.
            for (const char* rest = name;; ++rest) {
                if (WildMatch(pattern + 1, rest)) return true;
                if (*rest == '\0') return false;
            }
        }
        if (*name == '\0') return false;
        if (*pattern != '?' && LowerAscii(*pattern) != LowerAscii(*name)) return false;
    }
    return *name == '\0';
}
}  // namespace

bool OsNameToDisk(const char* name, char* disk, size_t size) {
    if (!LocaleIsUtf8()) return CopyName(name, disk, size);
    size_t at = 0;
    for (const uint8_t* c = reinterpret_cast<const uint8_t*>(name); *c != 0; ++c) {
        char32_t character = *c < 0x80 ? *c : cp437ToUnicode[*c];
        if (!PutUtf8(character, disk, size, &at)) return false;
    }
    // PutUtf8 keeps the position below the size, so this catches only an empty name with a buffer
    // of size 0.
    if (at >= size) return false;
    disk[at] = '\0';
    return true;
}

bool OsNameFromDisk(const char* disk, char* name, size_t size) {
    if (!LocaleIsUtf8()) return CopyName(disk, name, size);
    size_t at = 0;
    const uint8_t* c = reinterpret_cast<const uint8_t*>(disk);
    while (*c != 0) {
        size_t length = 0;
        char32_t character = TakeUtf8(c, &length);
        // A name that is not well-formed UTF-8 fails as a whole, which makes OsFindFiles pass over
        // that file.
        if (length == 0) return false;
        int byte = character < 0x80 ? static_cast<int>(character) : Cp437FromUnicode(character);
        if (byte < 0x80 && character >= 0x80) return false;  // no code page 437 form
        if (byte < 0 || at + 1 >= size) return false;
        name[at++] = static_cast<char>(byte);
        c += length;
    }
    name[at] = '\0';
    return true;
}

// A pattern ending in ".*" also matches names without a dot: "*.*" is tried again as "*" and finds
// "Makefile", and "README.*" finds "README".
bool OsPatternMatches(const char* pattern, const char* name) {
    if (WildMatch(pattern, name)) return true;
    size_t length = std::strlen(pattern);
    if (length < 2 || std::strcmp(pattern + length - 2, ".*") != 0 || std::strchr(name, '.') != nullptr) return false;
    char stem[256];
    if (length - 2 >= sizeof stem) return false;
    std::memcpy(stem, pattern, length - 2);
    stem[length - 2] = '\0';
    return WildMatch(stem, name);
}

// Searches the current directory, in whatever order readdir gives. False means only that the
// directory could not be opened; finding nothing, or a callback that returns false to stop, still
// gives true. The name passed to the callback lives only for that call.
bool OsFindFiles(const char* pattern, bool (*each)(const char* name, void* context), void* context) {
    DIR* directory = opendir(".");
    if (directory == nullptr) return false;
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] == '.') continue;
        char name[NAME_MAX + 1];
        // Conversion never lengthens a name, since each character takes at least one byte on disk
        // and exactly one here.
        if (!OsNameFromDisk(entry->d_name, name, sizeof name)) continue;
        if (!OsPatternMatches(pattern, name)) continue;
        struct stat status{};
        // The disk's own spelling is used here, not the converted one. stat follows links, so a
        // link to a regular file counts as one, and directories drop out.
        if (stat(entry->d_name, &status) != 0 || !S_ISREG(status.st_mode)) continue;
        if (!each(name, context)) break;
    }
    closedir(directory);
    return true;
}

bool OsFileInformation(int fd, OsFileInfo* info) {
    struct stat status{};
    if (fstat(fd, &status) != 0) return false;
    info->size = status.st_size;
    info->modified = status.st_mtim.tv_sec;
    return true;
}

bool OsDeleteFile(const char* name) {
    char disk[PATH_MAX];
    if (!OsNameToDisk(name, disk, sizeof disk)) {
        // The conversion sets no errno, so one is supplied for a caller that reads the reason
        // there.
        errno = ENAMETOOLONG;
        return false;
    }
    return unlink(disk) == 0;
}

const char* OsErrorText(int error) { return std::strerror(error); }

void OsLocalDateTime(int64_t moment, OsDate* date, OsTime* time) {
    time_t seconds = static_cast<time_t>(moment);
    tm local{};
    localtime_r(&seconds, &local);
    FillDateTime(local, date, time);
    time->hundredths = 0;
}

// mktime normalises fields out of range instead of refusing them: 31 April becomes 1 May. On
// failure `moment` is left untouched.
bool OsLocalMoment(const OsDate& date, const OsTime& time, int64_t* moment) {
    tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = time.hour;
    local.tm_min = time.minute;
    local.tm_sec = time.second;
    local.tm_isdst = -1;  // the zone's rule for that day
    local.tm_yday = -1;  // -1 is also a second of 1969: a failed mktime leaves this alone
    time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1) && local.tm_yday == -1) return false;
    *moment = static_cast<int64_t>(seconds);
    return true;
}

void OsStampTime(int64_t seconds, int64_t microseconds, OsDate* date, OsTime* time) {
    FillDateTime(BrokenDown(lastStampSecond, static_cast<time_t>(seconds)), date, time);
    // A zone with leap seconds can give second 60, which is held at 59.
    if (time->second > 59) time->second = 59;
    time->hundredths = OsStampHundredths(microseconds);
}

void OsCalendarText(const OsDate& date, const OsTime& time, char text[25]) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = date.dayOfWeek < 7 ? kDays[date.dayOfWeek] : "???";
    const char* month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "???";
    char full[64];
    // The remainders and fixed widths keep the text at exactly 24 characters whatever the fields
    // hold, which the copy below relies on: "Fri Jan  5 09:07:03 2024". A year of 65535 prints as
    // 5535.
    std::snprintf(full, sizeof full, "%s %s %2d %.2d:%.2d:%.2d %4d", day, month, date.day % 100, time.hour % 100,
                  time.minute % 100, time.second % 100, date.year % 10000);
    std::memcpy(text, full, 24);
    text[24] = '\0';
}
