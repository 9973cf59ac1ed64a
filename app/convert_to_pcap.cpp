// lens convert into pcap: the inputs' records, or a capture's frames
// made records first, so that both directions keep the same things.
#include <pcap/pcap.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "adapter/expression/capture_expression.h"
#include "app/convert_parts.h"
#include "app/file_images.h"
#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "files/data_file.h"
#include "files/pool_file.h"

namespace {
constexpr size_t kPcapBuffer = 1 << 20;
constexpr uint16_t kPoolFileChunk = 256;  // records read at a time from disk

// A pcap file written through the safe write: libpcap writes into a
// stream on a copy of the temporary's descriptor, which is flushed and
// checked before the temporary replaces OUT.
struct PcapOut {
    DataFile file;
    pcap_t* dead;
    pcap_dumper_t* dumper;
    int error;  // of the write that failed first; 0: none yet
};
PcapOut pcapOut;

// Standard output, "-", is written as any stream is: as it goes.
bool OpenPcapOut(const char* path, int snapshot) {
    pcapOut.error = 0;
    if (IsStandardOutput(path)) {
        int fd = dup(STDOUT_FILENO);
        if (fd < 0) {
            ConvertWriteFailed(NameOfOutput(path), errno);
            return false;
        }
        DataFileAttach(&pcapOut.file, fd);
    } else if (int error = DataFileOpenOutput(&pcapOut.file, path); error != 0) {
        ConvertWriteFailed(path, error);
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
        ConvertWriteFailed(NameOfOutput(path), errno);
        return false;
    }
    return true;
}

// A write that failed (a reader that closed its pipe) ends the convert at
// once, not after the inputs: a stream on standard input may never end.
bool PcapOutFailed() {
    if (pcapOut.error == 0 && std::ferror(pcap_dump_file(pcapOut.dumper)) != 0) pcapOut.error = errno != 0 ? errno : EIO;
    return pcapOut.error != 0;
}

// pcap_dump_close tells nothing: the flush and the stream's error flag are
// what say whether every frame reached the file.
bool FinishPcapOut(const char* path, bool keep) {
    bool whole = keep;
    int error = pcapOut.error;
    if (keep && (error != 0 || pcap_dump_flush(pcapOut.dumper) != 0 ||
                 std::ferror(pcap_dump_file(pcapOut.dumper)) != 0)) {
        if (error == 0) error = errno;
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
        ConvertWriteFailed(NameOfOutput(path), error);
    }
    return whole;
}

// Every record moves the clock on, whether the expression passes its
// frame or not: the moments of those after it do not depend on it.
void DumpRecord(RecordClock* clock, uint16_t index) {
    const FrameRecord* record = FrameTable[index];
    pcap_pkthdr header{};
    header.ts = MomentOf(clock, record);
    header.caplen = PoolHeldBytes(index);
    header.len = RecordLength(record);
    const uint8_t* bytes = RecordBytes(record) + REC_DATA;
    if (FramePassesExpression(header, bytes)) pcap_dump(reinterpret_cast<u_char*>(pcapOut.dumper), &header, bytes);
}

void NoteCutShortPoolFile(const InputFile& input, uint64_t frames) {
    if (!PoolFileCutShort(input)) return;
    WarnCutShort(kConvertCommand, input, frames, nullptr);
    convertInputCutShort = true;
}

// Get's code reads the file a pool's worth at a time, each read going on
// where the last stopped; a small pool stays in the processor's caches.
bool PoolFileToPcap(InputFile* input) {
    RecordClock clock = FileClock(*input);
    if (!SizeHeadlessPool(kConvertCommand, input->layout.frameSize, kPoolFileChunk, false)) return false;
    uint64_t frames = 0;
    for (;;) {
        if (LoadPoolRecords(input->poolFile, input->layout, AlwaysGoOn) == PoolLoadStatus::ReadError) {
            ConvertReadFailed(input->path, std::strerror(input->poolFile->error));
            return false;
        }
        for (uint16_t i = 0; i < bufferPool.heldCount; ++i) DumpRecord(&clock, i);
        frames += bufferPool.heldCount;
        if (bufferPool.heldCount < bufferPool.allocatedCount || PcapOutFailed()) break;
    }
    NoteCutShortPoolFile(*input, frames);
    return true;
}

// A file read ahead into memory: Get's code reads it a pool's worth at a
// time into a pool whose records lie where the file has them, so that
// nothing is copied.
void PoolImageToPcap(InputFile* input, uint8_t* image) {
    RecordClock clock = FileClock(*input);
    DataFile* file = input->poolFile;
    FreeHeadlessPool();
    uint64_t frames = 0;
    for (;;) {
        int64_t left = (DataFileSize(file) - file->position) / input->layout.recordSize;
        if (left <= 0) break;
        uint16_t count = left > kMaxFrames ? kMaxFrames : static_cast<uint16_t>(left);
        PointPoolAt(image + file->position, input->layout.frameSize, count);
        LoadPoolRecords(file, input->layout, AlwaysGoOn);  // from memory: it cannot fail
        for (uint16_t i = 0; i < bufferPool.heldCount; ++i) DumpRecord(&clock, i);
        frames += bufferPool.heldCount;
        ForgetPoolRecords();
        if (PcapOutFailed()) break;
    }
    NoteCutShortPoolFile(*input, frames);
}

bool CaptureToPcap(InputFile* input) {
    // Through the records, so that both directions keep the same things.
    if (!SizeHeadlessPool(kConvertCommand, InputFrameSize(*input), 1, false)) return false;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    FrameRecord* record = FrameTable[0];
    CaptureRead got = CaptureRead::End;
    while ((got = NextCaptureFrame(input, &header, &bytes)) == CaptureRead::Frame) {
        if (!FramePassesExpression(*header, bytes)) continue;
        pcap_pkthdr out = *header;
        out.caplen = FillRecord(record, bufferPool.frameSize, *header, bytes);
        out.len = RecordLength(record);
        out.ts.tv_usec = static_cast<suseconds_t>(record->hundredths) * 10000;
        pcap_dump(reinterpret_cast<u_char*>(pcapOut.dumper), &out, RecordData(record));
        if (PcapOutFailed()) return true;  // the failure is told as the output ends
    }
    if (got == CaptureRead::Failed) {
        ConvertReadFailed(input->path, pcap_geterr(input->capture));
        return false;
    }
    if (got == CaptureRead::CutShort) {
        WarnCutShort(kConvertCommand, *input, input->framesRead, pcap_geterr(input->capture));
        convertInputCutShort = true;
    }
    return true;
}

// The largest file read ahead: any buffer-pool file this program writes.
constexpr int64_t kMostReadAhead = kLargestPoolFile;

DataFile aheadOpen;  // a file being opened for a worker to read
DataFile aheadFile;  // a file read ahead, read in memory

// Workers read the buffer-pool files from `from` on into the areas free.
void ReadAhead(size_t from) {
    for (size_t i = from; i < convertInputs.size(); ++i) {
        InputPlan& plan = convertInputs[i];
        if (plan.kind != InputKind::PoolFile || plan.area >= 0 || plan.tried || plan.size > kMostReadAhead) continue;
        int area = TryTakeImageArea(static_cast<size_t>(plan.size));
        if (area < 0) return;
        if (DataFileOpenRead(&aheadOpen, plan.path) != 0) {
            ReturnImageArea(area);  // read in its turn, which tells why
            plan.tried = true;
            continue;
        }
        ReadImage(area, static_cast<size_t>(plan.size), aheadOpen.fd);
        aheadOpen.fd = -1;  // the worker closes it
        plan.area = area;
    }
}

// Input `i` into the pcap file: from memory when it was read ahead.
bool InputToPcap(size_t i) {
    InputPlan& plan = convertInputs[i];
    InputFile input{};
    bool done = false;
    if (plan.area >= 0) {
        size_t got = 0;
        if (int error = WaitImageRead(plan.area, &got); error != 0) {
            ConvertReadFailed(plan.path, std::strerror(error));
            return false;
        }
        DataFileAttachMemory(&aheadFile, ImageAreaBytes(plan.area), got);
        done = OpenPoolFileAt(kConvertCommand, plan.path, &aheadFile, &input);
        if (done) PoolImageToPcap(&input, ImageAreaBytes(plan.area));
        ReturnImageArea(plan.area);
        plan.area = -1;
    } else {
        done = OpenInput(kConvertCommand, plan.path, &input) &&
               (input.kind == InputKind::Capture ? CaptureToPcap(&input) : PoolFileToPcap(&input));
    }
    CloseInput(&input);
    return done;
}
}  // namespace

// The inputs one after the other into one pcap file, its snapshot length
// the largest frame size among them. Of two buffer-pool files or more,
// workers read the next ones while the main thread writes.
int ConvertToPcap(const char* outPath, uint16_t snapshot) {
    if (!OpenPcapOut(outPath, snapshot)) return SUBCOMMAND_FAILED;
    size_t poolFiles = 0;
    for (const InputPlan& plan : convertInputs) poolFiles += plan.kind == InputKind::PoolFile;
    bool ahead = poolFiles >= 2;
    unsigned workers = FileImageWorkerCount();
    if (ahead) StartFileImages(workers, workers + 1);
    bool done = true;
    for (size_t i = 0; i < convertInputs.size() && done && !PcapOutFailed(); ++i) {
        if (ahead) ReadAhead(i);
        done = InputToPcap(i);
    }
    int failedTag = 0;
    if (ahead) StopFileImages(&failedTag);  // nothing written: no failure to tell
    if (!done) {
        FinishPcapOut(outPath, false);
        return SUBCOMMAND_FAILED;
    }
    return FinishPcapOut(outPath, true) && !convertInputCutShort ? SUBCOMMAND_DONE : SUBCOMMAND_FAILED;
}

