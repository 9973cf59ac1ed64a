#include "app/convert_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "app/image_writers.h"
#include "app/pool_input.h"
#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "platform/os.h"

namespace {
constexpr const char* kCommand = "convert";
constexpr size_t kPcapBuffer = 1 << 20;
constexpr uint16_t kPoolFileChunk = 256;  // records read at a time into pcap

struct ConvertSettings {
    uint16_t frameSize;  // 0: from the capture's snapshot length
    uint16_t records;    // a buffer-pool file's records at most
};
ConvertSettings settings = {};

bool SetFrameSize(const char* value) {
    unsigned long size = 0;
    if (!ReadNumber32(value, &size) || size < kMinFrameSize || size > kMaxFrameSize) {
        std::fprintf(stderr, "lens convert: --frame-size needs a number from %d to %d, not '%s'\n", kMinFrameSize,
                     kMaxFrameSize, value);
        return false;
    }
    settings.frameSize = static_cast<uint16_t>(size);
    return true;
}

bool SetRecords(const char* value) {
    unsigned long count = 0;
    if (!ReadNumber32(value, &count) || count < 1 || count > kMaxFrames) {
        std::fprintf(stderr, "lens convert: --records needs a number from 1 to %d, not '%s'\n", kMaxFrames, value);
        return false;
    }
    settings.records = static_cast<uint16_t>(count);
    return true;
}

const SubcommandOption kOptions[] = {
    {"frame-size", 0, "N", "frame size of .log files (20..1514)",
     SetFrameSize},
    {"records", 0, "N", "records a .log file (1..10000, default 10000)",
     SetRecords},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

const Subcommand& Self() { return *FindSubcommand(kCommand); }

bool EndsInLog(const char* name) {
    size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".log") == 0;
}

void WriteFailed(const char* path, int error) {
    std::fprintf(stderr, "lens convert: cannot write %s: %s\n", path, std::strerror(error != 0 ? error : EIO));
}

// ---- to pcap ---------------------------------------------------------------

// The moments of the records: the file's date plus each time of day, a day
// later each time the time of day steps back.
struct RecordClock {
    OsDate date;
    int dayOffset;
    uint32_t lastTimeOfDay;  // hundredths since midnight
    bool started;
    // mktime is costly: the moment of the last second asked is kept.
    int cachedDay;
    uint32_t cachedSecondOfDay;
    time_t cachedMoment;
};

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

// A pcap file written through the safe write: libpcap writes into a
// stream on a copy of the temporary's descriptor, which is flushed and
// checked before the temporary replaces OUT.
struct PcapOut {
    DataFile file;
    pcap_t* dead;
    pcap_dumper_t* dumper;
};
PcapOut pcapOut;

bool OpenPcapOut(const char* path, int snapshot) {
    if (int error = DataFileOpenWrite(&pcapOut.file, path); error != 0) {
        WriteFailed(path, error);
        return false;
    }
    pcapOut.dead = pcap_open_dead(DLT_EN10MB, snapshot);
    int copy = pcapOut.dead != nullptr ? dup(pcapOut.file.fd) : -1;
    std::FILE* stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
    if (stream == nullptr && copy >= 0) close(copy);
    // Frames of 1514 bytes fill stdio's default buffer at every other
    // frame; glibc takes a size only with a buffer.
    static char buffer[kPcapBuffer];
    if (stream != nullptr) setvbuf(stream, buffer, _IOFBF, sizeof buffer);
    pcapOut.dumper = stream != nullptr ? pcap_dump_fopen(pcapOut.dead, stream) : nullptr;
    if (pcapOut.dumper == nullptr) {
        if (stream != nullptr) std::fclose(stream);
        if (pcapOut.dead != nullptr) pcap_close(pcapOut.dead);
        DataFileFinish(&pcapOut.file, false);
        WriteFailed(path, errno);
        return false;
    }
    return true;
}

// pcap_dump_close tells nothing: the flush and the stream's error flag are
// what say whether every frame reached the file.
bool FinishPcapOut(const char* path, bool keep) {
    bool whole = keep;
    int error = 0;
    if (keep && (pcap_dump_flush(pcapOut.dumper) != 0 || std::ferror(pcap_dump_file(pcapOut.dumper)) != 0)) {
        error = errno;
        whole = false;
    }
    pcap_dump_close(pcapOut.dumper);
    pcap_close(pcapOut.dead);
    if (!DataFileFinish(&pcapOut.file, whole) && whole) {
        error = pcapOut.file.error;
        whole = false;
    }
    if (keep && !whole) {
        DataFileFinish(&pcapOut.file, false);
        WriteFailed(path, error);
    }
    return whole;
}

void DumpRecord(RecordClock* clock, const FrameRecord* record) {
    pcap_pkthdr header{};
    header.ts = MomentOf(clock, record);
    header.caplen = HeldBytes(record, bufferPool.frameSize);
    header.len = RecordLength(record);
    pcap_dump(reinterpret_cast<u_char*>(pcapOut.dumper), &header, RecordBytes(record) + REC_DATA);
}

bool AlwaysGoOn(uint16_t) { return true; }

// The frame size IN gives its records: a buffer-pool file's own, else
// --frame-size or the capture's snapshot length.
uint16_t InputFrameSize(const InputFile& input) {
    if (input.kind == InputKind::PoolFile) return input.layout.frameSize;
    return CaptureFrameSize(input.capture, settings.frameSize);
}

// Every input is opened and checked before anything is written, so that a
// missing or damaged one refuses the whole convert; the largest frame size
// among them sizes the output. They are opened again, one at a time, when
// their frames are wanted.
bool CheckInputs(const std::vector<const char*>& paths, uint16_t* largest) {
    *largest = 0;
    for (const char* path : paths) {
        InputFile input{};
        if (!OpenInput(kCommand, path, &input)) return false;
        uint16_t frameSize = InputFrameSize(input);
        if (frameSize > *largest) *largest = frameSize;
        CloseInput(&input);
    }
    return true;
}

// Get's code reads the file a pool's worth at a time, each read going on
// where the last stopped; a small pool stays in the processor's caches.
bool PoolFileToPcap(InputFile* input) {
    OsDate date{};
    OsGetDate(&date);
    ReadFileDate(input->path, &date);
    if (!SizeHeadlessPool(kCommand, input->layout.frameSize, kPoolFileChunk, false)) return false;
    RecordClock clock{date, 0, 0, false, 0, 0, -1};
    for (;;) {
        if (LoadPoolRecords(input->poolFile, input->layout, AlwaysGoOn) == PoolLoadStatus::ReadError) {
            std::fprintf(stderr, "lens convert: cannot read %s: %s\n", input->path,
                         std::strerror(input->poolFile->error));
            return false;
        }
        for (uint16_t i = 0; i < bufferPool.heldCount; ++i) DumpRecord(&clock, FrameTable[i]);
        if (bufferPool.heldCount < bufferPool.allocatedCount) return true;
    }
}

bool CaptureToPcap(InputFile* input) {
    // Through the records, so that both directions keep the same things.
    if (!SizeHeadlessPool(kCommand, InputFrameSize(*input), 1, false)) return false;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int got = 0;
    FrameRecord* record = FrameTable[0];
    while ((got = pcap_next_ex(input->capture, &header, &bytes)) == 1) {
        FillRecord(record, bufferPool.frameSize, *header, bytes);
        pcap_pkthdr out = *header;
        out.caplen = HeldBytes(record, bufferPool.frameSize);
        out.len = RecordLength(record);
        out.ts.tv_usec = static_cast<suseconds_t>(record->hundredths) * 10000;
        pcap_dump(reinterpret_cast<u_char*>(pcapOut.dumper), &out, RecordData(record));
    }
    if (got == PCAP_ERROR_BREAK) return true;
    std::fprintf(stderr, "lens convert: cannot read %s: %s\n", input->path, pcap_geterr(input->capture));
    return false;
}

// The inputs one after the other into one pcap file, its snapshot length
// the largest frame size among them.
int ToPcap(const std::vector<const char*>& paths, const char* outPath, uint16_t snapshot) {
    if (!OpenPcapOut(outPath, snapshot)) return SUBCOMMAND_FAILED;
    for (const char* path : paths) {
        InputFile input{};
        bool done = OpenInput(kCommand, path, &input) &&
                    (input.kind == InputKind::Capture ? CaptureToPcap(&input) : PoolFileToPcap(&input));
        CloseInput(&input);
        if (!done) {
            FinishPcapOut(outPath, false);
            return SUBCOMMAND_FAILED;
        }
    }
    return FinishPcapOut(outPath, true) ? SUBCOMMAND_DONE : SUBCOMMAND_FAILED;
}

// ---- to buffer-pool files --------------------------------------------------

// NAME.log, then NAME-2.log, NAME-3.log...
void NthName(const char* outPath, unsigned n, char* name, size_t size) {
    if (n == 1) {
        std::snprintf(name, size, "%s", outPath);
        return;
    }
    size_t stem = std::strlen(outPath) - 4;
    std::snprintf(name, size, "%.*s-%u.log", static_cast<int>(stem), outPath, n);
}

// The files written so far, each still in its temporary: they replace
// their targets together once the last is whole, so that a convert that
// fails on the way leaves every target as it was.
struct WrittenFile {
    std::string temporary, target, name;
};
std::vector<WrittenFile> writtenFiles;

void AbandonWrittenFiles() {
    for (const WrittenFile& file : writtenFiles) unlink(file.temporary.c_str());
    writtenFiles.clear();
}

bool KeepWrittenFiles() {
    for (size_t i = 0; i < writtenFiles.size(); ++i) {
        if (rename(writtenFiles[i].temporary.c_str(), writtenFiles[i].target.c_str()) == 0) continue;
        WriteFailed(writtenFiles[i].name.c_str(), errno);
        writtenFiles.erase(writtenFiles.begin(), writtenFiles.begin() + static_cast<std::ptrdiff_t>(i));
        AbandonWrittenFiles();
        return false;
    }
    writtenFiles.clear();
    return true;
}

DataFile logOut;
DataFile logImage;

// The output pool's records lie in a memory area one after the other,
// behind room for the header, as a buffer-pool file holds them: Put's code
// then writes each record where it already is, and the area is the file,
// handed whole to a worker while the pool moves on to another area.
struct PlacedPool {
    int area;  // -1: none
    uint16_t frameSize;
    uint16_t count;
};
PlacedPool placed = {-1, 0, 0};

size_t PlacedAreaSize() {
    return sizeof(PoolHeader) + size_t{placed.count} * (placed.frameSize + kRecordHeaderSize);
}

// The pool's records pointed into the area, the pool empty.
void PointPoolIntoArea() {
    uint8_t* at = ImageAreaBytes(placed.area) + sizeof(PoolHeader);
    bufferPool.frameSize = placed.frameSize;
    bufferPool.recordSize = static_cast<uint16_t>(placed.frameSize + kRecordHeaderSize);
    for (uint16_t i = 0; i < placed.count; ++i, at += bufferPool.recordSize)
        FrameTable[i] = reinterpret_cast<FrameRecord*>(at);
    bufferPool.allocatedCount = placed.count;
    Bufclear();
    UpdateHeldFrames();
}

// The pool forgets the area's records without freeing them.
void ForgetPoolArea() {
    for (uint16_t i = 0; i < bufferPool.allocatedCount; ++i) FrameTable[i] = nullptr;
    bufferPool.allocatedCount = 0;
}

bool PlacePool(uint16_t frameSize, uint16_t count) {
    FreeBufferPool();
    placed = {-1, frameSize, count};
    placed.area = TakeImageArea(PlacedAreaSize());
    if (placed.area < 0) {
        std::fprintf(stderr, "lens convert: Ran Out of MEMORY\n");
        return false;
    }
    PointPoolIntoArea();
    return true;
}

void UnplacePool() {
    ForgetPoolArea();
    if (placed.area >= 0) ReturnImageArea(placed.area);
    placed.area = -1;
}

// Put's code makes the file in the area, and a worker writes it to its
// temporary with its first frame's moment as its modification time, so
// that Get shows the date of its frames. A failing write is told when the
// workers stop. The pool goes on, empty, in another area.
bool SavePoolAs(const char* name, time_t firstMoment) {
    if (ImageWriteFailed()) return false;
    if (int error = DataFileOpenWrite(&logOut, name); error != 0) {
        WriteFailed(name, error);
        return false;
    }
    writtenFiles.push_back({logOut.temporary, logOut.target, name});
    UpdateHeldFrames();
    DataFileAttachMemory(&logImage, ImageAreaBytes(placed.area), PlacedAreaSize());
    if (SavePoolRecords(&logImage, AlwaysGoOn) != PoolSaveStatus::Written) {
        DataFileClose(&logOut);
        WriteFailed(name, logImage.error);
        return false;
    }
    ForgetPoolArea();
    WriteImage(placed.area, DataFileMemorySize(&logImage), logOut.fd, firstMoment,
               static_cast<int>(writtenFiles.size() - 1));
    logOut.fd = -1;  // the worker closes it
    return PlacePool(placed.frameSize, placed.count);
}

// The frames of the inputs one after the other, as libpcap gives a
// capture's. A buffer-pool file's are read by Get's code into a pool of
// its own frame size and copied out, with the moments the pcap file would
// get; the records of the output pool wait aside meanwhile.
struct FrameFeed {
    const std::vector<const char*>* paths;
    size_t nextPath;
    InputFile input;
    bool open;
    std::vector<pcap_pkthdr> headers;
    std::vector<uint8_t> bytes;
    uint16_t frameSize;
    size_t next;
    pcap_pkthdr current;
};

bool LoadPoolFileFrames(FrameFeed* feed) {
    InputFile* input = &feed->input;
    OsDate date{};
    OsGetDate(&date);
    ReadFileDate(input->path, &date);
    if (!SizeHeadlessPool(kCommand, input->layout.frameSize, PoolFileRecords(*input, 0), false)) return false;
    if (LoadPoolRecords(input->poolFile, input->layout, AlwaysGoOn) == PoolLoadStatus::ReadError) {
        std::fprintf(stderr, "lens convert: cannot read %s: %s\n", input->path, std::strerror(input->poolFile->error));
        return false;
    }
    feed->frameSize = bufferPool.frameSize;
    RecordClock clock{date, 0, 0, false, 0, 0, -1};
    feed->headers.resize(bufferPool.heldCount);
    feed->bytes.resize(size_t{bufferPool.heldCount} * bufferPool.frameSize);
    feed->next = 0;
    for (uint16_t i = 0; i < bufferPool.heldCount; ++i) {
        const FrameRecord* record = FrameTable[i];
        pcap_pkthdr& header = feed->headers[i];
        header.ts = MomentOf(&clock, record);
        header.caplen = HeldBytes(record, bufferPool.frameSize);
        header.len = RecordLength(record);
        std::memcpy(&feed->bytes[size_t{i} * bufferPool.frameSize], RecordBytes(record) + REC_DATA, header.caplen);
    }
    return true;
}

// The area keeps the output pool's records while Get's code has a pool of
// the input's own.
bool FeedPoolFile(FrameFeed* feed) {
    uint16_t pending = bufferPool.nextIndex;
    ForgetPoolArea();
    bool loaded = LoadPoolFileFrames(feed);
    FreeBufferPool();
    PointPoolIntoArea();
    bufferPool.nextIndex = pending;
    if (pending != 0) SaveBaseTime();
    return loaded;
}

// 1 with a frame, 0 after the last input's last, -1 when an input cannot
// be read (after one line on standard error).
int NextFrame(FrameFeed* feed, pcap_pkthdr** header, const u_char** bytes) {
    for (;;) {
        if (feed->open && feed->input.kind == InputKind::Capture) {
            int got = pcap_next_ex(feed->input.capture, header, bytes);
            if (got == 1) return 1;
            if (got != PCAP_ERROR_BREAK) {
                std::fprintf(stderr, "lens convert: cannot read %s: %s\n", feed->input.path,
                             pcap_geterr(feed->input.capture));
                return -1;
            }
        } else if (feed->open && feed->next < feed->headers.size()) {
            feed->current = feed->headers[feed->next];
            *header = &feed->current;
            *bytes = &feed->bytes[feed->next * feed->frameSize];
            ++feed->next;
            return 1;
        }
        if (feed->open) CloseInput(&feed->input);
        feed->open = false;
        if (feed->nextPath == feed->paths->size()) return 0;
        if (!OpenInput(kCommand, (*feed->paths)[feed->nextPath++], &feed->input)) return -1;
        feed->open = true;
        if (feed->input.kind == InputKind::PoolFile && !FeedPoolFile(feed)) return -1;
    }
}

int WritePoolFiles(const std::vector<const char*>& paths, const char* outPath, uint16_t frameSize) {
    FrameFeed feed{&paths, 0, {}, false, {}, {}, 0, 0, {}};
    uint16_t records = settings.records != 0 ? settings.records : kMaxFrames;
    if (!PlacePool(frameSize, records)) return SUBCOMMAND_FAILED;
    char name[PATH_MAX];
    unsigned fileNumber = 0;
    time_t firstMoment = 0;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int got = 0;
    bool saved = true;
    for (;;) {
        got = NextFrame(&feed, &header, &bytes);
        bool full = bufferPool.nextIndex == bufferPool.allocatedCount;
        if ((got == 0 || full) && bufferPool.nextIndex != 0) {
            NthName(outPath, ++fileNumber, name, sizeof name);
            if (!(saved = SavePoolAs(name, firstMoment))) break;
        }
        if (got != 1) break;
        if (bufferPool.nextIndex == 0) firstMoment = header->ts.tv_sec;
        StoreCapturedFrame(*header, bytes);
    }
    if (feed.open) CloseInput(&feed.input);
    if (got != 0 || !saved) return SUBCOMMAND_FAILED;
    // An input of no frames still gives one file, empty.
    if (fileNumber == 0 && !SavePoolAs(outPath, std::time(nullptr))) return SUBCOMMAND_FAILED;
    return SUBCOMMAND_DONE;
}

int ToPoolFiles(const std::vector<const char*>& paths, const char* outPath, uint16_t frameSize) {
    unsigned workers = ImageWriterCount();
    StartImageWriters(workers, workers + 1);
    int status = WritePoolFiles(paths, outPath, frameSize);
    UnplacePool();
    int failedTag = 0;
    if (int error = StopImageWriters(&failedTag); error != 0) {
        WriteFailed(writtenFiles[static_cast<size_t>(failedTag)].name.c_str(), error);
        status = SUBCOMMAND_FAILED;
    }
    if (status != SUBCOMMAND_DONE) {
        AbandonWrittenFiles();
        return status;
    }
    return KeepWrittenFiles() ? SUBCOMMAND_DONE : SUBCOMMAND_FAILED;
}
}  // namespace

void PrintConvertOptions(std::FILE* out) {
    std::fprintf(out, "    IN by its content: a buffer-pool file (1.0 or 3.01), pcap or pcapng;\n"
                      "    several INs are read one after the other into OUT.\n"
                      "    OUT by its name: NAME.log buffer-pool files (NAME-2.log... beyond the\n"
                      "    records a file), any other name a pcap file.\n");
    PrintSubcommandOptions(out, kOptions, kOptionCount);
}

int RunConvertCommand(int argc, char** argv) {
    settings = {};
    std::vector<const char*> paths(static_cast<size_t>(argc > 2 ? argc : 2));
    int found = 0;
    bool helped = false;
    if (!ParseSubcommandLine(Self(), kOptions, kOptionCount, argc, argv, paths.data(), 2, argc, &found, &helped))
        return SUBCOMMAND_REFUSED;
    if (helped) return SUBCOMMAND_DONE;
    const char* outPath = paths[static_cast<size_t>(found - 1)];
    paths.resize(static_cast<size_t>(found - 1));
    if (settings.records != 0 && !EndsInLog(outPath)) {
        std::fprintf(stderr, "lens convert: --records needs OUT to be a .log file\n");
        return SUBCOMMAND_REFUSED;
    }
    StampPoolHeader();
    uint16_t largest = 0;
    if (!CheckInputs(paths, &largest)) return SUBCOMMAND_REFUSED;
    int status = EndsInLog(outPath) ? ToPoolFiles(paths, outPath, settings.frameSize != 0 ? settings.frameSize : largest)
                                    : ToPcap(paths, outPath, largest);
    FreeBufferPool();
    return status;
}
