#include "app/convert_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/data_file.h"
#include "files/pool_file.h"

ConvertSettings convertSettings = {};
bool convertInputCutShort = false;
std::vector<InputPlan> convertInputs;

uint16_t InputFrameSize(const InputFile& input) {
    if (input.kind == InputKind::PoolFile) return input.layout.frameSize;
    return CaptureFrameSize(input.capture, convertSettings.frameSize);
}

bool CheckConvertInputs(const std::vector<const char*>& paths, uint16_t* largest) {
    *largest = 0;
    convertInputs.clear();
    for (const char* path : paths) {
        InputFile input{};
        if (!OpenInput(kConvertCommand, path, &input)) return false;
        uint16_t frameSize = InputFrameSize(input);
        if (frameSize > *largest) *largest = frameSize;
        int64_t size = input.kind == InputKind::PoolFile ? DataFileSize(input.poolFile) : 0;
        convertInputs.push_back({path, input.kind, size, -1, false});
        CloseInput(&input);
    }
    return true;
}

void ConvertWriteFailed(const char* path, int error) {
    std::fprintf(stderr, "lens convert: cannot write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
}

void ConvertReadFailed(const char* path, const char* reason) {
    std::fprintf(stderr, "lens convert: cannot read %s: %s\n", path, reason);
}

bool AlwaysGoOn(uint16_t) { return true; }

RecordClock FileClock(const char* path) {
    OsDate date{};
    OsGetDate(&date);
    ReadFileDate(path, &date);
    return RecordClock{date, 0, 0, false, 0, 0, -1};
}

timeval MomentOf(RecordClock* clock, const FrameRecord* record) {
    uint32_t secondOfDay = record->hour * 3600u + record->minute * 60u + record->second;
    uint32_t timeOfDay = secondOfDay * 100u + record->hundredths;
    if (clock->started && timeOfDay < clock->lastTimeOfDay) ++clock->dayOffset;
    clock->started = true;
    clock->lastTimeOfDay = timeOfDay;
    if (clock->cachedDay != clock->dayOffset || clock->cachedSecondOfDay != secondOfDay || clock->cachedMoment == -1) {
        std::tm local{};
        local.tm_year = clock->date.year - 1900;
        local.tm_mon = clock->date.month - 1;
        local.tm_mday = clock->date.day + clock->dayOffset;
        local.tm_hour = record->hour;
        local.tm_min = record->minute;
        local.tm_sec = record->second;
        local.tm_isdst = -1;
        clock->cachedMoment = std::mktime(&local);
        clock->cachedDay = clock->dayOffset;
        clock->cachedSecondOfDay = secondOfDay;
    }
    timeval moment{};
    moment.tv_sec = clock->cachedMoment;
    moment.tv_usec = static_cast<suseconds_t>(record->hundredths % 100u) * 10000;
    return moment;
}

