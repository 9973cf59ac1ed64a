/*
 * Feeds a recording child a numbered pcap stream at a steady rate and checks the files it leaves.
 * Start launches the child and a thread that writes to it; the two sides share a stop flag, the
 * count written and an error, all atomic. CheckFiles serves while the recording runs. Finish stops
 * the thread, which closes the stream, waits for the child, then compares its printed counts with
 * the count written and with the files. The checks reuse the same buffers, so they must not
 * overlap.
 */
#include "tests/soak/series_recording.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/app/subcommand_files.h"
#include "tests/soak/pcap_frames.h"
#include "tests/soak/resident_memory.h"
#include "tests/soak/soak_frames.h"
#include "tests/support/child_process.h"

namespace {
constexpr double kFramesPerSecond = 10000;
constexpr int kRecords = 2000;   // --records: a file every 0.2 s
constexpr unsigned kKept = 4;    // -W
constexpr size_t kBatch = 256;   // frames written at once at most
constexpr int kEndMilliseconds = 60000;

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

void PutPcapHeader(std::vector<uint8_t>* out) {
    uint8_t header[24] = {};
    Put32(header, 0xA1B2C3D4);
    header[4] = 2;
    header[6] = 4;
    Put32(header + 16, 65535);
    Put32(header + 20, 1);  // Ethernet
    out->insert(out->end(), header, header + sizeof header);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// The stream at its rate, each batch stamped with the time it was made.
// A child that stopped reading makes the write fail, never this process
// end: SIGPIPE is blocked on this thread.
void WriteStream(int fd, const std::atomic<bool>* stop, std::atomic<uint64_t>* written, std::atomic<int>* error) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::vector<uint8_t> bytes;
    bytes.reserve(24 + kBatch * (16 + kSoakLongest));
    PutPcapHeader(&bytes);
    // Paces by the steady clock, so that setting the system's time changes the stamps and not the
    // rate.
    auto start = std::chrono::steady_clock::now();
    uint64_t sequence = 0;
    while (!stop->load()) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        uint64_t due = static_cast<uint64_t>(seconds * kFramesPerSecond);
        // The inner min keeps the difference at 0 when nothing is due. At 0.1 s 1000 frames are
        // due: with 900 written the batch is 100, with 500 written it is cut to 256 and the rest
        // follows in later rounds.
        size_t batch = static_cast<size_t>(std::min<uint64_t>(due - std::min(due, sequence), kBatch));
        if (batch == 0) {
            usleep(2000);
            continue;
        }
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        for (size_t k = 0; k < batch; ++k) {
            size_t at = bytes.size();
            // Makes room for the longest frame, as the length is known only once the frame is
            // made; the resize below cuts the record back to it.
            bytes.resize(at + 16 + kSoakLongest);
            uint32_t length = MakeSoakFrame(sequence + k, &bytes[at + 16]);
            Put32(&bytes[at], static_cast<uint32_t>(now.tv_sec));
            Put32(&bytes[at + 4], static_cast<uint32_t>(now.tv_nsec / 1000));
            Put32(&bytes[at + 8], length);
            Put32(&bytes[at + 12], length);
            bytes.resize(at + 16 + length);
        }
        if (!WriteAll(fd, bytes)) {
            error->store(errno);
            break;
        }
        // Moves on only after the whole batch went out, so a failed write leaves its frames out of
        // the count. The first batch carries the pcap header with it, cleared along with the
        // frames afterwards.
        sequence += batch;
        written->store(sequence);
        bytes.clear();
    }
    // Reached on a stop and on a failed write alike; the child's input cannot end while this
    // descriptor is open.
    close(fd);
}

// The fixed parts take 7 and 4 characters, so a numbered name needs more than 11 to hold a digit:
// series-12.log has 13 and gives 12.
bool IsSeriesName(const std::string& name) {
    if (name == "series.log") return true;
    if (name.rfind("series-", 0) != 0 || name.size() <= 11 || name.substr(name.size() - 4) != ".log") return false;
    std::string number = name.substr(7, name.size() - 11);
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// Joins the writer first: its end closes the stream, without which the child could go on waiting
// for input. The child is waited for here only if Finish has not done it.
SeriesRecording::~SeriesRecording() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
    if (child_ > 0 && !finished_) WaitChild(child_, kEndMilliseconds);
}

std::string SeriesRecording::Start(const std::filesystem::path& directory) {
    directory_ = directory;
    // Resident from the start, so that the soak's figures of memory are
    // the program's.
    buffer_.assign(24 + size_t{kRecords} * (kSoakLongest + 16), 0);
    sequences_.reserve(kRecords);
    // One log for each file that may be kept; CheckFileSet indexes them by file, so it must count
    // the names before it reads.
    logs_.resize(kKept);
    for (LogFrames& log : logs_) log.frames.reserve(kRecords);
    all_.reserve(size_t{kKept} * kRecords);
    std::vector<std::string> argv = {kLensBinary, "record", "-r", "-", "-w", (directory / "series.log").string(),
                                     "--series", "--records", std::to_string(kRecords), "-W", std::to_string(kKept)};
    child_ = StartChildReading(argv, (directory / "record.err").string(), &stream_);
    if (child_ < 0) return "lens record could not be started";
    writer_ = std::thread(WriteStream, stream_, &stop_, &written_, &writeError_);
    return "";
}

// Runs the converter on one file and compares the frame numbers in order. Reading the result
// overwrites buffer_, which held a log's bytes; the comparison needs just the numbers already
// taken into `frames`.
std::string SeriesRecording::Convert(const std::filesystem::path& log, const LogFrames& frames) {
    std::filesystem::path out = directory_ / "converted.pcap";
    ChildResult run = RunChild({kLensBinary, "convert", log.string(), out.string()});
    if (run.status != 0 || !run.err.empty()) return "lens convert: status " + std::to_string(run.status) + ": " + run.err;
    std::string problem = ReadPcapFrames(out, &buffer_, &sequences_);
    std::filesystem::remove(out);
    if (!problem.empty()) return "its conversion: " + problem;
    if (sequences_.size() != frames.frames.size()) return "its conversion has another number of frames";
    for (size_t k = 0; k < sequences_.size(); ++k)
        if (sequences_[k] != frames.frames[k].sequence)
            return "its conversion's frame " + std::to_string(k) + " is not the file's";
    return "";
}

// With `ended` the recording is over: the newest file may be part full,
// ends the trace, and the files follow each other without a gap.
std::string SeriesRecording::CheckFileSet(bool ended, bool convert) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
        if (IsSeriesName(entry.path().filename().string())) names.push_back(entry.path());
    if (names.size() > kKept) return std::to_string(names.size()) + " files of the series, more than -W keeps";
    filesRead_ = names.size();
    for (size_t i = 0; i < names.size(); ++i) {
        LogFrames& log = logs_[i];
        std::string problem = ReadLogFrames(names[i], &buffer_, &log);
        if (problem.empty() && log.frameSize != kSoakLongest) problem = "frame size " + std::to_string(log.frameSize);
        if (problem.empty() && log.frames.empty()) problem = "no frames";
        if (!problem.empty()) return names[i].filename().string() + ": " + problem;
    }
    std::vector<size_t> byFirst(names.size());
    for (size_t i = 0; i < byFirst.size(); ++i) byFirst[i] = i;
    // Directory order says nothing of age, so the files are ranked by their first number, through
    // indices that leave names and logs paired. front() is valid because a file with no frames was
    // turned down above.
    std::sort(byFirst.begin(), byFirst.end(),
              [&](size_t a, size_t b) { return logs_[a].frames.front().sequence < logs_[b].frames.front().sequence; });
    all_.clear();
    for (size_t n = 0; n < byFirst.size(); ++n) {
        const LogFrames& log = logs_[byFirst[n]];
        std::string name = names[byFirst[n]].filename().string();
        bool newest = n + 1 == byFirst.size();
        if (!(ended && newest) && log.frames.size() != kRecords)
            return name + ": " + std::to_string(log.frames.size()) + " frames in a file of a full pool";
        // The whole stream is one trace that starts at 0, so a file's last frame ends a trace only
        // where the recording ended.
        std::string problem = CheckFrameOrder(log.frames, {0}, ended && newest);
        if (!problem.empty()) return name + ": " + problem;
        if (!all_.empty() && log.frames.front().sequence <= all_.back().sequence) return name + " overlaps another file";
        all_.insert(all_.end(), log.frames.begin(), log.frames.end());
        if (convert && (ended || newest)) {
            problem = Convert(names[byFirst[n]], log);
            if (!problem.empty()) return name + ": " + problem;
        }
    }
    if (ended) {
        // Joined up, a loss between two files can be checked too: a later file's first frame now
        // has a frame before it to be compared with.
        std::string problem = CheckFrameOrder(all_, {0}, true);
        if (!problem.empty()) return "the files one after another: " + problem;
    }
    return "";
}

std::string SeriesRecording::CheckFiles(bool convert) {
    std::string problem = CheckFileSet(false, convert);
    // Taken once, at the first good check that finds a file, while the field is still negative.
    if (problem.empty() && residentAfterFirstFile < 0 && filesRead_ > 0) residentAfterFirstFile = ResidentKibibytes(child_);
    return problem;
}

std::string SeriesRecording::Finish() {
    // The order matters: the join ends the stream and makes written_ final, and only after that
    // can the child come to the end of its input and finish its error text.
    stop_ = true;
    if (writer_.joinable()) writer_.join();
    int status = WaitChild(child_, kEndMilliseconds);
    finished_ = true;
    std::string err = ReadText(directory_ / "record.err");
    if (writeError_.load() != 0) return "the stream could not be written: " + std::string(std::strerror(writeError_.load()));
    if (status != 0) return "lens record ended with status " + std::to_string(status) + ": " + err;
    // The counts, then the stream's end in the source's words.
    std::string ending = "lens record: the stream on standard input ended after " + std::to_string(written_.load()) +
                         " frames\n";
    // Takes the last counts line, then asks that its newline sit right before the ending, so
    // nothing may come between them or after.
    size_t at = err.rfind("lens record: received ");
    bool endsSo = err.size() >= ending.size() && err.compare(err.size() - ending.size(), ending.size(), ending) == 0;
    if (at == std::string::npos || !endsSo || err.find('\n', at) + 1 != err.size() - ending.size())
        return "not the counts and the stream's end on its last lines: " + err;
    std::string line = err.substr(at, err.find('\n', at) - at);
    RecordCounts& c = counts_;
    if (std::sscanf(line.c_str(), "lens record: received %llu, stored %llu, missed %llu, rejected %llu, discarded %llu, files %u",
                    &c.received, &c.stored, &c.missed, &c.rejected, &c.discarded, &c.files) != 6)
        return "no counts on its line: " + line;
    if (c.received != c.stored + c.missed + c.rejected + c.discarded) return "the counts do not add up: " + line;
    if (c.received != written_.load())
        return "received " + std::to_string(c.received) + " of the " + std::to_string(written_.load()) + " frames written";
    if (c.rejected != 0) return "rejected frames with no filter: " + line;
    // Rounds up: 4500 stored give (4500 + 1999) / 2000 = 3 files.
    if (c.files != (c.stored + kRecords - 1) / kRecords) return "files that the frames stored do not make: " + line;
    std::string problem = CheckFileSet(true, true);
    if (!problem.empty()) return problem;
    uint64_t held = 0;
    for (size_t i = 0; i < filesRead_; ++i) held += logs_[i].frames.size();
    // The newest file's frames plus three full files, or all that was stored if that is less. 9000
    // stored give 8999 % 2000 + 1 = 1000, plus 6000, so 7000 held; 4000 stored give a sum of 8000
    // and min takes 4000. With none stored the subtraction wraps, and min still gives 0.
    uint64_t expected = std::min<uint64_t>(c.stored, (c.stored - 1) % kRecords + 1 + (kKept - 1) * kRecords);
    if (held != expected) return "the files kept hold " + std::to_string(held) + " frames, not " + std::to_string(expected);
    return "";
}
