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
        // Standard input is read once, in its turn, never ahead.
        convertInputs.push_back({path, input.kind, size, -1, input.standardInput});
        CloseInput(&input);
    }
    return true;
}

void ConvertWriteFailed(const char* path, int error) {
    // An error of 0 means no cause was recorded, and EIO stands in for it.
    std::fprintf(stderr, "lens convert: cannot write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
}

void ConvertReadFailed(const char* path, const char* reason) {
    std::fprintf(stderr, "lens convert: cannot read %s: %s\n", path, reason);
}

bool AlwaysGoOn(uint16_t) { return true; }

RecordClock FileClock(const InputFile& input) {
    RecordClock clock{};
    ReadInputDate(input, &clock.date);
    return clock;
}

namespace {
// The local date `days` after the one in `local`, as the calendar has it.
std::tm DayAfter(const std::tm& local, int days) {
    std::tm day{};
    day.tm_year = local.tm_year;
    day.tm_mon = local.tm_mon;
    day.tm_mday = local.tm_mday + days;
    day.tm_hour = 12;
    timegm(&day);
    return day;
}

bool Later(time_t second, uint32_t hundredths, const RecordClock& clock) {
    return !clock.started || second > clock.second || (second == clock.second && hundredths >= clock.hundredths);
}

// The earliest instant on a local date at a local time of day, not before
// the clock's last one: -1 when there is none that day (the clocks
// skipped that time, or it came before). Summer time or not, each is
// tried: in the hour that comes twice, both are that time of day.
time_t EarliestOn(const std::tm& day, const FrameRecord* record, const RecordClock& clock) {
    time_t best = -1;
    for (int summer = 0; summer <= 1; ++summer) {
        std::tm local{};
        local.tm_year = day.tm_year;
        local.tm_mon = day.tm_mon;
        local.tm_mday = day.tm_mday;
        local.tm_hour = record->hour;
        local.tm_min = record->minute;
        local.tm_sec = record->second;
        local.tm_isdst = summer;
        time_t moment = std::mktime(&local);
        bool thatTime = local.tm_year == day.tm_year && local.tm_mon == day.tm_mon && local.tm_mday == day.tm_mday &&
                        local.tm_hour == record->hour && local.tm_min == record->minute && local.tm_sec == record->second;
        if (thatTime && Later(moment, record->hundredths, clock) && (best == -1 || moment < best)) best = moment;
    }
    return best;
}

// Day by day from the last instant's date (the file's for the first
// record). A time the clocks skipped is placed as mktime places it.
time_t Search(const RecordClock& clock, const FrameRecord* record) {
    std::tm from{};
    if (clock.started) {
        from = clock.local;
    } else {
        from.tm_year = clock.date.year - 1900;
        from.tm_mon = clock.date.month - 1;
        from.tm_mday = clock.date.day;
    }
    for (int days = 0; days < 3; ++days) {
        time_t moment = EarliestOn(DayAfter(from, days), record, clock);
        if (moment != -1) return moment;
    }
    for (int days = 0;; ++days) {
        std::tm local = DayAfter(from, days);
        local.tm_hour = record->hour;
        local.tm_min = record->minute;
        local.tm_sec = record->second;
        local.tm_isdst = -1;
        time_t moment = std::mktime(&local);
        if (Later(moment, record->hundredths, clock) || days == 2) return moment;
    }
}
}  // namespace

timeval MomentOf(RecordClock* clock, const FrameRecord* record) {
    uint32_t secondOfDay = record->hour * 3600u + record->minute * 60u + record->second;
    time_t moment = -1;
    if (clock->started && secondOfDay == clock->secondOfDay && record->hundredths >= clock->hundredths) {
        moment = clock->second;  // the same second
    } else if (clock->started && secondOfDay > clock->secondOfDay) {
        // Later the same day, unless the clocks changed in between.
        time_t ahead = clock->second + (secondOfDay - clock->secondOfDay);
        std::tm local{};
        localtime_r(&ahead, &local);
        if (static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) == secondOfDay &&
            local.tm_mday == clock->local.tm_mday)
            moment = ahead;
    }
    if (moment == -1) moment = Search(*clock, record);
    if (moment != clock->second || !clock->started) localtime_r(&moment, &clock->local);
    clock->started = true;
    clock->second = moment;
    clock->hundredths = record->hundredths;
    clock->secondOfDay = secondOfDay;
    timeval result{};
    result.tv_sec = moment;
    result.tv_usec = static_cast<suseconds_t>(record->hundredths % 100u) * 10000;
    return result;
}
