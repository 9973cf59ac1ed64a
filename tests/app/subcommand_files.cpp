/*
 * Builds buffer-pool and pcap files for the tests, reads them back and starts lens. LogBytes and
 * ParseLog spell out the same little-endian layout by hand, a 16-byte header and records with an
 * 8-byte stamp, so a change to one has to be made in the other; the pcap pair leaves its format to
 * libpcap. A failed assertion in a helper ends only that helper, so a caller that cannot go on has
 * to check for it.
 */
#include "tests/app/subcommand_files.h"

#include <pcap/pcap.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

const char kLensBinary[] = LENS_BINARY;

namespace {
void PutWord(Bytes* bytes, uint16_t value) {
    bytes->push_back(static_cast<uint8_t>(value));
    bytes->push_back(static_cast<uint8_t>(value >> 8));
}
uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
}  // namespace

// The header's count is the number of records unless heldCount is set, so a test can make it claim
// another. Data is padded with zeros or cut to the frame size: at 40, a record is 8 bytes of stamp
// and 40 of data. An old record is 32 bytes of data and then the stamp, whatever frameSize says.
Bytes LogBytes(const LogFile& file) {
    Bytes bytes;
    if (!file.oldVersion) {
        bytes = {0xFF, file.versionMajor, file.versionMinor, 0};
        PutWord(&bytes, file.frameSize);
        PutWord(&bytes, static_cast<uint16_t>(file.frameSize + 8));
        PutWord(&bytes, file.heldCount != 0 ? file.heldCount : static_cast<uint16_t>(file.records.size()));
        bytes.resize(16, 0);
    }
    for (const LogRecord& record : file.records) {
        Bytes stamp = {record.hour, record.minute, record.second, record.hundredths};
        PutWord(&stamp, record.length);
        stamp.push_back(record.marks);
        stamp.push_back(record.reserved);
        Bytes data = record.data;
        data.resize(file.oldVersion ? 32 : file.frameSize, 0);
        if (file.oldVersion) {
            bytes.insert(bytes.end(), data.begin(), data.end());
            bytes.insert(bytes.end(), stamp.begin(), stamp.end());
        } else {
            bytes.insert(bytes.end(), stamp.begin(), stamp.end());
            bytes.insert(bytes.end(), data.begin(), data.end());
        }
    }
    return bytes;
}

bool ParseLog(const Bytes& bytes, LogFile* file) {
    *file = {};
    if (bytes.size() < 16 || bytes[0] != 0xFF) {
        ADD_FAILURE() << "no buffer-pool header";
        return false;
    }
    file->versionMajor = bytes[1];
    file->versionMinor = bytes[2];
    file->frameSize = Word(&bytes[4]);
    file->heldCount = Word(&bytes[8]);
    size_t recordSize = Word(&bytes[6]);
    EXPECT_EQ(recordSize, file->frameSize + 8u);
    EXPECT_EQ(bytes[3], 0);
    for (size_t i = 10; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << "header byte " << i;
    // The test against 8 comes first, because a record size of 0 would divide by zero and a
    // smaller one has no room for the stamp. At frame size 40 a file of 112 bytes passes: 96 after
    // the header, two records of 48.
    if (recordSize < 8 || (bytes.size() - 16) % recordSize != 0) {
        ADD_FAILURE() << "a partial record: " << bytes.size() << " bytes";
        return false;
    }
    for (size_t at = 16; at < bytes.size(); at += recordSize) {
        const uint8_t* r = &bytes[at];
        file->records.push_back({r[0], r[1], r[2], r[3], Word(r + 4), r[6], r[7], Bytes(r + 8, r + recordSize)});
    }
    return true;
}

bool ReadPcap(const std::filesystem::path& path, PcapFile* file, std::string* error) {
    *file = {};
    char message[PCAP_ERRBUF_SIZE] = "";
    pcap_t* capture = pcap_open_offline(path.c_str(), message);
    if (capture == nullptr) {
        *error = message;
        return false;
    }
    file->snapshot = pcap_snapshot(capture);
    file->linkType = pcap_datalink(capture);
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int got = 0;
    // The header and data belong to libpcap and last only until the next call, so every frame is
    // copied. The cast makes seconds that came out negative the unsigned 32 bits of the file
    // again.
    while ((got = pcap_next_ex(capture, &header, &data)) == 1)
        file->records.push_back({static_cast<uint32_t>(header->ts.tv_sec), static_cast<int32_t>(header->ts.tv_usec), header->caplen,
                                 header->len, Bytes(data, data + header->caplen)});
    // The end of a file is PCAP_ERROR_BREAK. After an error the frames read before it stay in the
    // result, and the message is taken before the handle that holds it is closed.
    if (got != PCAP_ERROR_BREAK) *error = pcap_geterr(capture);
    pcap_close(capture);
    return got == PCAP_ERROR_BREAK;
}

void WritePcap(const std::filesystem::path& path, const PcapFile& file) {
    pcap_t* dead = pcap_open_dead(file.linkType, file.snapshot);
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    ASSERT_NE(dumper, nullptr) << pcap_geterr(dead);
    for (const PcapRecord& record : file.records) {
        pcap_pkthdr header{};
        header.ts.tv_sec = record.seconds;
        header.ts.tv_usec = record.microseconds;
        header.caplen = record.caplen;
        header.len = record.len;
        // Reads caplen bytes from the data without knowing its size, so caplen must not exceed
        // data.size().
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, record.data.data());
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
}

time_t ZoneMoment(int year, int month, int day, int hour, int minute, int second) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    // timegm takes the fields as UTC, so 10:00:00 in kZone comes out as 07:00:00 UTC.
    return timegm(&utc) - kZoneOffset;
}

void SetModified(const std::filesystem::path& path, time_t moment) {
    timespec times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

time_t Modified(const std::filesystem::path& path) {
    struct stat status{};
    if (stat(path.c_str(), &status) != 0) return -1;
    return status.st_mtime;
}

ChildResult RunLens(const std::vector<std::string>& arguments, const char* zone) {
    setenv("TZ", zone, 1);
    std::vector<std::string> argv = {kLensBinary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunChild(argv);
}

bool AwaitHiddenFileMade(int notify, int milliseconds) {
    char events[4096] __attribute__((aligned(8)));
    for (;;) {
        pollfd poller{notify, POLLIN, 0};
        if (poll(&poller, 1, milliseconds) <= 0) return false;
        ssize_t got = read(notify, events, sizeof events);
        if (got <= 0) return false;
        bool hidden = false;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            hidden = hidden || (event->len > 0 && event->name[0] == '.');
            // Events differ in size: len counts the name with its padding, and is 0 for an event
            // without a name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (hidden) return true;
    }
}
