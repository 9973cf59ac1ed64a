// The ASCII report of a full pool against tcpdump's hex dump of the same
// frames: 10000 frames of 1514 bytes at frame size 1514, dumped whole with
// both columns, from the opened file to the closed one (the file opened and
// replaced as the command does); and `tcpdump -nn -XX -r in.pcap > out.txt`
// on a pcap file of the same frames, in the same directory. The counters
// give each output's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "capture/buffer_pool.h"
#include "files/data_file.h"
#include "files/report.h"
#include "filters/filter_table.h"

namespace {
constexpr uint16_t kFrames = 10000;
constexpr uint16_t kFrameLength = 1514;

// Empty until SetUpOnce fills it in; main removes the directory and everything in it after the
// benchmarks have run.
std::filesystem::path workDirectory;
DataFile reportFile;

void PutBig16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// An IPv4 UDP frame of 1514 bytes whose payload differs frame by frame.
void BuildFrame(uint8_t* frame, uint32_t n) {
    const uint8_t destination[6] = {0x02, 0, 0, 0, 0, 0x01}, source[6] = {0x02, 0, 0, 0, 0, 0x02};
    std::memcpy(frame, destination, 6);
    std::memcpy(frame + 6, source, 6);
    PutBig16(frame + 12, 0x0800);
    uint8_t* ip = frame + 14;
    std::memset(ip, 0, 20);
    ip[0] = 0x45;
    // The IPv4 total length leaves out the 14-byte Ethernet header: 1514 - 14 = 1500.
    PutBig16(ip + 2, kFrameLength - 14);
    ip[8] = 64;
    ip[9] = 17;
    const uint8_t from[4] = {10, 0, 0, 2}, to[4] = {10, 0, 0, 1};
    std::memcpy(ip + 12, from, 4);
    std::memcpy(ip + 16, to, 4);
    uint8_t* udp = ip + 20;
    PutBig16(udp, 4000);
    PutBig16(udp + 2, 5000);
    // The UDP length counts its own 8-byte header and the payload: 1514 - 14 - 20 = 1480.
    PutBig16(udp + 4, kFrameLength - 34);
    // In UDP over IPv4 a zero checksum means that none was computed.
    PutBig16(udp + 6, 0);
    // The payload starts at 42, after 14 bytes of Ethernet, 20 of IPv4 and 8 of UDP header. Each
    // byte is cut to 8 bits: in frame 0, byte 42 is 1302 + 0 + 1 = 1303, stored as 23. Frame 1 has
    // 30 there. Because n * 7 is taken modulo 256, the payload repeats every 256 frames.
    for (uint32_t i = 42; i < kFrameLength; ++i) frame[i] = static_cast<uint8_t>(i * 31 + n * 7 + (i >> 5));
}

void PutLittle32(FILE* file, uint32_t value) {
    uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

// The pool the report reads and the pcap file tcpdump reads: the same
// frames, stamped a millisecond apart.
void SetUpOnce() {
    // Both benchmarks call this, and the library may run a benchmark function more than once while
    // it settles the iteration count; only the first call builds anything.
    static bool done = false;
    if (done) return;
    done = true;
    const char* where = std::getenv("LENS_BENCH_DIR");
    // mkdtemp overwrites the six trailing X characters in place, so the pattern must end in them
    // and be a writable string. The temporary path behind c_str() lives until the end of this full
    // expression, by which time its text has been copied.
    std::string pattern = (std::filesystem::path(where != nullptr ? where : std::filesystem::temp_directory_path().c_str()) /
                           "lens-report-bench-XXXXXX")
                              .string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    workDirectory = pattern;

    bufferPool = {};
    bufferPool.frameSize = kFrameLength;
    bufferPool.recordSize = kFrameLength + kRecordHeaderSize;
    bufferPool.allocatedCount = kFrames;
    // A next index equal to the allocated count, with notWrapped set, describes a pool filled
    // exactly once: UpdateHeldFrames then gives oldest index 0 and 10000 held frames.
    bufferPool.nextIndex = kFrames;
    bufferPool.notWrapped = true;
    FILE* pcap = std::fopen((workDirectory / "in.pcap").c_str(), "wb");
    // The pcap file header: the magic number for microsecond stamps, version 2.4 (the low half,
    // written first, is the major number), two zero fields, a snapshot length of 65535 and link
    // type 1, Ethernet.
    const uint32_t header[] = {0xA1B2C3D4, 0x00040002, 0, 0, 65535, 1};
    for (uint32_t word : header) PutLittle32(pcap, word);
    for (uint32_t n = 0; n < kFrames; ++n) {
        auto* record = reinterpret_cast<FrameRecord*>(new uint8_t[bufferPool.recordSize]);
        std::memset(record, 0, kRecordHeaderSize);
        record->hour = 10;
        // Frame n is stamped n milliseconds after 10:00:00.00, cut to hundredths, so ten frames in
        // a row share a stamp. Frame 1234 gets 10:00:01.23, and its pcap stamp below is 1 second
        // and 234000 microseconds past the base.
        record->minute = static_cast<uint8_t>(n / 60000 % 60);
        record->second = static_cast<uint8_t>(n / 1000 % 60);
        record->hundredths = static_cast<uint8_t>(n / 10 % 100);
        SetRecordLength(record, kFrameLength);
        BuildFrame(RecordData(record), n);
        FrameTable[n] = record;
        PutLittle32(pcap, 1700000000 + n / 1000);
        PutLittle32(pcap, n % 1000 * 1000);
        // The captured length and then the length on the wire; they are equal because each frame
        // is kept whole.
        PutLittle32(pcap, kFrameLength);
        PutLittle32(pcap, kFrameLength);
        std::fwrite(RecordData(record), 1, kFrameLength, pcap);
    }
    std::fclose(pcap);
    // UpdateHeldFrames reads nextIndex and SaveBaseTime copies the time from the first record, so
    // both must come after the pool is filled.
    UpdateHeldFrames();
    SaveBaseTime();
    ClearAllFilterTables();
}

int64_t FileSize(const std::filesystem::path& path) {
    struct stat status{};
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

const char kColumnHeader[] = " Num Dest Address DS Src  Address SS TYPE LPDU                     Hr Mn Secnd";

void BM_ReportDumpsBothColumns(benchmark::State& state) {
    SetUpOnce();
    exportSettings = {kFrameLength, EXPORT_EBCDIC | EXPORT_ASCII};
    ReportPage page{{DECODE_LLC, TIME_ABSOLUTE, {}, bufferPool.oldestIndex}, kColumnHeader, {14, 12, 1990, 5},
                    {25, 12, 2026, 5}, {9, 0, 0, 0}};
    std::string path = (workDirectory / "out.asc").string();
    for (auto _ : state) {
        if (DataFileOpenWrite(&reportFile, path.c_str()) != 0) state.SkipWithError("cannot write the report");
        WriteReportHead(&reportFile, page);
        // The predicate accepts every frame, as tcpdump does when given no filter expression.
        ReportStatus status = WriteReportFrames(&reportFile, page, [](uint32_t) { return true; });
        if (!DataFileFinish(&reportFile, status == ReportStatus::Written)) state.SkipWithError("the report failed");
    }
    state.counters["output_bytes"] = static_cast<double>(FileSize(path));
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_ReportDumpsBothColumns)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_TcpdumpHexDump(benchmark::State& state) {
    SetUpOnce();
    std::string command = "tcpdump -nn -XX -r '" + (workDirectory / "in.pcap").string() + "' > '" +
                          (workDirectory / "out.txt").string() + "' 2>/dev/null";
    for (auto _ : state) {
        // Any non-zero status ends up here, whether the shell did not find tcpdump or tcpdump
        // itself failed.
        if (std::system(command.c_str()) != 0) state.SkipWithError("tcpdump is needed: apt-get install tcpdump");
    }
    state.counters["output_bytes"] = static_cast<double>(FileSize(workDirectory / "out.txt"));
    state.counters["frames"] = kFrames;
}
// tcpdump runs in a child process whose processor time is not charged to this thread, so only real
// time measures it.
BENCHMARK(BM_TcpdumpHexDump)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(workDirectory);
    return 0;
}
