// Buffer-pool files without a screen: what Put writes, what Get makes of a
// file, and what neither may do when the file or the disk fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "filters/filter_table.h"
#include "tests/files/scratch_files.h"

namespace {
// What the progress test saw: the index it was given and the pool's own
// counter at that moment.
std::vector<uint16_t> progressIndices;
// Filled in step with progressIndices, one entry for each call of Record, so that a counter which
// moves during a Put and is set back afterwards still shows.
std::vector<uint16_t> nextIndexSeen;
std::vector<uint16_t> heldSeen;
// An int, not a uint16_t: the index widens to int in the comparison, so -1 matches no index and
// means that the command is never stopped.
int stopAtIndex = -1;

// The progress test handed to SavePoolRecords and LoadPoolRecords. Returning false stops the
// command before the record at `index` is written or read. PatternPool has a Record of its own,
// which returns a record's bytes.
bool Record(uint16_t index) {
    progressIndices.push_back(index);
    nextIndexSeen.push_back(bufferPool.nextIndex);
    heldSeen.push_back(bufferPool.heldCount);
    return index != stopAtIndex;
}

class PoolFileTest : public ::testing::Test {
protected:
    // The vectors and stopAtIndex are globals that outlive a test, so they are reset here; a stop
    // index left from an earlier test would cut short the next Put or Get.
    void SetUp() override {
        progressIndices.clear();
        nextIndexSeen.clear();
        heldSeen.clear();
        stopAtIndex = -1;
        StampPoolHeader();
    }

    // Put into `name`: the status, and the file kept as a finished or
    // stopped command keeps it.
    PoolSaveStatus Save(const char* name = "saved.log") {
        EXPECT_EQ(DataFileOpenWrite(&file, name), 0);
        PoolSaveStatus status = SavePoolRecords(&file, Record);
        // Finishing with true can itself fail, because buffered bytes may reach the disk only
        // then. A failed finish is followed by one with false, and the result becomes WriteError
        // even if SavePoolRecords said Written. A stopped Put is kept just like a complete one.
        bool kept = status != PoolSaveStatus::WriteError && DataFileFinish(&file, true);
        if (!kept) DataFileFinish(&file, false);
        return kept ? status : PoolSaveStatus::WriteError;
    }

    // The header decides first: unless it gives Loaded, LoadPoolRecords is not called and its
    // status is the result. A test that wants to look at the layout passes its own; the others use
    // the local one.
    PoolLoadStatus Load(const char* name, PoolFileLayout* layout = nullptr) {
        PoolFileLayout own{};
        if (layout == nullptr) layout = &own;
        EXPECT_EQ(DataFileOpenRead(&file, name), 0);
        PoolLoadStatus status = ReadPoolFileLayout(&file, layout);
        if (status == PoolLoadStatus::Loaded) status = LoadPoolRecords(&file, *layout, Record);
        DataFileClose(&file);
        return status;
    }

    // Built anew with the fixture for each test. The relative names used in the tests lie in this
    // directory, which is why its listing can show stray files.
    ScratchDirectory scratch;
    // Static, so one DataFile serves the whole suite. Its failed and error fields are still read
    // after Load has closed it.
    static DataFile file;
};
DataFile PoolFileTest::file;

// The 16 header bytes a file of this program starts with.
Bytes Header(uint16_t frameSize, uint16_t recordSize, uint16_t held) {
    // Sizes and count are stored low byte first. Header(32, 40, 50) gives 0xFF, 3, 1, 0, 0x20, 0,
    // 0x28, 0, 0x32, 0 and six zero bytes.
    return {0xFF, 3, 1, 0, static_cast<uint8_t>(frameSize), static_cast<uint8_t>(frameSize >> 8),
            static_cast<uint8_t>(recordSize), static_cast<uint8_t>(recordSize >> 8), static_cast<uint8_t>(held),
            static_cast<uint8_t>(held >> 8), 0, 0, 0, 0, 0, 0};
}

// A current-version file of `count` records at `frameSize`, record k
// RecordPattern(firstTag + k).
Bytes PoolFileBytes(uint16_t frameSize, uint32_t count, uint32_t firstTag = 0) {
    uint16_t recordSize = static_cast<uint16_t>(frameSize + 8);
    // The header has 16 bits for the count, so `count` must stay below 65536 for the header and
    // the records to agree.
    Bytes bytes = Header(frameSize, recordSize, static_cast<uint16_t>(count));
    for (uint32_t k = 0; k < count; ++k) {
        Bytes record = RecordPattern(firstTag + k, recordSize);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

// The pool's state before a Put, and what must come of it. `count` is the number of records
// allocated, not the number held: "five unwrapped" holds 5 of 100.
struct SaveCase {
    const char* name;
    uint16_t count;
    bool notWrapped;
    uint16_t nextIndex;
    uint32_t earlierPasses;
    std::vector<uint16_t> order;  // the records the file must hold, in order
    std::vector<uint16_t> polled;  // the indices the progress test runs at
};

// Both ends are included, so Run(0, 4) has five entries and no call gives an empty list. The
// 32-bit counter lets the loop end even when `last` is 65535.
std::vector<uint16_t> Run(uint16_t first, uint16_t last) {
    std::vector<uint16_t> run;
    for (uint32_t i = first; i <= last; ++i) run.push_back(static_cast<uint16_t>(i));
    return run;
}

std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SaveTest : public PoolFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, WritesTheHeaderAndTheHeldRecordsOldestFirstAndChangesNoCounter) {
    const SaveCase& c = GetParam();
    PatternPool pool(c.count, 32);
    // The counters are set by hand and UpdateHeldFrames is not called, so Put has to work out the
    // number of held frames from them by itself.
    bufferPool.notWrapped = c.notWrapped;
    bufferPool.nextIndex = c.nextIndex;
    bufferPool.earlierPasses = c.earlierPasses;
    ASSERT_EQ(Save(), PoolSaveStatus::Written);

    // The header must carry the number of held records, not nextIndex: the pool wrapped at 37 has
    // all 100 records held and its header says 100.
    Bytes expected = Header(32, 40, static_cast<uint16_t>(c.order.size()));
    for (uint16_t index : c.order) {
        Bytes record = pool.Record(index);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    Bytes written = ReadBytes("saved.log");
    EXPECT_EQ(written.size(), 16 + c.order.size() * 40);
    EXPECT_TRUE(written == expected) << "the file is not the header and records " << c.name;
    // The order of the polls follows the order of writing. The pool wrapped at 700 writes 700 to
    // 999 and then 0 to 699, so the indices with a low byte of 0 come as 768, 0, 256, 512. In the
    // pool wrapped at 0, index 0 is the first record and is not polled.
    EXPECT_EQ(progressIndices, c.polled);
    for (uint16_t seen : nextIndexSeen) EXPECT_EQ(seen, c.nextIndex) << "the pool's counter moved during Put";
    EXPECT_EQ(bufferPool.nextIndex, c.nextIndex);
    EXPECT_EQ(bufferPool.earlierPasses, c.earlierPasses);
    EXPECT_EQ(bufferPool.notWrapped, c.notWrapped);
}

// At frame size 32 the progress test runs where index & 255 is 0, never
// before the first record.
INSTANTIATE_TEST_SUITE_P(
    Pools, SaveTest,
    ::testing::Values(SaveCase{"five unwrapped", 100, true, 5, 0, Run(0, 4), {}},
                      SaveCase{"wrapped at 37", 100, false, 37, 300, Join(Run(37, 99), Run(0, 36)), {0}},
                      SaveCase{"wrapped at 0", 100, false, 0, 200, Run(0, 99), {}},
                      SaveCase{"empty", 100, true, 0, 0, {}, {}},
                      SaveCase{"full, wrapping off", 100, true, 100, 0, Run(0, 99), {}},
                      SaveCase{"wrapped at 700 of 1000", 1000, false, 700, 1000, Join(Run(700, 999), Run(0, 699)),
                               {768, 0, 256, 512}}),
    [](const auto& test) {
        // gtest takes letters, digits and underscores in a test name, so the blanks and commas of
        // the readable names are replaced: "wrapped at 37" becomes "wrapped_at_37". The cast keeps
        // a negative char away from isalnum, where it would be undefined.
        std::string name = test.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(PoolFileTest, PutStoppedByAKeyKeepsTheRecordsWrittenAndItsHeaderCountsThem) {
    PatternPool pool(1000, 32);
    bufferPool.nextIndex = 1000;
    // Records 0 to 511 are written before the test at 512 says stop. The header was due to count
    // 1000 records, so it has to be put right afterwards to say 512.
    stopAtIndex = 512;
    ASSERT_EQ(Save(), PoolSaveStatus::Stopped);
    Bytes written = ReadBytes("saved.log");
    ASSERT_EQ(written.size(), 16u + 512 * 40);
    EXPECT_EQ(written[8] | written[9] << 8, 512) << "heldCount of a stopped Put";
    EXPECT_TRUE(Bytes(written.end() - 40, written.end()) == pool.Record(511));
    EXPECT_EQ(bufferPool.nextIndex, 1000);
}

// Put into a file in memory makes the bytes it writes to disk, for a
// wrapped pool and for a stopped Put whose header is written again.
struct MemoryCase {
    const char* name;
    uint16_t count;
    bool notWrapped;
    uint16_t nextIndex;
    int stopAt;
};
class PutIntoMemoryTest : public PoolFileTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(PutIntoMemoryTest, MakesTheBytesPutWritesToDisk) {
    const MemoryCase& c = GetParam();
    PatternPool pool(c.count, 32);
    bufferPool.notWrapped = c.notWrapped;
    bufferPool.nextIndex = c.nextIndex;
    stopAtIndex = c.stopAt;
    PoolSaveStatus onDiskStatus = Save();
    Bytes onDisk = ReadBytes("saved.log");
    // The area has room for the whole pool and is filled with 0xEE, so a byte that Put fails to
    // write differs from the one on disk.
    std::vector<uint8_t> area(SavedPoolBytes(), 0xEE);
    DataFileAttachMemory(&file, area.data(), area.size());
    // stopAtIndex is still set, so this second Put stops at the same record as the one to disk.
    EXPECT_EQ(SavePoolRecords(&file, Record), onDiskStatus);
    // The size must be that of the file and not of the area. For the Put stopped at 512 it is 16 +
    // 512 * 40 = 20496 bytes, even though the header at the front is written last.
    ASSERT_EQ(DataFileMemorySize(&file), onDisk.size());
    EXPECT_TRUE(Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(onDisk.size())) == onDisk);
}

INSTANTIATE_TEST_SUITE_P(Pools, PutIntoMemoryTest,
                         ::testing::Values(MemoryCase{"WrappedAt37", 100, false, 37, -1},
                                           MemoryCase{"StoppedAt512", 1000, true, 1000, 512},
                                           MemoryCase{"Empty", 10, true, 0, -1}),
                         [](const auto& test) { return std::string(test.param.name); });

// Records made in the area where the file holds them, behind room for
// the header, are the file once the header is written; an area too small
// for the records fails the Put with ENOSPC.
TEST_F(PoolFileTest, PutIntoMemoryOverRecordsAlreadyInPlace) {
    PatternPool pool(50, 32);
    bufferPool.nextIndex = 50;
    Bytes expected = Header(32, 40, 50);
    std::vector<uint8_t> area(16 + 50 * 40);
    // The pool's own record pointers are kept here, because the loop turns the table towards
    // `area`.
    std::vector<FrameRecord*> own(FrameTable, FrameTable + 50);
    for (uint16_t i = 0; i < 50; ++i) {
        Bytes record = pool.Record(i);
        expected.insert(expected.end(), record.begin(), record.end());
        std::memcpy(&area[16 + i * 40u], record.data(), record.size());
        // From here the source of each record and its place in the file are the same bytes, so Put
        // must be able to write a record onto itself.
        FrameTable[i] = reinterpret_cast<FrameRecord*>(&area[16 + i * 40u]);
    }
    DataFileAttachMemory(&file, area.data(), area.size());
    PoolSaveStatus status = SavePoolRecords(&file, Record);
    // The table is restored before the ASSERT. A failing ASSERT leaves the test at once, and
    // FrameTable would then point into `area` after it was freed.
    std::copy(own.begin(), own.end(), FrameTable);
    ASSERT_EQ(status, PoolSaveStatus::Written);
    EXPECT_TRUE(Bytes(area.begin(), area.end()) == expected);

    // One record short: 1976 bytes where 50 records need 2016, so the header and 49 records fit
    // and the last does not.
    std::vector<uint8_t> small(16 + 49 * 40);
    DataFileAttachMemory(&file, small.data(), small.size());
    EXPECT_EQ(SavePoolRecords(&file, Record), PoolSaveStatus::WriteError);
    EXPECT_EQ(file.error, ENOSPC);
}

// Get from a file in memory: the same records as from disk, into a pool
// of its own or into records that already lie where the file has them;
// the read stops at the area's end as at the end of a file.
TEST_F(PoolFileTest, GetFromMemoryReadsTheRecordsAsFromDisk) {
    Bytes image = PoolFileBytes(32, 30);
    PatternPool pool(50, 32);
    PoolFileLayout layout{};
    DataFileAttachMemory(&file, image.data(), image.size());
    // Reading the layout also moves past the 16 header bytes; LoadPoolRecords goes on from where
    // the file stands, so the two calls must come in this order.
    ASSERT_EQ(ReadPoolFileLayout(&file, &layout), PoolLoadStatus::Loaded);
    ASSERT_EQ(LoadPoolRecords(&file, layout, Record), PoolLoadStatus::Loaded);
    ASSERT_EQ(bufferPool.heldCount, 30);
    for (uint16_t i = 0; i < 30; ++i) EXPECT_TRUE(pool.Record(i) == RecordPattern(i, 40)) << i;

    // Room for the pool's 50 records, the file's 30 first.
    Bytes area = image;
    area.resize(16 + 50 * 40u, 0xEE);
    std::vector<FrameRecord*> own(FrameTable, FrameTable + 50);
    for (uint16_t i = 0; i < 50; ++i) FrameTable[i] = reinterpret_cast<FrameRecord*>(&area[16 + i * 40u]);
    // The size given is the image's 16 + 30 * 40 = 1216 bytes, not the area's 2016. The 0xEE
    // filler behind it lies past the end of the file and must not be loaded as frames.
    DataFileAttachMemory(&file, area.data(), image.size());
    PoolLoadStatus status = ReadPoolFileLayout(&file, &layout);
    if (status == PoolLoadStatus::Loaded) status = LoadPoolRecords(&file, layout, Record);
    // The count is copied and the table restored before anything is checked, so the pool has its
    // own records back whatever the load did.
    uint16_t held = bufferPool.heldCount;
    std::copy(own.begin(), own.end(), FrameTable);
    EXPECT_EQ(status, PoolLoadStatus::Loaded);
    EXPECT_EQ(held, 30);
    EXPECT_TRUE(Bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(image.size())) == image)
        << "records read where they lie stay as they are";
}

struct MaskCase {
    uint16_t frameSize, putMask, getMask;
};

// The progress test runs where index & mask is 0, so 255 means once in 256 records and 15 once in
// 16. The sizes 63 and 64, and 1023 and 1024, lie on either side of the two steps; from 64 on, Get
// is polled more often than Put.
TEST(ProgressMaskTest, FollowsTheFrameSize) {
    const MaskCase cases[] = {{20, 255, 255}, {32, 255, 255}, {63, 255, 255}, {64, 127, 63},  {1023, 127, 63},
                              {1024, 63, 15}, {1514, 63, 15}};
    for (const MaskCase& c : cases) {
        EXPECT_EQ(PutProgressMask(c.frameSize), c.putMask) << c.frameSize;
        EXPECT_EQ(GetProgressMask(c.frameSize), c.getMask) << c.frameSize;
    }
}

TEST_F(PoolFileTest, GetOfFrameSize64IntoFrameSize32TakesTheFirst40BytesOfEachRecord) {
    WriteBytes("wide.log", PoolFileBytes(64, 3));
    PatternPool pool(10, 32);
    ASSERT_EQ(Load("wide.log"), PoolLoadStatus::Loaded);
    EXPECT_EQ(bufferPool.heldCount, 3);
    for (uint16_t k = 0; k < 3; ++k) {
        // A file record is 64 + 8 = 72 bytes, with the eight bytes of stamp, length and marks in
        // front. Its first 40 are those eight and 32 frame bytes; the other 32 must be skipped, or
        // record 1 would start in the wrong place.
        Bytes fileRecord = RecordPattern(k, 72);
        EXPECT_TRUE(pool.Record(k) == Bytes(fileRecord.begin(), fileRecord.begin() + 40)) << k;
    }
    EXPECT_TRUE(pool.Record(3) == RecordPattern(3, 40)) << "a record beyond the loaded ones keeps its bytes";
}

TEST_F(PoolFileTest, GetOfFrameSize32IntoFrameSize64FillsTheRestOfEachRecordWith0xFF) {
    WriteBytes("narrow.log", PoolFileBytes(32, 3));
    PatternPool pool(10, 64);
    ASSERT_EQ(Load("narrow.log"), PoolLoadStatus::Loaded);
    EXPECT_EQ(bufferPool.heldCount, 3);
    for (uint16_t k = 0; k < 3; ++k) {
        Bytes expected = RecordPattern(k, 40);
        // The file gives 40 bytes and the pool's record has 72, so the last 32 must be 0xFF and
        // not what the pool held there before.
        expected.resize(72, 0xFF);
        EXPECT_TRUE(pool.Record(k) == expected) << k;
    }
}

// The file holds 32 bytes of each frame: the pad after them in a larger
// record is no byte of the frame, and nothing shows it as one.
TEST_F(PoolFileTest, GetOfASmallerFrameSizeCountsThePadAsNotCaptured) {
    Bytes bytes = PoolFileBytes(32, 3);
    const uint16_t lengths[] = {60, 32, 20};
    for (size_t k = 0; k < 3; ++k) bytes[16 + k * 40 + 4] = static_cast<uint8_t>(lengths[k]);
    WriteBytes("narrow.log", bytes);
    PatternPool pool(10, 64);
    FrameCaptured[0] = 5;  // left from an earlier frame in the record
    ASSERT_EQ(Load("narrow.log"), PoolLoadStatus::Loaded);
    for (uint16_t k = 0; k < 3; ++k) {
        EXPECT_EQ(RecordLength(FrameTable[k]), lengths[k]) << k;
        EXPECT_EQ(PoolHeldBytes(k), std::min<uint16_t>(lengths[k], 32)) << k;
    }
    WriteBytes("wide.log", PoolFileBytes(64, 1));
    bytes = ReadBytes("wide.log");
    bytes[16 + 4] = 60;
    WriteBytes("wide.log", bytes);
    ASSERT_EQ(Load("wide.log"), PoolLoadStatus::Loaded);
    EXPECT_EQ(PoolHeldBytes(0), 60) << "a file of the pool's frame size holds every byte it says";
}

// A frame captured short of its length and of the frame size has no field
// of its own in the file: Put writes the count captured as its length, so
// that Get, and every other reader of the file, takes no byte past the
// captured ones as the frame's. The pool keeps the length on the wire, and
// a file made in memory gets the same bytes.
TEST_F(PoolFileTest, PutWritesAFrameCapturedShortWithTheCountCapturedAsItsLength) {
    PatternPool pool(4, 64);
    for (uint16_t i = 0; i < 4; ++i) SetRecordLength(FrameTable[i], 100);
    FrameCaptured[1] = 40;  // cut below the frame size
    FrameCaptured[2] = 80;  // cut beyond it: whole as far as the record goes
    FrameCaptured[3] = 0;
    bufferPool.nextIndex = 4;
    UpdateHeldFrames();
    std::vector<Bytes> before;
    for (uint16_t i = 0; i < 4; ++i) before.push_back(pool.Record(i));
    ASSERT_EQ(Save("short.log"), PoolSaveStatus::Written);
    Bytes written = ReadBytes("short.log");
    ASSERT_EQ(written.size(), 16 + 4 * 72u);
    const uint16_t lengths[] = {100, 40, 100, 0};
    for (uint16_t i = 0; i < 4; ++i) {
        Bytes want = before[i];
        want[4] = static_cast<uint8_t>(lengths[i]);
        want[5] = 0;
        EXPECT_TRUE(Bytes(written.begin() + 16 + i * 72, written.begin() + 16 + (i + 1) * 72) == want) << i;
        EXPECT_TRUE(pool.Record(i) == before[i]) << "Put changes no record";
    }
    std::vector<uint8_t> area(SavedPoolBytes(), 0xEE);
    DataFileAttachMemory(&file, area.data(), area.size());
    EXPECT_EQ(SavePoolRecords(&file, Record), PoolSaveStatus::Written);
    EXPECT_TRUE(Bytes(area.begin(), area.end()) == written);

    ASSERT_EQ(Load("short.log"), PoolLoadStatus::Loaded);
    const uint16_t held[] = {64, 40, 64, 0};
    for (uint16_t i = 0; i < 4; ++i) {
        EXPECT_EQ(RecordLength(FrameTable[i]), lengths[i]) << i;
        EXPECT_EQ(PoolHeldBytes(i), held[i]) << i;
    }
}

TEST_F(PoolFileTest, GetOfAVersion1FileRearrangesItsFortyByteRecords) {
    Bytes bytes;
    // A version 1 file has no header: its records start at byte 0, with the 32 frame bytes first
    // and the eight others behind them. Ten records make exactly 400 bytes.
    for (uint8_t k = 0; k < 10; ++k) {
        for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<uint8_t>(0x10 + k + i));  // frame bytes
        Bytes tail = {static_cast<uint8_t>(k), 30, 45, static_cast<uint8_t>(k * 9), static_cast<uint8_t>(60 + k), 0,
                      MARK_BREAK, 0x99};
        bytes.insert(bytes.end(), tail.begin(), tail.end());
    }
    ASSERT_EQ(bytes.size(), 400u);
    WriteBytes("old.log", bytes);
    PatternPool pool(20, 32);
    PoolFileLayout layout{};
    ASSERT_EQ(Load("old.log", &layout), PoolLoadStatus::Loaded);
    EXPECT_TRUE(layout.oldVersion);
    EXPECT_EQ(bufferPool.heldCount, 10);
    for (uint8_t k = 0; k < 10; ++k) {
        // The load has to bring the tail to the front. For k = 0 the record starts 0, 30, 45, 0,
        // 60, 0, MARK_BREAK; offset 7 then holds old[7] = 0x17, the frame bytes follow, and the
        // closing 0x99 is dropped.
        const uint8_t* old = bytes.data() + 40 * k;
        Bytes expected(old + 32, old + 39);  // stamp, length, marks
        expected.push_back(old[7]);          // offset 7 keeps the byte read there
        expected.insert(expected.end(), old, old + 32);
        EXPECT_TRUE(pool.Record(k) == expected) << k;
    }
    // Taken from the first record, whose tail starts with 0, 30, 45.
    EXPECT_EQ(bufferPool.baseTime.hour, 0);
    EXPECT_EQ(bufferPool.baseTime.minute, 30);
    EXPECT_EQ(bufferPool.baseTime.second, 45);
}

struct LongFileCase {
    const char* name;
    uint8_t wrapEnabled;
    uint16_t nextIndex, oldestIndex;
    bool notWrapped;
    uint32_t received;   // earlierPasses + nextIndex: what Frames Received shows
    uint32_t firstHeld;  // the file record at the oldest index
};

class LongFileTest : public PoolFileTest, public ::testing::WithParamInterface<LongFileCase> {};

// Without wrapping the load ends when the pool is full, and 10000 frames count as received. With
// wrapping, file records 10000 to 11999 overwrite slots 0 to 1999, so nextIndex and oldestIndex
// are both 2000 and the oldest frame held is file record 2000.
TEST_P(LongFileTest, A12000RecordFileFitsA10000RecordPoolAsATraceWould) {
    const LongFileCase& c = GetParam();
    constexpr uint32_t kFirstTag = 123456;  // a first time stamp of 0:20:34.56
    WriteBytes("long.log", PoolFileBytes(20, 12000, kFirstTag));
    PatternPool pool(10000, 20);
    bufferPool.wrapEnabled = c.wrapEnabled;
    ASSERT_EQ(Load("long.log"), PoolLoadStatus::Loaded);
    EXPECT_EQ(bufferPool.heldCount, 10000);
    EXPECT_EQ(bufferPool.nextIndex, c.nextIndex);
    EXPECT_EQ(bufferPool.notWrapped, c.notWrapped);
    EXPECT_EQ(bufferPool.oldestIndex, c.oldestIndex);
    EXPECT_EQ(bufferPool.earlierPasses + bufferPool.nextIndex, c.received);
    // Steps of 997 sample eleven positions on both sides of the wrap. With wrapping on, position
    // 8973 is slot 2000 + 8973 - 10000 = 973, which must hold file record 10973.
    for (uint32_t position = 0; position < 10000; position += 997) {
        uint16_t index = DisplayIndex(static_cast<uint16_t>(position));
        ASSERT_TRUE(pool.Record(index) == RecordPattern(kFirstTag + c.firstHeld + position, 28)) << position;
    }
    // With wrapping on, slot 0 ends up with file record 10000, stamped 0:22:14.56. The base time
    // must therefore be taken before that slot is overwritten.
    EXPECT_EQ(bufferPool.baseTime.minute, 20) << "baseTime is the first record's";
    EXPECT_EQ(bufferPool.baseTime.second, 34);
    EXPECT_EQ(bufferPool.baseTime.hundredths, 56);
}

INSTANTIATE_TEST_SUITE_P(Wrapping, LongFileTest,
                         ::testing::Values(LongFileCase{"off", 0, 10000, 0, true, 10000, 0},
                                           LongFileCase{"on", 1, 2000, 2000, false, 12000, 2000}),
                         [](const auto& test) { return std::string("Wrapping_") + test.param.name; });

TEST_F(PoolFileTest, GetEmptiesThePoolCountersAndForgetsTheLocatedFrame) {
    WriteBytes("two.log", PoolFileBytes(32, 2));
    PatternPool pool(10, 32);
    // A wrapped pool with a located frame, so that each value expected after the load differs from
    // the one set here. earlierPasses counts frames, not passes: 50 is five rounds of ten records.
    bufferPool.notWrapped = false;
    bufferPool.nextIndex = 7;
    bufferPool.earlierPasses = 50;
    locateFrame = 6;
    locateOffset = 12;
    ASSERT_EQ(Load("two.log"), PoolLoadStatus::Loaded);
    EXPECT_TRUE(bufferPool.notWrapped);
    EXPECT_EQ(bufferPool.nextIndex, 2);
    EXPECT_EQ(bufferPool.earlierPasses, 0u);
    EXPECT_EQ(bufferPool.heldCount, 2);
    EXPECT_EQ(locateFrame, 0);
    EXPECT_EQ(locateOffset, 0);
}

TEST_F(PoolFileTest, AFileWithTheHeaderAloneLoadsAnEmptyPool) {
    // Exactly 16 bytes is the shortest file that loads; the 15-byte cases of RefusedTest are
    // Damaged.
    WriteBytes("empty.log", Header(32, 40, 0));
    PatternPool pool(10, 32);
    bufferPool.nextIndex = 10;
    ASSERT_EQ(Load("empty.log"), PoolLoadStatus::Loaded);
    EXPECT_EQ(bufferPool.heldCount, 0);
    EXPECT_EQ(bufferPool.nextIndex, 0);
}

TEST_F(PoolFileTest, PutThenGetGivesThePoolBackAndTheHeaderTheCountSaved) {
    PatternPool pool(100, 32);
    bufferPool.nextIndex = 5;
    UpdateHeldFrames();
    ASSERT_EQ(Save("round.log"), PoolSaveStatus::Written);
    std::vector<Bytes> saved;
    for (uint16_t i = 0; i < 5; ++i) saved.push_back(pool.Record(i));
    // Counter and records are wiped between Put and Get, so what is found afterwards must have
    // come from the file. The copies in `saved` are taken before this.
    bufferPool.nextIndex = 0;
    for (uint16_t i = 0; i < 5; ++i) std::memset(FrameTable[i], 0, 40);
    ASSERT_EQ(Load("round.log"), PoolLoadStatus::Loaded);
    EXPECT_EQ(bufferPool.heldCount, 5);
    for (uint16_t i = 0; i < 5; ++i) EXPECT_TRUE(pool.Record(i) == saved[i]) << i;
    Bytes written = ReadBytes("round.log");
    EXPECT_EQ(written[8] | written[9] << 8, 5);
}

// A load that is refused changes nothing of the pool: not its records, not
// its counters.
struct RefusedCase {
    const char* name;
    Bytes bytes;
    uint16_t poolFrameSize;
    PoolLoadStatus status;
};

// Bytes of 0x41 do not open like a current header, so 400 of them read as ten version 1 records.
// With 15 there is too little to tell, and the file counts as damaged.
Bytes Version1File(size_t size) { return Bytes(size, 0x41); }

Bytes WithSizes(uint16_t frameSize, uint16_t recordSize) {
    // The record announced by the header is really there, so the sizes are the one thing wrong
    // with the file.
    Bytes bytes = Header(frameSize, recordSize, 1);
    bytes.resize(bytes.size() + recordSize, 0x22);
    return bytes;
}

class RefusedTest : public PoolFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, LeavesThePoolAsItWas) {
    const RefusedCase& c = GetParam();
    WriteBytes("refused.log", c.bytes);
    PatternPool pool(10, c.poolFrameSize);
    bufferPool.notWrapped = false;
    bufferPool.nextIndex = 4;
    bufferPool.earlierPasses = 10;
    // Brings heldCount and oldestIndex into line with the counters set above, so the copy taken
    // next is a consistent wrapped pool: 10 frames held, the oldest at 4.
    UpdateHeldFrames();
    BufferPool before = bufferPool;
    EXPECT_EQ(Load("refused.log"), c.status);
    EXPECT_EQ(bufferPool.nextIndex, before.nextIndex);
    EXPECT_EQ(bufferPool.notWrapped, before.notWrapped);
    EXPECT_EQ(bufferPool.earlierPasses, before.earlierPasses);
    EXPECT_EQ(bufferPool.heldCount, before.heldCount);
    EXPECT_EQ(bufferPool.oldestIndex, before.oldestIndex);
    for (uint16_t i = 0; i < 10; ++i)
        EXPECT_TRUE(pool.Record(i) == RecordPattern(i, bufferPool.recordSize)) << "record " << i;
}

// The size cases break one rule each. 0xFFFF + 8 is 7 in 16 bits, so that pair passes a 16-bit sum
// and must fail on the lower bound. 1515 and 1523 differ by 8 but exceed the largest record, 1514
// + 8 = 1522. 48 is in range but is not 32 + 8.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedTest,
    ::testing::Values(RefusedCase{"Version1AtFrameSize20", Version1File(400), 20, PoolLoadStatus::OldFileSmallPool},
                      RefusedCase{"RecordSizeBelow8", WithSizes(0xFFFF, 7), 32, PoolLoadStatus::Damaged},
                      RefusedCase{"RecordSizeAbove1522", WithSizes(1515, 1523), 32, PoolLoadStatus::Damaged},
                      RefusedCase{"RecordSizeNotFramePlus8", WithSizes(32, 48), 32, PoolLoadStatus::Damaged},
                      RefusedCase{"Fifteen0xFFBytes", Bytes(15, 0xFF), 32, PoolLoadStatus::Damaged},
                      RefusedCase{"FifteenVersion1Bytes", Version1File(15), 32, PoolLoadStatus::Damaged},
                      RefusedCase{"NoBytes", Bytes{}, 32, PoolLoadStatus::Damaged}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PoolFileTest, AReadErrorInTheHeaderIsToldWithItsErrorNumberAndChangesNothing) {
    // Reading /proc/self/mem at offset 0 fails: nothing is mapped there.
    std::filesystem::create_symlink("/proc/self/mem", "mem.log");
    PatternPool pool(10, 32);
    bufferPool.nextIndex = 6;
    // HeaderError is kept apart from Damaged: the read itself failed, so nothing is known about
    // the file's contents.
    ASSERT_EQ(Load("mem.log"), PoolLoadStatus::HeaderError);
    EXPECT_TRUE(file.failed);
    EXPECT_EQ(file.error, EIO);
    EXPECT_EQ(bufferPool.nextIndex, 6);
}

TEST_F(PoolFileTest, AReadErrorAmongTheRecordsKeepsTheRecordsReadBeforeIt) {
    // The file is this process's memory: three whole records and part of a
    // fourth at the end of a page, and no page after it, so the fourth
    // read stops short and the next one fails.
    long page = sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<uint8_t*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // Mapping two pages and giving back the second makes sure that the address after the first is
    // unmapped; a single page could have had a neighbour.
    ASSERT_EQ(munmap(pages + page, page), 0);
    // Three records of 40 bytes and 20 bytes of a fourth end exactly at the page's last byte.
    uint8_t* start = pages + page - 3 * 40 - 20;
    for (uint32_t k = 0; k < 4; ++k) {
        Bytes record = RecordPattern(100 + k, 40);
        std::memcpy(start + 40 * k, record.data(), k < 3 ? 40 : 20);
    }
    PatternPool pool(10, 32);
    ASSERT_EQ(DataFileOpenRead(&file, "/proc/self/mem"), 0);
    // An offset in /proc/self/mem is an address in this process. There is no header at `start`, so
    // the layout is passed by hand below instead of being read.
    ASSERT_EQ(lseek(file.fd, reinterpret_cast<off_t>(start), SEEK_SET), reinterpret_cast<off_t>(start));
    PoolLoadStatus status = LoadPoolRecords(&file, {false, 32, 40}, Record);
    DataFileClose(&file);
    munmap(pages, page);
    // The checks wait until the file is closed and the page unmapped, so a failure leaves neither
    // behind.
    EXPECT_EQ(status, PoolLoadStatus::ReadError);
    EXPECT_EQ(file.error, EIO);
    // The 20 bytes read of the fourth record do not make a frame, so it is not counted.
    EXPECT_EQ(bufferPool.heldCount, 3);
    for (uint16_t k = 0; k < 3; ++k) EXPECT_TRUE(pool.Record(k) == RecordPattern(100 + k, 40)) << k;
}

TEST_F(PoolFileTest, AWrappedLoadDropsAPartialLastRecordInsteadOfSpoilingTheOldestFrame) {
    Bytes bytes = PoolFileBytes(32, 13);
    Bytes partial = RecordPattern(13, 40);
    bytes.insert(bytes.end(), partial.begin(), partial.begin() + 20);
    WriteBytes("partial.log", bytes);
    // File records 10 to 12 go to slots 0 to 2, so the 20 loose bytes would belong in slot 3. That
    // slot holds file record 3, by now the oldest frame, and must not be touched until a whole
    // record has been read.
    PatternPool pool(10, 32);
    bufferPool.wrapEnabled = 1;
    ASSERT_EQ(Load("partial.log"), PoolLoadStatus::Loaded);
    EXPECT_FALSE(bufferPool.notWrapped);
    EXPECT_EQ(bufferPool.nextIndex, 3);
    EXPECT_EQ(bufferPool.oldestIndex, 3);
    EXPECT_TRUE(pool.Record(3) == RecordPattern(3, 40)) << "the oldest held frame was written over";
}

TEST_F(PoolFileTest, ReadFileDateTakesTheLocalDateOfTheModificationTime) {
    WriteBytes("dated.log", Header(32, 40, 0));
    tm local{};
    local.tm_year = 90;
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "dated.log", times, 0), 0);
    // The weekday 6 goes with 1 January 2000, a Saturday. 14 December 1990 was a Friday, so a
    // weekday worked out anew would show.
    OsDate date{1, 1, 2000, 6};
    ASSERT_EQ(ReadFileDate("dated.log", &date), 0);
    EXPECT_EQ(date.day, 14);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.year, 1990);
    EXPECT_EQ(date.dayOfWeek, 6) << "the weekday is left alone";

    OsDate kept{3, 4, 2005, 2};
    EXPECT_EQ(ReadFileDate("missing.log", &kept), -1);
    EXPECT_EQ(kept.day, 3);
    EXPECT_EQ(kept.year, 2005);
}

// The file-size limit makes the writes of a Put fail, before or at the
// final flush: either way Put tells the error and the old file stays.
struct WriteErrorCase {
    const char* name;
    uint16_t count, frameSize;
    // 100 records of 40 bytes make 4016 bytes, which wait in the buffer, so SavePoolRecords says
    // Written and the error appears at the finish. 100 records of 1522 bytes are too many to wait,
    // and the write fails on the way.
    PoolSaveStatus recordsStatus;  // what SavePoolRecords says
};

class WriteErrorTest : public PoolFileTest, public ::testing::WithParamInterface<WriteErrorCase> {};

TEST_P(WriteErrorTest, FailsWithTheErrorNumberAndLeavesTheOldFile) {
    const WriteErrorCase& c = GetParam();
    WriteBytes("kept.log", Bytes(8, 0x5A));
    PatternPool pool(c.count, c.frameSize);
    bufferPool.nextIndex = c.count;
    {
        // Ten bytes is less than the 16 of the header, so even an empty pool cannot be written.
        // The old file of 8 bytes is made before the limit applies.
        FileSizeLimit limit(10);
        ASSERT_EQ(DataFileOpenWrite(&file, "kept.log"), 0);
        EXPECT_EQ(SavePoolRecords(&file, Record), c.recordsStatus);
        // Where the records went well, this asks to keep the file and must still return false,
        // since the flush fails. The second finish then abandons the file, as Save does.
        EXPECT_FALSE(DataFileFinish(&file, c.recordsStatus != PoolSaveStatus::WriteError));
        DataFileFinish(&file, false);
    }
    EXPECT_TRUE(file.failed);
    EXPECT_EQ(file.error, EFBIG);
    EXPECT_TRUE(ReadBytes("kept.log") == Bytes(8, 0x5A));
    EXPECT_EQ(DirectoryNames(scratch.path()), std::vector<std::string>{"kept.log"}) << "the temporary is left";
}

INSTANTIATE_TEST_SUITE_P(
    Pools, WriteErrorTest,
    ::testing::Values(WriteErrorCase{"HeaderAloneFailsAtTheFlush", 0, 32, PoolSaveStatus::Written},
                      WriteErrorCase{"SmallPoolFailsAtTheFlush", 100, 32, PoolSaveStatus::Written},
                      WriteErrorCase{"LargePoolFailsOnTheWay", 100, 1514, PoolSaveStatus::WriteError}),
    [](const auto& test) { return std::string(test.param.name); });
TEST_F(PoolFileTest, GetStoppedByAKeyHoldsTheRecordsLoadedBeforeTheStop) {
    // Tags start at 7, so file record k differs from the pattern k the pool starts with, and
    // record 511 shows that it was really loaded.
    WriteBytes("many.log", PoolFileBytes(32, 1000, 7));
    PatternPool pool(1000, 32);
    bufferPool.nextIndex = 1000;
    UpdateHeldFrames();
    stopAtIndex = 512;
    ASSERT_EQ(Load("many.log"), PoolLoadStatus::Stopped);
    // Unlike Put, Get runs the test before its first record as well. The stop at 512 comes before
    // that record is read, so 0 to 511 are held.
    EXPECT_EQ(progressIndices, (std::vector<uint16_t>{0, 256, 512}));
    // At each stop test the held frames are the ones loaded so far, which
    // a frame list entered through the key poll then shows.
    EXPECT_EQ(heldSeen, (std::vector<uint16_t>{0, 256, 512}));
    EXPECT_EQ(bufferPool.heldCount, 512);
    EXPECT_TRUE(pool.Record(511) == RecordPattern(7 + 511, 40));
}

// Put writes through a temporary beside the file it replaces: the old file
// stays whole until the new one is, and what it was (a link, its mode, its
// owner) stays as it was.
TEST_F(PoolFileTest, PutReplacesTheFileALinkPointsToAndKeepsTheLink) {
    std::filesystem::create_directory("store");
    WriteBytes("store/real.log", Bytes(8, 0x5A));
    std::filesystem::create_symlink("store/real.log", "link.log");
    PatternPool pool(10, 32);
    bufferPool.nextIndex = 2;
    ASSERT_EQ(Save("link.log"), PoolSaveStatus::Written);
    // A new file moved onto the name link.log would take the link's place. The file it points to
    // has to be the one replaced, and the listing of store shows that no temporary stays there.
    EXPECT_TRUE(std::filesystem::is_symlink("link.log"));
    EXPECT_EQ(ReadBytes("store/real.log").size(), 16u + 2 * 40);
    EXPECT_EQ(DirectoryNames("store"), std::vector<std::string>{"real.log"});
}

TEST_F(PoolFileTest, PutKeepsTheModeAndTheOwnerOfTheFileItReplaces) {
    WriteBytes("mine.log", Bytes(8, 0x5A));
    // Set with chmod after the file is made, so the umask has no part in the mode expected below.
    ASSERT_EQ(chmod("mine.log", 0640), 0);
    bool root = geteuid() == 0;
    // Giving a file to another user takes root, so the owner is checked only when the test runs as
    // root; the mode is checked either way.
    if (root) {
        ASSERT_EQ(chown("mine.log", kNobody, kNobody), 0);
    }
    PatternPool pool(10, 32);
    bufferPool.nextIndex = 1;
    ASSERT_EQ(Save("mine.log"), PoolSaveStatus::Written);
    struct stat status{};
    ASSERT_EQ(stat("mine.log", &status), 0);
    // The mask drops the file type from st_mode and leaves the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, kNobody) << "root's Put took the file from its owner";
    }
    EXPECT_EQ(status.st_size, 16 + 40);
}

TEST_F(PoolFileTest, AnAbandonedWriteLeavesTheOldFileAndANewNameUnmade) {
    WriteBytes("old.log", Bytes(8, 0x5A));
    PatternPool pool(10, 32);
    bufferPool.nextIndex = 3;
    ASSERT_EQ(DataFileOpenWrite(&file, "old.log"), 0);
    ASSERT_EQ(SavePoolRecords(&file, Record), PoolSaveStatus::Written);
    // False here means that the file was not kept, not that something failed: the records were
    // written without error.
    EXPECT_FALSE(DataFileFinish(&file, false));
    ASSERT_EQ(DataFileOpenWrite(&file, "new.log"), 0);
    EXPECT_FALSE(DataFileFinish(&file, false));
    EXPECT_TRUE(ReadBytes("old.log") == Bytes(8, 0x5A));
    // The listing shows two things at once: new.log was never made, though it was opened for
    // writing, and neither of the abandoned writes left a temporary.
    EXPECT_EQ(DirectoryNames(scratch.path()), std::vector<std::string>{"old.log"});
}
}  // namespace
