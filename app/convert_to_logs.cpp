// lens convert into buffer-pool files: the inputs' frames one after the
// other, as a capture's are stored, NAME.log and on at the records a file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "adapter/expression/capture_expression.h"
#include "app/convert_parts.h"
#include "app/file_images.h"
#include "app/log_series.h"
#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "files/data_file.h"
#include "files/pool_file.h"

namespace {
// The files written so far, each still in its temporary: they replace
// their targets together once the last is whole, so that a convert that
// fails on the way leaves every target as it was.
struct WrittenFile {
    std::string temporary, target, name;
};
std::vector<WrittenFile> writtenFiles;

void AbandonWrittenFiles() {
    for (const WrittenFile& file : writtenFiles) DataFileDropTemporary(file.temporary.c_str());
    writtenFiles.clear();
}

bool KeepWrittenFiles() {
    for (size_t i = 0; i < writtenFiles.size(); ++i) {
        int error = DataFileKeepTemporary(writtenFiles[i].temporary.c_str(), writtenFiles[i].target.c_str());
        if (error == 0) continue;
        ConvertWriteFailed(writtenFiles[i].name.c_str(), error);
        ++i;  // that one is gone already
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

void PointPoolIntoArea() {
    PointPoolAt(ImageAreaBytes(placed.area) + sizeof(PoolHeader), placed.frameSize, placed.count);
}

bool PlacePool(uint16_t frameSize, uint16_t count) {
    FreeHeadlessPool();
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
    ForgetPoolRecords();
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
        ConvertWriteFailed(name, error);
        return false;
    }
    writtenFiles.push_back({logOut.temporary, logOut.target, name});
    UpdateHeldFrames();
    DataFileAttachMemory(&logImage, ImageAreaBytes(placed.area), PlacedAreaSize());
    if (SavePoolRecords(&logImage, AlwaysGoOn) != PoolSaveStatus::Written) {
        DataFileClose(&logOut);
        ConvertWriteFailed(name, logImage.error);
        return false;
    }
    ForgetPoolRecords();
    // A file written in place ends where the new one does.
    if (logOut.inPlace && ftruncate(logOut.fd, static_cast<off_t>(DataFileMemorySize(&logImage))) != 0) {
        ConvertWriteFailed(name, errno);
        DataFileClose(&logOut);
        return false;
    }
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
    size_t nextInput;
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
    RecordClock clock = FileClock(*input);
    if (!SizeHeadlessPool(kConvertCommand, input->layout.frameSize, PoolFileRecords(*input, 0), false)) return false;
    if (LoadPoolRecords(input->poolFile, input->layout, AlwaysGoOn) == PoolLoadStatus::ReadError) {
        ConvertReadFailed(input->path, std::strerror(input->poolFile->error));
        return false;
    }
    if (PoolFileCutShort(*input)) {
        WarnCutShort(kConvertCommand, *input, bufferPool.heldCount, nullptr);
        convertInputCutShort = true;
    }
    feed->frameSize = bufferPool.frameSize;
    feed->headers.resize(bufferPool.heldCount);
    // One byte more than the frames need: never empty, so that every frame
    // has an address even at frame size 0.
    feed->bytes.resize(size_t{bufferPool.heldCount} * bufferPool.frameSize + 1);
    feed->next = 0;
    for (uint16_t i = 0; i < bufferPool.heldCount; ++i) {
        const FrameRecord* record = FrameTable[i];
        pcap_pkthdr& header = feed->headers[i];
        header.ts = MomentOf(&clock, record);
        header.caplen = PoolHeldBytes(i);
        header.len = RecordLength(record);
        std::memcpy(feed->bytes.data() + size_t{i} * bufferPool.frameSize, RecordBytes(record) + REC_DATA,
                    header.caplen);
    }
    return true;
}

// The area keeps the output pool's records while Get's code has a pool of
// the input's own. The captured counts lie beside the frame table, which
// both pools use: the output's are put aside too, or its frames cut short
// would go out with the counts of the input's records.
bool FeedPoolFile(FrameFeed* feed) {
    uint16_t pending = bufferPool.nextIndex;
    static std::array<uint16_t, kMaxFrames> pendingCaptured;
    std::copy_n(FrameCaptured.begin(), pending, pendingCaptured.begin());
    ForgetPoolRecords();
    bool loaded = LoadPoolFileFrames(feed);
    FreeHeadlessPool();
    PointPoolIntoArea();
    bufferPool.nextIndex = pending;
    std::copy_n(pendingCaptured.begin(), pending, FrameCaptured.begin());
    if (pending != 0) SaveBaseTime();
    return loaded;
}

// 1 with a frame, 0 after the last input's last, -1 when an input cannot
// be read (after one line on standard error).
int NextFrame(FrameFeed* feed, pcap_pkthdr** header, const u_char** bytes) {
    for (;;) {
        if (feed->open && feed->input.kind == InputKind::Capture) {
            CaptureRead read = NextCaptureFrame(&feed->input, header, bytes);
            if (read == CaptureRead::Frame) return 1;
            if (read == CaptureRead::Failed) {
                ConvertReadFailed(feed->input.path, pcap_geterr(feed->input.capture));
                return -1;
            }
            if (read == CaptureRead::CutShort) {
                WarnCutShort(kConvertCommand, feed->input, feed->input.framesRead, pcap_geterr(feed->input.capture));
                convertInputCutShort = true;
            }
        } else if (feed->open && feed->next < feed->headers.size()) {
            feed->current = feed->headers[feed->next];
            *header = &feed->current;
            *bytes = feed->bytes.data() + feed->next * feed->frameSize;
            ++feed->next;
            return 1;
        }
        if (feed->open) CloseInput(&feed->input);
        feed->open = false;
        if (feed->nextInput == convertInputs.size()) return 0;
        if (!OpenInput(kConvertCommand, convertInputs[feed->nextInput++].path, &feed->input)) return -1;
        feed->open = true;
        if (feed->input.kind == InputKind::PoolFile && !FeedPoolFile(feed)) return -1;
    }
}

// The next frame the expression passes, as NextFrame.
int NextPassingFrame(FrameFeed* feed, pcap_pkthdr** header, const u_char** bytes) {
    int got = 0;
    while ((got = NextFrame(feed, header, bytes)) == 1 && !FramePassesExpression(**header, *bytes)) {}
    return got;
}

int WritePoolFiles(const char* outPath, uint16_t frameSize) {
    FrameFeed feed{0, {}, false, {}, {}, 0, 0, {}};
    uint16_t records = convertSettings.records != 0 ? convertSettings.records : kMaxFrames;
    if (!PlacePool(frameSize, records)) return SUBCOMMAND_FAILED;
    char name[PATH_MAX];
    unsigned fileNumber = 0;
    time_t firstMoment = 0;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int got = 0;
    bool saved = true;
    for (;;) {
        got = NextPassingFrame(&feed, &header, &bytes);
        bool full = bufferPool.nextIndex == bufferPool.allocatedCount;
        if ((got == 0 || full) && bufferPool.nextIndex != 0) {
            SeriesFileName(outPath, ++fileNumber, name, sizeof name);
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
}  // namespace

int ConvertToPoolFiles(const char* outPath, uint16_t frameSize) {
    unsigned workers = FileImageWorkerCount();
    StartFileImages(workers, workers + 1);
    int status = WritePoolFiles(outPath, frameSize);
    UnplacePool();
    int failedTag = 0;
    if (int error = StopFileImages(&failedTag); error != 0) {
        ConvertWriteFailed(writtenFiles[static_cast<size_t>(failedTag)].name.c_str(), error);
        status = SUBCOMMAND_FAILED;
    }
    if (status != SUBCOMMAND_DONE) {
        AbandonWrittenFiles();
        return status;
    }
    unsigned written = static_cast<unsigned>(writtenFiles.size());
    if (!KeepWrittenFiles()) return SUBCOMMAND_FAILED;
    // An earlier, longer series under the same name would run on after
    // this one's last file: its later files go once this one is in place.
    RemoveLaterFilesBeyond(outPath, written);
    return convertInputCutShort ? SUBCOMMAND_FAILED : SUBCOMMAND_DONE;
}
