// Get and Put through the whole program on the virtual console: the Files
// menu's keys, the status line while Put runs, a stop by key, and what the
// operator sees when a file cannot be written or loaded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "filters/filter_table.h"
#include "shell/options.h"
#include "tests/files/scratch_files.h"
#include "tests/support/screen_fixture.h"

namespace {
// The first `count` records hold RecordPattern(i); the pool holds them
// unwrapped.
void FillPatterns(uint16_t count) {
    // The records are written straight into FrameTable, so `count` must not pass the number of
    // records allocated at start-up. The tests therefore run this through afterStartUp.
    for (uint16_t i = 0; i < count; ++i) {
        Bytes pattern = RecordPattern(i, bufferPool.recordSize);
        std::memcpy(FrameTable[i], pattern.data(), pattern.size());
    }
    // The counters come before UpdateHeldFrames, which works out the held frames from them: with
    // nextIndex 5 and no wrap, heldCount becomes 5.
    bufferPool.nextIndex = count;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
}

// The header stores its 16-bit fields low byte first. A frame size of 32 gives record size 40, so
// bytes 4 to 7 are 0x20, 0, 0x28, 0, and the count follows at offsets 8 and 9.
Bytes PoolFile(uint16_t frameSize, uint16_t count) {
    uint16_t recordSize = static_cast<uint16_t>(frameSize + 8);
    Bytes bytes = {0xFF, 3, 1, 0, static_cast<uint8_t>(frameSize), static_cast<uint8_t>(frameSize >> 8),
                   static_cast<uint8_t>(recordSize), static_cast<uint8_t>(recordSize >> 8),
                   static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0, 0, 0, 0, 0, 0};
    for (uint16_t k = 0; k < count; ++k) {
        // Tags start at 500 so that a loaded record cannot pass for one of FillPatterns, whose
        // tags start at 0.
        Bytes record = RecordPattern(500 + k, recordSize);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

class PoolCommandsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearAllFilterTables();
    }
    // Row takes both end columns, so 29 to 38 is ten characters: the nine-wide number and the
    // blank that Count puts after it.
    std::string FramesReceived() const { return Row(7, 29, 38); }
    static std::string Count(long count) {
        char text[16];
        std::snprintf(text, sizeof text, "%9ld ", count);
        return text;
    }
};

TEST_F(PoolCommandsTest, PutWritesTheHeldFramesToTheTypedNameWithItsExtension) {
    afterStartUp = [] { FillPatterns(5); };
    EXPECT_FALSE(Run("fpsaved{Enter}"));
    Bytes written = ReadBytes(directory / "saved.log");
    ASSERT_EQ(written.size(), 16u + 5 * 40);
    EXPECT_EQ(written[0], 0xFF);
    // The count is read low byte first; the shift binds tighter than the OR, so this is written[8]
    // + 256 * written[9].
    EXPECT_EQ(written[8] | written[9] << 8, 5);
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_TRUE(Bytes(written.begin() + 16 + 40 * i, written.begin() + 56 + 40 * i) == RecordPattern(i, 40)) << i;
    EXPECT_EQ(FramesReceived(), Count(5));
    EXPECT_EQ(bufferPool.nextIndex, 5);
}

TEST_F(PoolCommandsTest, WhilePutRunsTheStatusLineShowsTheRecordWrittenAndAKeyStopsIt) {
    afterStartUp = [] { FillPatterns(10000); };
    StartOnly();
    ASSERT_EQ(bufferPool.allocatedCount, 10000);
    // With the pause on, each Continue returns at the next stop test, before the status line takes
    // up that record's number. The figures checked below therefore lag one test behind Put.
    PauseWhenPolled(true);
    // The first stop test is at record 256; the status line still shows
    // where the pool stands.
    ASSERT_FALSE(Continue("fpsaved{Enter}"));
    EXPECT_EQ(FramesReceived(), Count(10000));
    EXPECT_EQ(bufferPool.nextIndex, 10000) << "Put moved the pool's counter";
    // No key is given, so Put goes on from 256 to the stop test at 512, and the line now shows the
    // 256 of the test before.
    ASSERT_FALSE(Continue(""));
    EXPECT_EQ(FramesReceived(), Count(256));
    EXPECT_EQ(bufferPool.nextIndex, 10000);
    EXPECT_EQ(bufferPool.earlierPasses, 0u);
    // Esc takes the focus from the Files bar: Put stops at record 512 and
    // keeps the 512 records written before it.
    ASSERT_FALSE(Continue("{Esc}"));
    // Pausing must be off before the last Continue, so that the program runs on past its key polls
    // and the file and the status line are final when they are read.
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue(""));
    Bytes written = ReadBytes(directory / "saved.log");
    ASSERT_EQ(written.size(), 16u + 512 * 40);
    EXPECT_EQ(written[8] | written[9] << 8, 512);
    // The stop test at 512 comes before that record is written, so the last one in the file is
    // 511.
    EXPECT_TRUE(Bytes(written.end() - 40, written.end()) == RecordPattern(511, 40));
    EXPECT_EQ(bufferPool.nextIndex, 10000);
    EXPECT_EQ(bufferPool.heldCount, 10000);
    EXPECT_EQ(FramesReceived(), Count(10000)) << "the line shows the pool's figure again";
}

TEST_F(PoolCommandsTest, TheFrameListEnteredWhilePutRunsShowsThePoolAsItIs) {
    afterStartUp = [] { FillPatterns(10000); };
    StartOnly();
    ASSERT_EQ(bufferPool.allocatedCount, 10000);
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("fpsaved{Enter}"));
    ASSERT_FALSE(Continue("o"));  // Output: Put stops, the list is drawn
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue("{End}"));
    // Stays -1 if no row of the list carries a number, which makes the final check fail.
    int last = -1;
    for (int row = 6; row <= 20; ++row) {
        // Columns 2 to 5 hold the frame number. Blank rows are skipped, so `last` ends as the
        // lowest numbered row, which must be 9999 for a pool of 10000 and not a figure taken from
        // Put's progress.
        std::string number = Row(row, 2, 5);
        if (number != "    ") last = std::stoi(number);
    }
    EXPECT_EQ(last, 9999) << "the list must end at the pool's newest frame";
}

TEST_F(PoolCommandsTest, AWriteErrorShowsThePanelWithTheSystemsTextAndKeepsTheOldFile) {
    afterStartUp = [] { FillPatterns(5); };
    WriteBytes(directory / "full.log", Bytes(8, 0x5A));
    {
        // The file would need 16 + 5 * 40 = 216 bytes, more than the 100 allowed, so writing it
        // fails with EFBIG. The old file of 8 bytes is made before the limit applies.
        FileSizeLimit limit(100);
        ASSERT_FALSE(Run("fpfull{Enter}"));
    }
    std::string text = "  Write Error storing Buffer Pool : " + std::string(std::strerror(EFBIG));
    EXPECT_EQ(Row(11, 2, 1 + static_cast<int>(text.size())), text);
    EXPECT_TRUE(RowAttr(11, 2, 79, 0x4F));
    EXPECT_EQ(Row(13, 2, 23), "  Any Key To Continue ");
    ASSERT_FALSE(Continue("x"));
    EXPECT_TRUE(ReadBytes(directory / "full.log") == Bytes(8, 0x5A));
    // A temporary left behind by the failed Put would show here as a third name.
    EXPECT_EQ(DirectoryNames(directory), (std::vector<std::string>{"full.log", "lens.hlp"}));
}

TEST_F(PoolCommandsTest, GetLoadsTheFileWithItsDateAndShowsTheFramesReceived) {
    WriteBytes(directory / "in.log", PoolFile(32, 3));
    // tm counts years from 1900 and months from 0, so 90 and 11 mean December 1990, which
    // CaptureDate must show as 1990 and 12. An isdst of -1 lets mktime find out whether summer
    // time applied.
    tm local{};
    local.tm_year = 90;
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_isdst = -1;
    timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (directory / "in.log").c_str(), times, 0), 0);
    // The pool starts with 50 frames and a located frame, so the 3 and the 0 expected below can
    // come from nothing but the load.
    afterStartUp = [] {
        FillPatterns(50);
        locateFrame = 7;
        locateOffset = 20;
    };
    ASSERT_FALSE(Run("fgin{Enter}"));
    EXPECT_EQ(bufferPool.heldCount, 3);
    EXPECT_EQ(bufferPool.nextIndex, 3);
    EXPECT_EQ(CaptureDate.day, 14);
    EXPECT_EQ(CaptureDate.month, 12);
    EXPECT_EQ(CaptureDate.year, 1990);
    EXPECT_EQ(locateOffset, 0);
    EXPECT_EQ(FramesReceived(), Count(3));
    for (uint16_t k = 0; k < 3; ++k) {
        Bytes expected = RecordPattern(500 + k, 40);
        EXPECT_EQ(std::memcmp(FrameTable[k], expected.data(), 40), 0) << k;
    }
}

// A file that Get cannot take leaves the pool, its counters and the capture
// date as they were, and says why.
struct RefusedCase {
    const char* name;
    // An empty string sends Enter alone, which leaves the frame size at its default.
    const char* frameSize;  // the answer at start-up
    Bytes bytes;            // empty: a link to /proc/self/mem
    int row;
    const char* text;
    uint8_t colour;
};

class GetRefusedTest : public PoolCommandsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(GetRefusedTest, LeavesThePoolAsItWas) {
    const RefusedCase& c = GetParam();
    // Empty bytes select the link, so a file of no bytes cannot be a case here. Reading
    // /proc/self/mem from offset 0 fails with EIO, the source of the "Input/output error" text.
    if (c.bytes.empty())
        std::filesystem::create_symlink("/proc/self/mem", directory / "bad.log");
    else
        WriteBytes(directory / "bad.log", c.bytes);
    afterStartUp = [] {
        FillPatterns(5);
        CaptureDate = {3, 4, 2005, 2};  // start-up took today's
    };
    StartOnly(std::string(c.frameSize) + "{Enter}");
    ASSERT_FALSE(Continue("fgbad{Enter}"));
    std::string text = c.text;
    EXPECT_EQ(Row(c.row, 2, 1 + static_cast<int>(text.size())), text);
    EXPECT_EQ(Attr(c.row, 2), c.colour);
    ASSERT_FALSE(Continue("x"));
    EXPECT_EQ(bufferPool.nextIndex, 5);
    EXPECT_EQ(bufferPool.heldCount, 5);
    EXPECT_EQ(CaptureDate.day, 3);
    EXPECT_EQ(CaptureDate.year, 2005);
    // The record size follows the start-up answer: 28 bytes at frame size 20, 40 at frame size 32.
    Bytes first = RecordPattern(0, bufferPool.recordSize);
    EXPECT_EQ(std::memcmp(FrameTable[0], first.data(), first.size()), 0);
}

// 400 bytes of 0x41 do not open like a current header and count as version 1, which a pool of
// frame size 20 must refuse. In the third case b[6] is the low byte of the record size: 50 in
// place of 32 + 8 = 40.
INSTANTIATE_TEST_SUITE_P(
    Files, GetRefusedTest,
    ::testing::Values(
        RefusedCase{"Version1AtFrameSize20", "20", Bytes(400, 0x41), 20,
                    " Unable to accept VER 1.0 files with frame size < 32 bytes, any key ", 0x4F},
        RefusedCase{"ShorterThan16Bytes", "", Bytes(12, 0x41), 20,
                    " Unable to accept file: damaged header or shorter than 16 bytes, any key ", 0x4F},
        RefusedCase{"RecordSizeNotFramePlus8", "", [] { Bytes b = PoolFile(32, 2); b[6] = 50; return b; }(), 20,
                    " Unable to accept file: damaged header or shorter than 16 bytes, any key ", 0x4F},
        RefusedCase{"ReadErrorInTheHeader", "", Bytes{}, 11, "  Read Error installing Buffer Pool : Input/output error",
                    0x4F}),
    [](const auto& test) { return std::string(test.param.name); });
}  // namespace
