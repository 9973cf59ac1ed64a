#include "platform/os.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

OsVersion osVersion = {5, 0};
void (*osClockHook)(OsDate* date, OsTime* time) = nullptr;

namespace {
// The tracing loop reads the clock once per batch of frames, many thousand
// times a second: the calendar breakdown is done once per second of the
// clock and kept.
struct SecondBreakdown {
    time_t second = -1;
    tm local{};
};
thread_local SecondBreakdown lastSecond;

void ReadClock(OsDate* date, OsTime* time) {
    if (osClockHook) {
        osClockHook(date, time);
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != lastSecond.second) {
        localtime_r(&now.tv_sec, &lastSecond.local);
        lastSecond.second = now.tv_sec;
    }
    const tm& local = lastSecond.local;
    date->day = static_cast<uint8_t>(local.tm_mday);
    date->month = static_cast<uint8_t>(local.tm_mon + 1);
    date->year = static_cast<uint16_t>(local.tm_year + 1900);
    date->dayOfWeek = static_cast<uint8_t>(local.tm_wday);
    time->hour = static_cast<uint8_t>(local.tm_hour);
    time->minute = static_cast<uint8_t>(local.tm_min);
    time->second = static_cast<uint8_t>(local.tm_sec);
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
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        buffer[0] = '\0';
        return false;
    }
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr || static_cast<size_t>(slash - path + 2) > size) {
        buffer[0] = '\0';
        return false;
    }
    slash[1] = '\0';
    std::strcpy(buffer, path);
    return true;
}
