// Put and Get on a pool of 10000 frames of 1514 bytes at frame size 1514,
// timed from the accepted name to the closed file, and tcpdump rewriting a
// pcap file of the same frames in the same directory (same file system),
// warm cache. The commands' own code runs with its progress work: the
// Frames Received override, the key poll and the status screen's redraw
// on the virtual console at every progress interval.
//
//   pool_files_bench [--benchmark_...]      (LENS_BENCH_DIR: where the files go)
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture/buffer_pool.h"
#include "capture/frames_received.h"
#include "capture/pool_header.h"
#include "capture/status_screen.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "platform/console.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"

extern char** environ;

namespace {
constexpr uint16_t kFrames = 10000;
constexpr uint16_t kFrameSize = 1514;

std::string directory;
DataFile file;

uint8_t FrameByte(uint32_t frame, uint32_t offset) { return static_cast<uint8_t>(frame * 7 + offset * 13 + (offset >> 8)); }

// The pool the benchmark fills itself: every frame 1514 bytes, stamped
// 10:00 plus a hundredth a frame.
void FillPool() {
    bufferPool = {};
    bufferPool.frameSize = kFrameSize;
    bufferPool.recordSize = kFrameSize + kRecordHeaderSize;
    for (uint32_t i = 0; i < kFrames; ++i) {
        auto* record = static_cast<FrameRecord*>(std::malloc(bufferPool.recordSize));
        record->hour = static_cast<uint8_t>(10 + i / 360000);
        record->minute = static_cast<uint8_t>(i / 6000 % 60);
        record->second = static_cast<uint8_t>(i / 100 % 60);
        record->hundredths = static_cast<uint8_t>(i % 100);
        SetRecordLength(record, kFrameSize);
        record->marks = 0;
        record->reserved = 0;
        for (uint32_t b = 0; b < kFrameSize; ++b) RecordData(record)[b] = FrameByte(i, b);
        FrameTable[i] = record;
    }
    bufferPool.allocatedCount = kFrames;
    bufferPool.nextIndex = kFrames;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
}

// The same frames as a pcap file, microsecond stamps.
void WritePcap(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const uint32_t header[6] = {0xa1b2c3d4, 2 | 4u << 16, 0, 0, 65535, 1};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const uint32_t record[4] = {36000 + i / 100, i % 100 * 10000, kFrameSize, kFrameSize};
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        out.write(reinterpret_cast<const char*>(RecordData(FrameTable[i])), kFrameSize);
    }
}

bool Progress(uint16_t index) {
    ShowFramesReceivedAs(index);
    if (PollKey() != 0) return false;
    DrawStatusScreen();
    return true;
}

bool LoadProgress(uint16_t) {
    if (PollKey() != 0) return false;
    DrawStatusScreen();
    return true;
}

void SetUp() {
    if (!directory.empty()) return;
    const char* chosen = std::getenv("LENS_BENCH_DIR");
    std::string pattern = std::string(chosen != nullptr ? chosen : "/tmp") + "/lens-pool-bench-XXXXXX";
    directory = mkdtemp(pattern.data());
    std::filesystem::current_path(directory);
    ConSelectDriver(&virtualConsoleDriver);
    ConReset();
    BuildMenus();
    StampPoolHeader();
    FillPool();
    WritePcap("in.pcap");
}

void Put(benchmark::State& state) {
    SetUp();
    for (auto _ : state) {
        if (DataFileOpenWrite(&file, "put.log") != 0 || SavePoolRecords(&file, Progress) != PoolSaveStatus::Written ||
            !DataFileFinish(&file, true)) {
            state.SkipWithError("Put failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("put.log"));
}

void Get(benchmark::State& state) {
    SetUp();
    if (DataFileOpenWrite(&file, "get.log") != 0 || SavePoolRecords(&file, Progress) != PoolSaveStatus::Written ||
        !DataFileFinish(&file, true)) {
        state.SkipWithError("the file to get could not be written");
        return;
    }
    for (auto _ : state) {
        PoolFileLayout layout{};
        if (DataFileOpenRead(&file, "get.log") != 0 || ReadPoolFileLayout(&file, &layout) != PoolLoadStatus::Loaded ||
            LoadPoolRecords(&file, layout, LoadProgress) != PoolLoadStatus::Loaded) {
            state.SkipWithError("Get failed");
            return;
        }
        DataFileClose(&file);
        if (bufferPool.heldCount != kFrames) {
            state.SkipWithError("Get did not load every frame");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("get.log"));
}

// The peer: tcpdump reading the pcap of the same frames and writing it again.
void TcpdumpRewrite(benchmark::State& state) {
    SetUp();
    const char* argv[] = {"tcpdump", "-r", "in.pcap", "-w", "out.pcap", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "tcpdump", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("tcpdump could not be started (Debian package tcpdump)");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tcpdump failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ignored;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("out.pcap", ignored));
}

BENCHMARK(Put)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Get)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TcpdumpRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!directory.empty()) {
        std::filesystem::current_path("/");
        std::filesystem::remove_all(directory);
    }
    return 0;
}
