// What the subcommand tests share: buffer-pool files and pcap files built
// record by record, read back record by record, and the binary run in the
// scratch directory under a fixed time zone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/files/scratch_files.h"
#include "tests/support/child_process.h"

extern const char kLensBinary[];
// Three hours east of UTC, no summer time: local times differ from UTC
// without depending on the zone database.
constexpr char kZone[] = "XST-3";
constexpr time_t kZoneOffset = 3 * 3600;

struct LogRecord {
    uint8_t hour, minute, second, hundredths;
    uint16_t length;
    uint8_t marks, reserved;
    Bytes data;  // the frame-size bytes the record holds
};

struct LogFile {
    bool oldVersion = false;  // 1.0: no header, 40-byte records
    uint16_t frameSize = 0;
    uint16_t heldCount = 0;
    uint8_t versionMajor = 3, versionMinor = 1;
    std::vector<LogRecord> records;
};

Bytes LogBytes(const LogFile& file);
// false (with a failure) when the bytes are no buffer-pool file of 3.01.
bool ParseLog(const Bytes& bytes, LogFile* file);

struct PcapRecord {
    int64_t seconds;
    int32_t microseconds;
    uint32_t caplen, len;
    Bytes data;
};
struct PcapFile {
    int snapshot = 0;
    int linkType = 0;
    std::vector<PcapRecord> records;
};
// Read with libpcap, the seconds of the pcap format as the 32 bits
// without sign that it has; false when it cannot read the file.
bool ReadPcap(const std::filesystem::path& path, PcapFile* file, std::string* error);
void WritePcap(const std::filesystem::path& path, const PcapFile& file);

// Seconds since the epoch of a local date and time in kZone.
time_t ZoneMoment(int year, int month, int day, int hour, int minute, int second);
void SetModified(const std::filesystem::path& path, time_t moment);
time_t Modified(const std::filesystem::path& path);

// Waits on an inotify descriptor watching IN_CREATE until a hidden file
// (a name beginning with '.', as the safe write names its temporaries)
// is made; false when none comes within `milliseconds` of the last event.
bool AwaitHiddenFileMade(int notify, int milliseconds);

// lens with these arguments, in the working directory, in kZone or the
// zone given.
ChildResult RunLens(const std::vector<std::string>& arguments, const char* zone = kZone);
