// The soak: the whole program on the virtual console for minutes on end,
// its card's wire carrying numbered frames as fast as the wire goes into a
// pool of whole frames that wraps thousands of times, traces taking
// turns with the Output menu, Put and Get, Store and Fetch as an operator
// types them, and beside it a lens record --series over a stream. After
// every trace the frames the card was given are all counted, every held
// frame is whole, in order and marked where frames went missing; every
// file written reads back whole.
//
// SOAK_MINUTES sets how long it runs (3 unless told). The figures it
// prints (frames, wraps, the counts, the resident memory after the first
// wrap, once each command ran and at the end) are what
// bench/soak_memory.sh reports; none is an assertion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/simulated/wire_feed.h"
#include "app/command_line.h"
#include "capture/buffer_pool.h"
#include "capture/status_screen.h"
#include "capture/trace_steps.h"
#include "filters/filter_table.h"
#include "platform/machine/wire.h"
#include "tests/files/scratch_files.h"
#include "tests/soak/card_feed.h"
#include "tests/soak/frame_order.h"
#include "tests/soak/log_frames.h"
#include "tests/soak/resident_memory.h"
#include "tests/soak/series_recording.h"
#include "tests/soak/soak_frames.h"
#include "tests/support/screen_fixture.h"

namespace {
using Clock = std::chrono::steady_clock;

double SoakMinutes() {
    const char* text = std::getenv("SOAK_MINUTES");
    double minutes = text != nullptr ? std::strtod(text, nullptr) : 0;
    return minutes > 0 ? minutes : 3;
}

FilterTable* const kFileOrder[] = {&traceFilters, &appearFilters,    &startTriggers,
                                   &endTriggers,  &highlightFilters, &locateFilters};

std::vector<uint8_t> TableBytes() {
    std::vector<uint8_t> bytes;
    for (const FilterTable* table : kFileOrder) {
        const auto* at = reinterpret_cast<const uint8_t*>(table);
        bytes.insert(bytes.end(), at, at + sizeof *table);
    }
    return bytes;
}

// Filters that change what the screens show and leave every frame to the
// trace: the soak's frames appear and are coloured by their source.
void ShowingFilters() {
    static const uint8_t destination[6] = {0x02, 0x53, 0x4F, 0x41, 0x4B, 0x01};
    static const uint8_t source[6] = {0x02, 0x53, 0x4F, 0x41, 0x4B, 0x02};
    ClearAllFilterTables();
    appearFilters.entry[0].criteria = CRIT_DEST;
    std::memcpy(appearFilters.entry[0].destination, destination, 6);
    highlightFilters.entry[0].criteria = CRIT_SOURCE;
    std::memcpy(highlightFilters.entry[0].source, source, 6);
    highlightFilters.entry[0].colour = 5;
    NoteFilterTableChanged(appearFilters);
    NoteFilterTableChanged(highlightFilters);
}

std::string Count(uint64_t count) {
    char text[16];
    std::snprintf(text, sizeof text, "%9" PRIu32 " ", static_cast<uint32_t>(count));
    return text;
}

struct Totals {
    unsigned traces = 0;
    uint64_t offered = 0, stored = 0, missed = 0, rejected = 0, discarded = 0;
    double traceSeconds = 0;
    // Kibibytes: after the pool first wrapped, once each command had run
    // (what the program and the soak use for the first time is then in),
    // and at the end.
    long residentAfterWrap = -1, residentAfterEachCommand = -1, residentAtEnd = -1;
};

class SoakTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        SelectAdapterDriver(nullptr);
        frameSourceChoice = {FRAME_SOURCE_CARD, &soakCardFeed, 0};
        // The soak's own memory is all there from the start: what grows
        // is the program's.
        starts.reserve(8192);
        held.reserve(kMaxFrames);
        log.frames.reserve(kMaxFrames);
        buffer.assign(16 + size_t{kMaxFrames} * (kMaxFrameSize + 8), 0);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        frameSourceChoice = {FRAME_SOURCE_CARD, &simulatedWireFeed, 1.0};
        SelectAdapterDriver(nullptr);
        ClearAllFilterTables();
    }

    void Trace(double seconds);
    void CheckCounts(uint64_t storedBefore, uint64_t missedBefore, uint64_t offeredBefore);
    void CheckPool();
    uint64_t PoolDigest() const;
    void OutputMenu();
    void PutAndGet();
    void StoreAndFetch();
    void PrintFigures(double minutes);

    SeriesRecording series;
    TraceStarts starts;
    std::vector<HeldFrame> held;
    std::vector<uint8_t> buffer;
    LogFrames log;
    Totals totals;
    long seriesResidentAtEnd = -1;  // the recording child's, kibibytes
};

// One trace of `seconds`: started from the Xecute menu, left alone until
// its time is up, stopped by Esc at the next key check.
void SoakTest::Trace(double seconds) {
    uint64_t storedBefore = uint64_t{bufferPool.earlierPasses} + bufferPool.nextIndex;
    uint64_t missedBefore = bufferPool.framesMissed;
    uint64_t offeredBefore = WireCounters().offered;
    starts.push_back(SoakCardNextSequence());
    auto begun = Clock::now();
    PauseWhenPolledFrom(begun + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    ASSERT_FALSE(Continue("xt"));
    ASSERT_EQ(traceState, TRACE_ACTIVE);
    ASSERT_FALSE(Continue("{Esc}"));
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue(""));
    totals.traceSeconds += std::chrono::duration<double>(Clock::now() - begun).count();
    ++totals.traces;
    ASSERT_EQ(traceState, TRACE_IDLE);
    CheckCounts(storedBefore, missedBefore, offeredBefore);
    CheckPool();
    if (totals.residentAfterWrap < 0 && !bufferPool.notWrapped) totals.residentAfterWrap = ResidentKibibytes(getpid());
}

// Every frame the wire gave the card this trace is one the program
// stored, missed, rejected or discarded: the trace's own counts, and the
// frames that met the card's receiver already stopped.
void SoakTest::CheckCounts(uint64_t storedBefore, uint64_t missedBefore, uint64_t offeredBefore) {
    WireBacklog backlog = WireBacklogAtStop();
    const TraceCounts& counts = lastTraceCounts;
    uint64_t offered = WireCounters().offered - offeredBefore;
    uint64_t stored = counts.stored - storedBefore;
    uint64_t missed = counts.missed - missedBefore + backlog.lost;
    uint64_t discarded = counts.discarded + backlog.queued;
    EXPECT_EQ(offered, stored + missed + counts.rejected + discarded)
        << "trace " << totals.traces << ": offered " << offered << ", stored " << stored << ", missed " << missed
        << ", rejected " << counts.rejected << ", discarded " << discarded;
    EXPECT_EQ(counts.rejected, 0u) << "no trace filter is set";
    EXPECT_EQ(Row(7, 29, 38), Count(counts.stored)) << "the status screen's Frames Received";
    if (bufferPool.framesMissed != 0) {
        EXPECT_EQ(Row(19, 9, 38), " Frames    Missed   " + Count(bufferPool.framesMissed)) << "and its Frames Missed";
    }
    totals.offered += offered;
    totals.stored += stored;
    totals.missed += missed;
    totals.rejected += counts.rejected;
    totals.discarded += discarded;
}

// The held frames from the oldest: each whole, and in the order and with
// the marks their numbers call for.
void SoakTest::CheckPool() {
    held.clear();
    ASSERT_EQ(bufferPool.frameSize, kSoakLongest);
    for (uint16_t position = 0; position < bufferPool.heldCount; ++position) {
        uint16_t index = DisplayIndex(position);
        const FrameRecord* record = FrameTable[index];
        uint16_t length = RecordLength(record);
        uint64_t sequence = 0;
        ASSERT_EQ(PoolHeldBytes(index), length) << "position " << position << " holds its frame cut";
        ASSERT_TRUE(ReadSoakFrame(RecordBytes(record) + REC_DATA, length, &sequence))
            << "position " << position << " (record " << index << ") holds no whole frame";
        held.push_back({sequence, (record->marks & MARK_BREAK) != 0});
    }
    EXPECT_EQ(CheckFrameOrder(held, starts, true), "") << "trace " << totals.traces;
}

uint64_t SoakTest::PoolDigest() const {
    uint64_t digest = 0xCBF29CE484222325ULL;
    for (uint16_t position = 0; position < bufferPool.heldCount; ++position)
        digest = RecordDigest(digest, RecordBytes(FrameTable[DisplayIndex(position)]), bufferPool.recordSize);
    return digest;
}

// The frame list entered, paged to its end and back, and left.
void SoakTest::OutputMenu() {
    ASSERT_FALSE(Continue("o{End}"));
    int last = -1;
    for (int row = 6; row <= 20; ++row) {
        std::string number = Row(row, 2, 5);
        if (number != "    ") last = std::stoi(number);
    }
    EXPECT_EQ(last, bufferPool.heldCount - 1) << "the list ends at the newest frame";
    ASSERT_FALSE(Continue("{PgUp}{Home}"));
    EXPECT_EQ(Row(6, 2, 5), "   0");
}

// Put writes the pool as it holds it, and Get of that file gives the same
// records back.
void SoakTest::PutAndGet() {
    uint64_t digest = PoolDigest();
    uint16_t count = bufferPool.heldCount;
    ASSERT_FALSE(Continue("fpsoak{Enter}"));
    EXPECT_EQ(ReadLogFrames(directory / "soak.log", &buffer, &log), "") << "soak.log";
    EXPECT_EQ(log.heldCount, count);
    EXPECT_EQ(log.digest, digest) << "Put wrote other records than the pool held";
    ASSERT_FALSE(Continue("gsoak{Enter}"));
    EXPECT_EQ(bufferPool.heldCount, count);
    EXPECT_EQ(PoolDigest(), digest) << "Get gave other records than the file held";
    EXPECT_EQ(Row(7, 29, 38), Count(count)) << "Get's Frames Received";
}

// Store writes the six tables; once the highlight table is cleared, Fetch
// brings it back.
void SoakTest::StoreAndFetch() {
    std::vector<uint8_t> tables = TableBytes();
    ASSERT_FALSE(Continue("fssoak{Enter}"));
    EXPECT_EQ(ReadBytes(directory / "soak.fil"), tables);
    ASSERT_FALSE(Continue("rh"));
    EXPECT_FALSE(TableInUse(highlightFilters));
    ASSERT_FALSE(Continue("ffsoak{Enter}"));
    EXPECT_EQ(TableBytes(), tables);
}

// A memory figure and its growth from an earlier one, "unknown" for one
// not taken (a run too short for a wrap or a file).
std::string Memory(long first, long last) {
    auto kib = [](long value) { return value < 0 ? std::string("unknown") : std::to_string(value) + " KiB"; };
    std::string growth = first < 0 || last < 0 ? "unknown" : std::to_string(last - first) + " KiB";
    return kib(first) + ", at the end " + kib(last) + ", growth " + growth;
}

void SoakTest::PrintFigures(double minutes) {
    double wraps = static_cast<double>(totals.stored) / bufferPool.allocatedCount;
    std::printf("soak: %.1f minutes, %u traces of %.0f s in all, pool of %u records of %u bytes\n", minutes,
                totals.traces, totals.traceSeconds, bufferPool.allocatedCount, bufferPool.frameSize);
    std::printf("soak: card frames %" PRIu64 " (%.0f a second while tracing), stored %" PRIu64 ", missed %" PRIu64
                ", rejected %" PRIu64 ", discarded %" PRIu64 ", wraps %.0f\n",
                totals.offered, static_cast<double>(totals.offered) / totals.traceSeconds, totals.stored,
                totals.missed, totals.rejected, totals.discarded, wraps);
    std::printf("soak: resident after the first wrap %s\n", Memory(totals.residentAfterWrap, totals.residentAtEnd).c_str());
    std::printf("soak: resident once each command ran %s\n",
                Memory(totals.residentAfterEachCommand, totals.residentAtEnd).c_str());
    const RecordCounts& c = series.Counts();
    std::printf("soak: series received %llu, stored %llu, missed %llu, rejected %llu, discarded %llu, files %u\n",
                c.received, c.stored, c.missed, c.rejected, c.discarded, c.files);
    std::printf("soak: series resident after its first file %s\n",
                Memory(series.residentAfterFirstFile, seriesResidentAtEnd).c_str());
    std::fflush(stdout);
}

TEST_F(SoakTest, EveryFrameIsCountedAndEveryHeldFrameAndFileStaysWhole) {
    double minutes = SoakMinutes();
    auto end = Clock::now() + std::chrono::duration<double>(minutes * 60);
    ASSERT_EQ(series.Start(directory), "");
    afterStartUp = ShowingFilters;
    StartOnly("1514{Enter}");
    ASSERT_FALSE(Continue("xw"));
    ASSERT_EQ(bufferPool.wrapEnabled, 1);
    for (unsigned round = 0; Clock::now() < end && !HasFailure(); ++round) {
        Trace(0.4 + 0.1 * (round % 12));
        if (HasFailure()) break;
        EXPECT_EQ(series.CheckFiles(round % 8 == 0), "") << "the series after trace " << totals.traces;
        switch (round % 3) {
        case 0: OutputMenu(); break;
        case 1: PutAndGet(); break;
        case 2: StoreAndFetch(); break;
        }
        if (round == 2) totals.residentAfterEachCommand = ResidentKibibytes(getpid());
    }
    totals.residentAtEnd = ResidentKibibytes(getpid());
    seriesResidentAtEnd = ResidentKibibytes(series.Child());
    EXPECT_EQ(series.Finish(), "");
    ASSERT_TRUE(Continue("x{Esc}{Esc}"));
    EXPECT_EQ(exitStatus, 0);
    PrintFigures(minutes);
}
}  // namespace
