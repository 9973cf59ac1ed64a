#include "app/record_command.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/expression/capture_expression.h"
#include "adapter/pcap/live_source.h"
#include "adapter/pcap/replay_source.h"
#include "adapter/pcap/replay_stream.h"
#include "adapter/pcap/wire_feeds.h"
#include "adapter/source_notice.h"
#include "app/command_line.h"
#include "app/expression_options.h"
#include "app/log_series.h"
#include "app/privileged_start.h"
#include "app/record_series.h"
#include "app/startup.h"
#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "capture/receive.h"
#include "capture/trace_steps.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "platform/machine/wire.h"
#include "platform/privileges.h"
#include "platform/temporaries.h"

namespace {
constexpr const char* kCommand = "record";
// The progress line: rewritten in place this often on a terminal; written
// as a line of its own this seldom anywhere else (a log is not flooded).
constexpr auto kTerminalProgressInterval = std::chrono::milliseconds(500);
constexpr auto kLogProgressInterval = std::chrono::seconds(10);
// The clock is read once every this many steps: a step costs less.
constexpr uint32_t kStepsPerClockRead = 64;
// A full pool waits for the writer this long at a time: the stops and the
// clock are looked at between.
constexpr long kSpareWaitNanoseconds = 1000000;

struct RecordOptions {
    const char* outPath;
    const char* filtersPath;
    const char* readPath;       // -r, opened once the whole line is read
    unsigned long count;  // 0: no limit
    double duration;      // seconds; 0: no limit
    uint16_t frameSize;
    bool wrap;
    bool series;           // a file each time the pool fills
    unsigned long keep;    // -W: the newest files kept; 0: all
    double interval;       // -G: seconds between new files at most; 0: none
    unsigned long records; // --records: each pool's records; 0: as memory gives
    // --duration counts from here, a wait for the source included.
    std::chrono::steady_clock::time_point start;
};
RecordOptions options = {};

// SIGINT, SIGTERM and SIGHUP ask for a stop; a second one abandons the
// file being written. The
// handler may run on any of the program's threads (the source's too): a
// lock-free atomic is safe both in a handler and between threads.
std::atomic<int> stopRequests{0};
static_assert(std::atomic<int>::is_always_lock_free);
void RequestStop(int) {
    if (stopRequests.load() < 2) stopRequests.fetch_add(1);
}
// The end of --duration while the source opens.
std::atomic<bool> durationPassed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
void PassDuration(int) { durationPassed.store(true); }
bool StoppedWhileOpening() { return stopRequests.load() != 0 || durationPassed.load(); }

bool SourceOption(const char* name, const char* value) { return ApplySourceOption(name, value); }
bool SetInterface(const char* value) { return SourceOption("interface", value); }
// A FIFO or a stream is opened when the duration and the stops are known,
// so that they end a wait for its writer or its header; a second -r is
// refused as the main line refuses it.
bool SetRead(const char* value) {
    if (options.readPath != nullptr && !SourceOption("read", options.readPath)) return false;
    if (options.readPath != nullptr) return SourceOption("read", value);
    options.readPath = value;
    return true;
}
bool SetTopSpeed(const char* value) { return SourceOption("topspeed", value); }
bool SetAdapter(const char* value) { return SourceOption("adapter", value); }
bool SetCardFault(const char* value) { return SourceOption("card-fault", value); }
bool SetFarMemory(const char* value) { return SourceOption("far-memory", value); }
bool SetUser(const char* value) { return SourceOption("user", value); }

bool SetOut(const char* value) {
    options.outPath = value;
    return true;
}
bool SetFilters(const char* value) {
    options.filtersPath = value;
    return true;
}
bool SetWrap(const char*) {
    options.wrap = true;
    return true;
}

bool SetSeries(const char*) {
    options.series = true;
    return true;
}

bool SetKeep(const char* value) {
    if (ReadNumber32(value, &options.keep) && options.keep != 0) return true;
    std::fprintf(stderr, "lens record: -W needs a positive number of files, not '%s'\n", value);
    return false;
}

bool SetRecords(const char* value) {
    if (ReadNumber32(value, &options.records) && options.records != 0 && options.records <= kMaxFrames) return true;
    std::fprintf(stderr, "lens record: --records needs a number from 1 to %u, not '%s'\n", unsigned{kMaxFrames}, value);
    return false;
}

// A positive number of seconds of at most 32 bits (the clock's range).
bool ReadSeconds(const char* value, double* seconds) {
    char* end = nullptr;
    errno = 0;
    double read = std::strtod(value, &end);
    if (value[0] < '0' || value[0] > '9' || *end != '\0' || errno != 0 || !std::isfinite(read) || read <= 0 ||
        read > 4294967295.0)
        return false;
    *seconds = read;
    return true;
}

bool SetInterval(const char* value) {
    if (ReadSeconds(value, &options.interval)) return true;
    std::fprintf(stderr, "lens record: -G needs a positive number of seconds, not '%s'\n", value);
    return false;
}

bool SetCount(const char* value) {
    if (ReadNumber32(value, &options.count) && options.count != 0) return true;
    std::fprintf(stderr, "lens record: -c needs a positive number of frames, not '%s'\n", value);
    return false;
}

bool SetDuration(const char* value) {
    if (ReadSeconds(value, &options.duration)) return true;
    std::fprintf(stderr, "lens record: --duration needs a positive number of seconds, not '%s'\n", value);
    return false;
}

// Any whole number, clamped to 20..1514 as the frame-size prompt clamps it;
// 0 is every byte of the frame, as tcpdump's -s 0 is.
bool SetFrameSize(const char* value) {
    size_t length = std::strlen(value);
    if (length != 0 && std::strspn(value, "0123456789") == length) {
        bool zero = std::strspn(value, "0") == length;
        options.frameSize = zero ? kMaxFrameSize : FrameSizeFromAnswer(value);
        return true;
    }
    std::fprintf(stderr, "lens record: -s (--frame-size) needs a number of bytes, not '%s'\n", value);
    return false;
}

const SubcommandOption kOptions[] = {
    {"write", 'w', "OUT.log", "write the buffer-pool file, or - for stdout", SetOut},
    {"interface", 'i', "IFACE", "capture on IFACE, a name or its number in lens -D", SetInterface},
    {"read", 'r', "FILE", "replay the frames of a pcap or pcapng FILE", SetRead},
    {"topspeed", 0, nullptr, "with -r: replay as fast as possible", SetTopSpeed},
    {"adapter", 0, "KIND", "emulated card (default without -i, -r) or host", SetAdapter},
    {"card-fault", 0, "KIND", "make the emulated card fail as KIND (the kinds: man lens)", SetCardFault},
    {"frame-size", 's', "N", "bytes kept of each frame, 20 to 1514 (0 or none: 1514)", SetFrameSize},
    {"far-memory", 0, "BYTES", "limit the memory for the buffer pool to BYTES", SetFarMemory},
    {"filters", 0, "SET.fil", "the trace filters and triggers of a filter set", SetFilters},
    {"wrap", 0, nullptr, "keep the newest frames: a full pool wraps", SetWrap},
    {"series", 0, nullptr, "a file each time the pool fills: OUT.log, OUT-2.log ...", SetSeries},
    {"records", 0, "N", "records of the pool, of each file in a series: 1 to 10000", SetRecords},
    {"keep", 'W', "COUNT", "in a series, keep the newest COUNT files, their names reused", SetKeep},
    {"interval", 'G', "SECONDS", "in a series, a new file at least every SECONDS", SetInterval},
    {"count", 'c', "COUNT", "stop after COUNT stored frames", SetCount},
    {"duration", 0, "SECONDS", "stop after SECONDS", SetDuration},
    {"user", 'Z', "USER", "as root, become USER once the source is open", SetUser},
    {"expression", 'f', "EXPR", "only the frames the capture filter EXPR passes", TakeExpressionOption},
    {"expression-file", 'F', "FILE", "the capture filter expression read from FILE", TakeExpressionFile},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

const Subcommand& Self() { return *FindSubcommand(kCommand); }

// Without the privileges to capture, a live interface is opened at once, so
// that one this user may not capture on is refused before anything is
// written, in words that say what to do.
bool OpenLiveInterfaceNow(char* message, size_t size) {
    bool card = frameSourceChoice.kind == FRAME_SOURCE_CARD && frameSourceChoice.wireFeed == &liveWireFeed;
    bool host = frameSourceChoice.kind == FRAME_SOURCE_HOST && adapterDriver == &liveCaptureDriver;
    if (!card && !host) return true;
    if (card ? OpenWireSourceNow(&liveWireFeed, message, size) : ActivateLiveInterfaceNow(message, size)) return true;
    if (std::strstr(message, std::strerror(EPERM)) != nullptr || std::strstr(message, "permission") != nullptr)
        std::snprintf(message, size,
                      "cannot capture on %.200s: %s (run as root, or give the binary the capabilities: see README)",
                      SelectedLiveInterface(), std::strerror(EPERM));
    return false;
}

// A hang-up (the ssh session gone) is a stop like the others, unless the
// recording was started with it ignored (nohup): it then stays ignored.
bool hangupIgnored = false;

void CatchStopSignals(int flags) {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!hangupIgnored) sigaction(SIGHUP, &action, nullptr);
}

void CatchStops() {
    CatchStopSignals(SA_RESTART);
    // A write beyond the file-size limit fails with EFBIG instead of
    // ending the program with the temporary left behind (and, as for every
    // subcommand, one to a pipe whose reader has gone with EPIPE).
    std::signal(SIGXFSZ, SIG_IGN);
}

// Before the source opens: SIGINT, SIGTERM, SIGHUP and the end of --duration
// interrupt a wait for a FIFO's writer or a stream's header.
void CatchStopsWhileOpening() {
    CatchStopSignals(0);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = PassDuration;
    sigaction(SIGALRM, &action, nullptr);
    if (options.duration <= 0) return;
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(options.duration);
    timer.it_value.tv_usec = static_cast<suseconds_t>((options.duration - std::floor(options.duration)) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// The source open, the stops are those of the trace from here on.
void StopCatchingWhileOpening() {
    itimerval none{};
    setitimer(ITIMER_REAL, &none, nullptr);
    std::signal(SIGALRM, SIG_IGN);
    CatchStops();
}

// The -r source, deferred to here; false after its one line (1 when a
// stop ended the wait, else 2 in *status).
bool OpenReplaySource(int* status) {
    if (options.readPath == nullptr) return true;
    CatchStopsWhileOpening();
    SetStreamOpenStop(StoppedWhileOpening);
    bool opened = SourceOption("read", options.readPath);
    SetStreamOpenStop(nullptr);
    StopCatchingWhileOpening();
    *status = StoppedWhileOpening() ? SUBCOMMAND_FAILED : SUBCOMMAND_REFUSED;
    return opened;
}

uint64_t StoredSoFar() { return static_cast<uint64_t>(bufferPool.earlierPasses) + bufferPool.nextIndex; }

// The progress line, from the figures the tracing loop may read while the
// source runs.
struct Progress {
    bool terminal;
    std::chrono::steady_clock::time_point start, last;
};

void ShowProgress(Progress* progress, std::chrono::steady_clock::time_point now) {
    auto interval = progress->terminal ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             kTerminalProgressInterval)
                                       : std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             kLogProgressInterval);
    if (now - progress->last < interval) return;
    progress->last = now;
    double seconds = std::chrono::duration<double>(now - progress->start).count();
    char files[48] = "";
    if (options.series)
        std::snprintf(files, sizeof files, ", files %u, in the pool %u", SeriesFilesWritten(),
                      unsigned{bufferPool.nextIndex});
    std::fprintf(stderr, "%slens record: %.1f s%s, stored %llu, missed %llu, rejected %lu%s",
                 progress->terminal ? "\r" : "", seconds, files, static_cast<unsigned long long>(StoredSoFar()),
                 static_cast<unsigned long long>(bufferPool.framesMissed),
                 static_cast<unsigned long>(FramesRejected()), progress->terminal ? "\x1b[K" : "\n");
}

// Whether the source has delivered all it will: a replayed file's end, or
// the end of the feed on the card's wire.
bool SourceDone() {
    if (adapterDriver == &replayDriver) return ReplayEnded() && !RingHoldsFrames();
    if (frameSourceChoice.kind == FRAME_SOURCE_CARD) return WireFeedEnded() && !RingHoldsFrames();
    return false;
}

enum class RecordStop { Count, Duration, Signal, PoolFull, EndTrigger, SourceEnded, WriteFailed };

// The series' part of the loop: a full pool goes to the writer as soon as
// the writer has the other free; meanwhile the frames wait in the ring,
// and those that find it full are the source's losses, counted as missed.
// -G hands over a pool that holds anything once its time is up.
struct SeriesTimer {
    std::chrono::steady_clock::duration interval;
    std::chrono::steady_clock::time_point poolStarted;
};

bool PoolIsFull() { return bufferPool.nextIndex >= bufferPool.allocatedCount; }

void HandOverWhenDue(SeriesTimer* timer, std::chrono::steady_clock::time_point now) {
    if (options.interval <= 0 || now - timer->poolStarted < timer->interval) return;
    if (bufferPool.nextIndex == 0) timer->poolStarted = now;  // nothing to write: a file when there is
    if (bufferPool.nextIndex == 0 || !SeriesSpareFree()) return;
    HandOverPool();
    timer->poolStarted = now;
}

// A full pool, and the writer still has the other: false.
bool MakeRoom(SeriesTimer* timer) {
    if (!PoolIsFull()) return true;
    if (!SeriesSpareFree()) return false;
    HandOverPool();
    timer->poolStarted = std::chrono::steady_clock::now();
    return true;
}

// The tracing loop until one of the stops, which it returns.
RecordStop RunRecordLoop() {
    Progress progress{isatty(STDERR_FILENO) == 1, {}, {}};
    progress.start = progress.last = std::chrono::steady_clock::now();
    auto end = options.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(options.duration));
    bool waited = false;
    SeriesTimer timer{std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(options.interval)),
                      progress.start};
    for (uint32_t step = 0; stopRequests.load() == 0; ++step) {
        uint64_t stored = StoredSoFar();
        if (options.count != 0 && stored >= options.count) return RecordStop::Count;
        uint32_t limit = options.count != 0 ? static_cast<uint32_t>(options.count - stored) : UINT32_MAX;
        // After a wait the clock is read at once: a few waits are as long
        // as a duration may run over.
        if (waited || step % kStepsPerClockRead == 0) {
            waited = false;
            auto now = std::chrono::steady_clock::now();
            if (options.duration > 0 && now >= end) return RecordStop::Duration;
            ShowProgress(&progress, now);
            if (options.series) HandOverWhenDue(&timer, now);
        }
        if (options.series) {
            if (SeriesWriteFailed()) return RecordStop::WriteFailed;
            if (!MakeRoom(&timer)) {
                WaitForSpare(kSpareWaitNanoseconds);
                waited = true;
                continue;
            }
        }
        uint32_t moved = 0;
        switch (StepTrace(limit, &moved)) {
        case TraceStep::Took:
        case TraceStep::Again: continue;
        case TraceStep::Idle: break;
        case TraceStep::PoolFull:
            if (options.series) continue;
            return RecordStop::PoolFull;
        case TraceStep::EndTrigger: return RecordStop::EndTrigger;
        case TraceStep::SourceEnded: return RecordStop::SourceEnded;
        }
        if (SourceDone()) return RecordStop::SourceEnded;
        WaitForFrame(kQuietWaitNanoseconds);  // no keys to watch: a frame rings anyway
        waited = true;
    }
    return RecordStop::Signal;
}

// Why the trace stopped before -c's count, on the last line.
void SayWhyBeforeTheCount(RecordStop stop, uint64_t stored) {
    if (options.count == 0 || stored >= options.count) return;
    const char* why = "";
    switch (stop) {
    case RecordStop::Count: return;
    case RecordStop::Duration: why = "--duration ran out"; break;
    case RecordStop::Signal: why = "a signal stopped it"; break;
    case RecordStop::PoolFull: why = "the pool is full (--wrap keeps the newest frames)"; break;
    case RecordStop::EndTrigger: why = "the end trigger fired"; break;
    case RecordStop::WriteFailed: why = "a file of the series could not be written"; break;
    case RecordStop::SourceEnded:
        why = DeliveryFailed() ? "the source failed"
              : adapterDriver == &replayDriver || frameSourceChoice.wireFeed == &replayWireFeed
                  ? "the replayed frames ended"
                  : "the source ended";
        break;
    }
    std::fprintf(stderr, "lens record: stopped at %llu of %lu frames: %s\n", static_cast<unsigned long long>(stored),
                 options.count, why);
}

// A replay that ended part way keeps the frames before the damage, with
// status 1: its notice, or on the card's wire the feed's, is the warning.
bool ReplayCutShort(RecordStop stop) {
    if (frameSourceChoice.kind == FRAME_SOURCE_CARD && frameSourceChoice.wireFeed == &replayWireFeed)
        return stop == RecordStop::SourceEnded && replayWireFeed.failure()[0] != '\0';  // the feed is over
    if (adapterDriver != &replayDriver) return false;
    return ReplayStreamOpen() ? ReplayStreamCutShort() : SourceNotice()[0] != '\0';
}

// On the card's wire, frames that reached the segment before the stop may
// still wait in front of the card (a live interface's kernel queue): they
// were received, and are discarded as the frames left in the ring are.
void AddFeedBacklog(TraceCounts* counts) {
    if (frameSourceChoice.kind != FRAME_SOURCE_CARD) return;
    WireBacklog backlog = WireBacklogAtStop();
    counts->discarded += static_cast<uint32_t>(backlog.queued);
    counts->missed += backlog.lost;
}

// With --series the line ends with the files the recording has written;
// it comes once the last is written.
void PrintCounts(const TraceCounts& counts, bool terminal) {
    char files[32] = "";
    if (options.series) std::snprintf(files, sizeof files, ", files %u", SeriesFilesWritten());
    std::fprintf(stderr, "%slens record: received %llu, stored %llu, missed %llu, rejected %lu, discarded %lu%s\n",
                 terminal ? "\r\x1b[K" : "", static_cast<unsigned long long>(counts.Received()),
                 static_cast<unsigned long long>(counts.stored), static_cast<unsigned long long>(counts.missed),
                 static_cast<unsigned long>(counts.rejected), static_cast<unsigned long>(counts.discarded), files);
}

void PrintFailure(const AdapterFailure& failure) {
    const char* reason = failure.reason != nullptr ? failure.reason : "";
    std::fprintf(stderr, "lens record: %s%s%s\n", failure.message != nullptr ? failure.message : "",
                 reason[0] != '\0' ? ": " : "", reason);
}

DataFile outFile;

bool ToStandardOutput() { return std::strcmp(options.outPath, "-") == 0; }

// Standard output, or a FIFO, pipe or device named by -w: written as it
// goes, as a filter writes.
bool ToStream() { return ToStandardOutput() || outFile.stream; }
const char* OutputName() { return ToStandardOutput() ? "the standard output" : options.outPath; }

// The output, before anything is captured: a target that cannot be
// written ends the command before the source opens. A stream is written
// as it stands: nothing to rename, no date to give.
bool OpenOutput() {
    if (ToStandardOutput()) {
        DataFileAttach(&outFile, STDOUT_FILENO);
        return true;
    }
    // Ctrl-C and SIGTERM end a wait for a FIFO's reader.
    DataFileSetStreamWaitStop([] { return stopRequests.load() != 0; });
    int error = DataFileOpenOutput(&outFile, options.outPath);
    DataFileSetStreamWaitStop(nullptr);
    if (error == EINTR && stopRequests.load() != 0) {
        std::fprintf(stderr, "lens record: stopped while %s waited for a reader: nothing written\n", options.outPath);
        return false;
    }
    if (error != 0) {
        std::fprintf(stderr, "lens record: cannot write %s: %s\n", options.outPath, std::strerror(error));
        return false;
    }
    if (outFile.stream && isatty(outFile.fd) == 1) {
        DataFileFinish(&outFile, false);
        std::fprintf(stderr, "lens record: -w %s would write a binary file to the terminal\n", options.outPath);
        return false;
    }
    return true;
}

bool GoOnWriting(uint16_t) { return stopRequests.load() < 2; }

// Nothing sent to standard output can be taken back, nor its header's
// count mended after a stop: the save goes on to its end.
bool WriteToTheEnd(uint16_t) { return true; }

// Put's save to a stream: the header with the count of the held records,
// then all of them, the bytes a file would get. A second stop before it
// starts leaves the output empty; one while it writes ends the program by
// the signal, as it ends any filter (a reader that stopped reading cannot
// hold it).
int WriteStandardOutput() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (!hangupIgnored) std::signal(SIGHUP, SIG_DFL);
    if (stopRequests.load() >= 2) {
        std::fprintf(stderr, "lens record: stopped again: nothing written to %s\n", OutputName());
        if (!ToStandardOutput()) DataFileFinish(&outFile, false);
        return SUBCOMMAND_FAILED;
    }
    bool saved = SavePoolRecords(&outFile, WriteToTheEnd) == PoolSaveStatus::Written;
    if (ToStandardOutput() ? saved && DataFileFlush(&outFile) : DataFileFinish(&outFile, saved) && saved)
        return SUBCOMMAND_DONE;
    std::fprintf(stderr, "lens record: cannot write %s: %s\n", OutputName(),
                 std::strerror(outFile.error != 0 ? outFile.error : EIO));
    return SUBCOMMAND_FAILED;
}

// --series writes files, each whole or not there: NAME.log, an ordinary
// file or none yet, and with --wrap there would be no full pool to hand
// over. One line, and false, for what cannot be.
bool SeriesOptionsFit() {
    if (!options.series) {
        if (options.keep == 0 && options.interval <= 0) return true;
        std::fprintf(stderr, "lens record: %s needs --series\n", options.keep != 0 ? "-W" : "-G");
        return false;
    }
    size_t length = std::strlen(options.outPath);
    if (length < 5 || std::strcmp(options.outPath + length - 4, ".log") != 0) {
        std::fprintf(stderr, "lens record: --series needs -w NAME.log, not '%s'\n", options.outPath);
        return false;
    }
    if (options.wrap) {
        std::fprintf(stderr, "lens record: --series and --wrap cannot go together: each full pool is a file\n");
        return false;
    }
    struct stat status {};
    if (stat(options.outPath, &status) == 0 && !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "lens record: --series writes files: %s is none\n", options.outPath);
        return false;
    }
    return true;
}

// Before anything is captured, a series whose first file cannot be made
// ends the command as a single file's output does; what a hard end of an
// earlier recording left of its temporaries goes.
bool PrepareSeries() {
    if (int error = DataFileOpenWrite(&outFile, options.outPath); error != 0) {
        std::fprintf(stderr, "lens record: cannot write %s: %s\n", options.outPath, std::strerror(error));
        return false;
    }
    DataFileFinish(&outFile, false);
    RemoveStaleTemporaries(options.outPath);
    return true;
}

// Put's save of the held frames; a second stop abandons it and leaves the
// target as it was.
int WriteOutput() {
    if (ToStream()) return WriteStandardOutput();
    if (stopRequests.load() >= 2) {
        DataFileFinish(&outFile, false);
        std::fprintf(stderr, "lens record: stopped again: %s not written\n", options.outPath);
        return SUBCOMMAND_FAILED;
    }
    size_t held = (SavedPoolBytes() - sizeof(PoolHeader)) / bufferPool.recordSize;
    PoolSaveStatus status = SavePoolRecords(&outFile, GoOnWriting);
    if (status == PoolSaveStatus::Written && DataFileFinish(&outFile, true)) return SUBCOMMAND_DONE;
    // Written in place, the target cannot go back to what it was: it keeps
    // the records written, a whole file whose header counts them.
    if (status == PoolSaveStatus::Stopped && outFile.inPlace) {
        if (DataFileFinish(&outFile, true))
            std::fprintf(stderr, "lens record: stopped again: %s holds the first %u of %u frames\n", options.outPath,
                         unsigned{poolHeader.heldCount}, static_cast<unsigned>(held));
        else
            std::fprintf(stderr, "lens record: cannot write %s: %s\n", options.outPath,
                         std::strerror(outFile.error != 0 ? outFile.error : EIO));
        return SUBCOMMAND_FAILED;
    }
    int error = outFile.error != 0 ? outFile.error : EIO;
    DataFileFinish(&outFile, false);
    if (status == PoolSaveStatus::Stopped)
        std::fprintf(stderr, "lens record: stopped again: %s not written\n", options.outPath);
    else
        std::fprintf(stderr, "lens record: cannot write %s: %s\n", options.outPath, std::strerror(error));
    return SUBCOMMAND_FAILED;
}

// The capture itself, the pool sized and the output open; the file is
// written whatever stopped the trace, even a source that failed on the way
// (the status is then 1).
int Record() {
    bufferPool.wrapEnabled = options.wrap ? 1 : 0;
    // The counts that follow are of the frames that pass it.
    if (captureExpression.inForce) std::fprintf(stderr, "lens record: expression: %s\n", CaptureExpressionText());
    StartSourceWithoutScreen();
    AdapterFailure failure{};
    if (!OpenTrace(&failure)) {
        PrintFailure(failure);
        if (options.series) EndSeries(false);
        else DataFileFinish(&outFile, false);
        return SUBCOMMAND_FAILED;
    }
    RecordStop stop = RunRecordLoop();
    TraceCounts counts{};
    bool closed = CloseTrace(&failure, &counts);
    AddFeedBacklog(&counts);
    bool seriesWhole = !options.series || EndSeries(true);
    PrintCounts(counts, isatty(STDERR_FILENO) == 1);
    int status = SUBCOMMAND_DONE;
    if (!closed) {
        PrintFailure(failure);
        status = SUBCOMMAND_FAILED;
    } else if (DeliveryFailed()) {
        PrintFailure(DeliveryFailure());
        status = SUBCOMMAND_FAILED;
    } else if (SourceNotice()[0] != '\0') {
        std::fprintf(stderr, "lens record: %s\n", SourceNotice());
    }
    if (status == SUBCOMMAND_DONE && ReplayCutShort(stop)) status = SUBCOMMAND_FAILED;
    SayWhyBeforeTheCount(stop, counts.stored);
    if (options.series) return seriesWhole ? status : SUBCOMMAND_FAILED;
    // Stamped frames date the file by the first one, as convert dates its
    // files: Get reads the capture date back from it.
    if (stampedPoolDate.known) DateSavedPool(&outFile, stampedPoolDate.date);
    int written = WriteOutput();
    return written != SUBCOMMAND_DONE ? written : status;
}
}  // namespace

void PrintRecordOptions(std::FILE* out) {
    std::fprintf(out, "    Stops at COUNT, SECONDS, the end trigger, a full pool that does not\n"
                      "    wrap, the end of a replayed file, or SIGINT/SIGTERM/SIGHUP (a second\n"
                      "    one abandons the file). For example: lens record -i1 -s0 -c1000 -w day.log\n"
                      "    --series writes each full pool while a second pool takes the frames:\n"
                      "    the memory of two pools, each given half of --far-memory BYTES.\n");
    PrintSubcommandOptions(out, kOptions, kOptionCount);
}

// The command line read and checked, -r not opened yet.
int ReadRecordLine(int argc, char** argv) {
    options = {};
    options.frameSize = kMaxFrameSize;
    ForgetSourceOptions();
    KeepStreamForFirstTrace(true);  // -r - is recorded from its first frame
    ForgetExpressionOptions();
    // The arguments that are no option are the expression's words.
    std::vector<const char*> words(static_cast<size_t>(argc) + 1);
    int found = 0;
    bool helped = false;
    if (!ParseSubcommandLine(Self(), kOptions, kOptionCount, argc, argv, words.data(), 0, argc, &found, &helped))
        return SUBCOMMAND_REFUSED;
    if (helped) return SUBCOMMAND_DONE;
    for (int i = 0; i < found; ++i) AddExpressionWord(words[static_cast<size_t>(i)]);
    if (!CompileExpressionOptions()) return SUBCOMMAND_REFUSED;
    if (options.outPath == nullptr) {
        std::fprintf(stderr, "lens record: needs -w OUT.log (see lens --help)\n");
        return SUBCOMMAND_REFUSED;
    }
    // A binary file on a terminal is never what was meant.
    if (ToStandardOutput() && isatty(STDOUT_FILENO) == 1) {
        std::fprintf(stderr, "lens record: -w - would write a binary file to the terminal: redirect it\n");
        return SUBCOMMAND_REFUSED;
    }
    if (!SeriesOptionsFit()) return SUBCOMMAND_REFUSED;
    // A series' later files are written too: none may be the input.
    if (!ToStandardOutput() &&
        (!OutputDirectoryExists(kCommand, options.outPath) ||
         (options.readPath != nullptr &&
          !(options.series ? NoInputIsWritten(kCommand, options.outPath, &options.readPath, 1)
                           : OutputIsNoInput(kCommand, options.outPath, &options.readPath, 1)))))
        return SUBCOMMAND_REFUSED;
    return SUBCOMMAND_GOES_ON;
}

int RunRecordCommand(int argc, char** argv) {
    if (int read = ReadRecordLine(argc, argv); read != SUBCOMMAND_GOES_ON) return read;
    struct sigaction hangup {};
    hangupIgnored = sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler == SIG_IGN;
    stopRequests.store(0);
    durationPassed.store(false);
    options.start = std::chrono::steady_clock::now();
    int status = SUBCOMMAND_REFUSED;
    if (!OpenReplaySource(&status)) return status;
    if (!DecideSourceOptions()) return SUBCOMMAND_REFUSED;
    // With the privileges to capture: the source opens now, and they are
    // given up before anything is read or written as the user.
    char message[1100];
    bool privileged = PrivilegesHeld();  // the source then opens in the drop
    if (!OpenSourceAndDropPrivileges(message, sizeof message) ||
        (!privileged && !OpenLiveInterfaceNow(message, sizeof message))) {
        std::fprintf(stderr, "lens record: %s\n", message);
        return SUBCOMMAND_REFUSED;
    }
    // Everything the run writes comes after this point: the output is
    // opened, and the source's trace set up, only below.
    StampPoolHeader();
    if (!ReadSubcommandFilters(kCommand, options.filtersPath)) return SUBCOMMAND_REFUSED;
    CatchStops();
    // A target that cannot be written fails as report's and convert's do.
    if (!options.series && !ToStandardOutput()) RemoveStaleTemporaries(options.outPath);
    if (!(options.series ? PrepareSeries() : OpenOutput())) return SUBCOMMAND_FAILED;
    status = SUBCOMMAND_FAILED;
    uint16_t records = options.records != 0 ? static_cast<uint16_t>(options.records) : kMaxFrames;
    uint16_t pools = options.series ? 2 : 1;
    SeriesSettings series{options.outPath, static_cast<unsigned>(options.keep), &stopRequests};
    if (SizePoolWithoutScreen(options.frameSize, records, pools) && (!options.series || StartSeries(series))) {
        status = Record();
    } else {
        std::fprintf(stderr, "lens record: Ran Out of MEMORY\n");
        if (!options.series) DataFileFinish(&outFile, false);
    }
    FreeBufferPool();
    return status;
}
