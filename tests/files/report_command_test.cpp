// The ASCII command through the whole program on the virtual console: the
// report to the byte under a fixed clock, the dialogue and its size field,
// an abandoned dialogue, the progress count on the status screen, a key
// that stops the report, a write error, Relative time measured from the
// frames the pool holds now, not from those of the list's last entry, and
// the pool left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "capture/buffer_pool.h"
#include "files/report.h"
#include "filters/filter_table.h"
#include "platform/os.h"
#include "shell/menus.h"
#include "tests/support/screen_fixture.h"

namespace {
const OsDate kToday = {25, 12, 2026, 5};  // a Friday
const OsTime kNow = {9, 5, 7, 42};

void FixedClock(OsDate* date, OsTime* time) {
    *date = kToday;
    *time = kNow;
}

// 60-byte 802.2 UI frames from station 1 to station 2, SAP F0 (or the
// DSAP `dsap` gives), frame i stamped 10:00:00 + i quarter seconds.
void FillPool(uint16_t count, uint8_t (*dsap)(uint16_t) = nullptr) {
    for (uint16_t i = 0; i < count; ++i) {
        FrameRecord* record = FrameTable[i];
        std::memset(record, 0, bufferPool.recordSize);
        uint8_t* data = RecordData(record);
        const uint8_t station[6] = {0x40, 0, 0, 0, 0, 0x01};
        std::memcpy(data, station, 6);
        std::memcpy(data + 6, station, 6);
        data[11] = 0x02;
        data[13] = 46;
        data[14] = dsap != nullptr ? dsap(i) : 0xF0;
        data[15] = 0xF0;
        data[16] = 0x03;
        SetRecordLength(record, 60);
        record->hour = 10;
        record->second = static_cast<uint8_t>(i / 4);
        record->hundredths = static_cast<uint8_t>((i % 4) * 25);
    }
    bufferPool.nextIndex = count;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
}

std::string Line(int number, const char* time) {
    char line[96];
    std::snprintf(line, sizeof line, "%4d 400000000001 F0 400000000002 F0 002E <UI>   cmd               %s", number,
                  time);
    return line;
}

class ReportCommandTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearAllFilterTables();
        exportSettings = {0, EXPORT_EBCDIC};
        osClockHook = FixedClock;
    }
    void TearDown() override {
        ScreenTest::TearDown();
        osClockHook = nullptr;
        ClearAllFilterTables();
        exportSettings = {0, EXPORT_EBCDIC};
    }

    void Start(const std::string& frameSize = "{Enter}") {
        StartOnly(frameSize);
        ASSERT_FALSE(Continue(""));
    }

    std::string ReadBack(const std::string& name) {
        std::ifstream in(directory / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(directory / name); }
    void WriteOut(const std::string& name, const std::string& text) {
        std::ofstream(directory / name, std::ios::binary) << text;
    }
    size_t FilesInDirectory() {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) ++count;
        return count;
    }
    std::string From(int row, int column, const std::string& text) const {
        return Row(row, column, column - 1 + static_cast<int>(text.size()));
    }
};

const char kTitle[] = "Ethernet FXV Lens Log   Fri Dec 25 09:05:07 2026\n";
const char kColumnHeader[] = " Num Dest Address DS Src  Address SS TYPE LPDU                     Hr Mn Secnd";

TEST_F(ReportCommandTest, ThreeFramesWithTheDefaultsGiveTheHeadAndThreeSummaryLines) {
    afterStartUp = [] { FillPool(3); };
    Start();
    ASSERT_FALSE(Continue("farep{Enter}"));
    EXPECT_EQ(From(9, 5, "Maxmimum Frame size :        0   [Frame header info only]"),
              "Maxmimum Frame size :        0   [Frame header info only]");
    ASSERT_FALSE(Continue("{Enter}"));
    std::string want = std::string(kTitle) + std::string(49, '=') + "\r\n" + "\r\n" + kColumnHeader + "\r\n" +
                       Line(0, " 0 00 00.00") + "\r\n" + Line(1, " 0 00 00.25") + "\r\n" + Line(2, " 0 00 00.50") +
                       "\r\n";
    EXPECT_EQ(ReadBack("rep.asc"), want);
    EXPECT_EQ(bufferPool.nextIndex, 3);
    EXPECT_EQ(FilesInDirectory(), 2u) << "the report and the help file, no temporary";
}

struct SizeCase {
    const char* name;
    const char* keys;  // typed on the size field, the dialogue's size being 50
    uint16_t size;     // the size afterwards, at frame size 100
};

const SizeCase kSizeCases[] = {
    {"AboveTheFrameSize", "2000{Enter}", 100},
    {"Beyond16Bits", "65600{Enter}", 100},  // never 64: the number is read whole
    {"Zero", "0{Enter}", 0},
    {"SeventhDigitKeepsTheSize", "1234567", 50},
    {"EscKeepsTheSize", "12{Esc}", 50},
    {"Backspace", "12{BS}3{Enter}", 13},
    {"BackspaceOverEveryDigit", "9{BS}{BS}4{Enter}", 4},
    {"AnExtendedKeyTakesTheValue", "7{Down}", 7},
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name << " (" << c.keys << ")"; }

class ReportSizeTest : public ReportCommandTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReportSizeTest, TheSizeFieldTakesTheTypedNumberUpToTheFrameSize) {
    afterStartUp = [] { exportSettings.dumpLimit = 50; };
    Start("100{Enter}");
    ASSERT_FALSE(Continue("farep{Enter}"));
    ASSERT_FALSE(Continue(GetParam().keys));
    EXPECT_EQ(exportSettings.dumpLimit, GetParam().size);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%7u", GetParam().size);
    EXPECT_EQ(Row(9, 28, 34), shown);
    EXPECT_TRUE(RowAttr(9, 28, 34, 0x30)) << "the size field stays the current one";
    ASSERT_FALSE(Continue("{Esc}"));
}

INSTANTIATE_TEST_SUITE_P(Keys, ReportSizeTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReportCommandTest, TheDialogueShowsTheColumnsOnlyWithASizeAndMovesBetweenItsFields) {
    Start("100{Enter}");
    ASSERT_FALSE(Continue("farep{Enter}"));
    EXPECT_EQ(Row(11, 2, 79), std::string(78, ' ')) << "size 0: no column lines";
    EXPECT_EQ(Row(13, 2, 79), std::string(78, ' '));
    const std::string footer = "Specify storage paramters <ENTER> to proceed     (F3/<Esc> to abort)";
    EXPECT_EQ(From(20, 5, footer), footer);
    EXPECT_TRUE(RowAttr(20, 5, 4 + static_cast<int>(footer.size()), 0x0C));
    ASSERT_FALSE(Continue("64{Enter}"));
    EXPECT_EQ(Row(9, 5, 40), std::string("Maxmimum Frame size :       64") + std::string(6, ' '))
        << "the note goes with size 0";
    EXPECT_EQ(Row(11, 5, 21), "EBCDIC [Y/N] :  Y");
    EXPECT_EQ(Row(13, 5, 21), "ASCII  [Y/N] :  N");
    ASSERT_FALSE(Continue("{Tab}n{Tab}y"));
    EXPECT_EQ(Row(11, 21, 21), "N");
    EXPECT_EQ(Row(13, 21, 21), "Y");
    EXPECT_EQ(Attr(13, 21), 0x30) << "the ASCII field is current";
    EXPECT_EQ(Attr(11, 21), 0x0C);
    ASSERT_FALSE(Continue("{Tab}"));
    EXPECT_EQ(Attr(9, 28), 0x30) << "Tab wraps from the last field to the size";
    ASSERT_FALSE(Continue("{Up}Y"));
    EXPECT_EQ(Row(13, 21, 21), "Y");
    ASSERT_FALSE(Continue("{Left}Y"));
    EXPECT_EQ(exportSettings.columns, EXPORT_EBCDIC | EXPORT_ASCII);
    ASSERT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(exportSettings.dumpLimit, 64) << "the settings outlive the dialogue";
}

// Abandoned in the dialogue, a new name is left as an empty file; a file
// that was there stays as it was.
TEST_F(ReportCommandTest, AnAbandonedDialogueLeavesANewNameEmptyAndAnOldFileAsItWas) {
    WriteOut("old.asc", "an earlier report\r\n");
    afterStartUp = [] { FillPool(3); };
    Start();
    ASSERT_FALSE(Continue("fanew{Enter}{Esc}"));
    ASSERT_TRUE(Exists("new.asc"));
    EXPECT_EQ(ReadBack("new.asc"), "");
    ASSERT_FALSE(Continue("aold{Enter}{F3}"));
    EXPECT_EQ(ReadBack("old.asc"), "an earlier report\r\n");
    EXPECT_EQ(FilesInDirectory(), 3u) << "no temporary is left";
    ASSERT_FALSE(Continue("aold{Enter}{Enter}"));
    EXPECT_EQ(ReadBack("old.asc").substr(0, 21), "Ethernet FXV Lens Log") << "a report replaces it without a question";
}

// While the report runs, Frames Received counts the frames visited, the
// ones the appear filters hold back too; afterwards it is the pool's own.
TEST_F(ReportCommandTest, TheStatusScreenCountsTheFramesVisitedAndAKeyStopsTheReport) {
    afterStartUp = [] {
        FillPool(40, [](uint16_t i) -> uint8_t { return i % 10 == 0 ? 0xF0 : 0x04; });
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0xF0;
        NoteFilterTableChanged(appearFilters);
    };
    Start();
    ASSERT_FALSE(Continue("farep{Enter}"));
    PauseWhenPolled(true);
    ASSERT_FALSE(Continue("{Enter}"));  // at the key check after 8 frames
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received         0 ");
    ASSERT_FALSE(Continue(""));  // after 16
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received         8 ");
    ASSERT_FALSE(Continue(""));  // after 24
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received        16 ");
    PauseWhenPolled(false);
    ASSERT_FALSE(Continue("z"));  // a key that is no menu letter stops the report
    EXPECT_EQ(Row(7, 9, 38), " Frames    Received        40 ") << "the pool's own figure again";
    std::string report = ReadBack("rep.asc");
    size_t lines = 0;
    for (size_t at = report.find("\r\n"); at != std::string::npos; at = report.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 1u + 2u + 3u) << "the rule, the head and frames 0, 10 and 20 of the 32 visited:\n" << report;
    EXPECT_NE(report.find(Line(20, " 0 00 05.00").substr(5)), std::string::npos);
    EXPECT_EQ(report.find("  30 "), std::string::npos);
}

// A write beyond the file-size limit: the whole short report is still in
// the buffer, so the failed flush is the error, and the old file stays.
TEST_F(ReportCommandTest, AWriteErrorShowsThePanelAndLeavesTheOldFile) {
    WriteOut("rep.asc", "an earlier report\r\n");
    afterStartUp = [] { FillPool(3); };
    Start();
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool ended = Continue("farep{Enter}{Enter}");
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(ended);
    const std::string error = "  Write Error storing ASCII Buffer Pool : File too large";
    EXPECT_EQ(From(11, 2, error), error);
    EXPECT_TRUE(RowAttr(5, 2, 79, 0x4F));
    ASSERT_FALSE(Continue(" "));
    EXPECT_EQ(ReadBack("rep.asc"), "an earlier report\r\n");
    EXPECT_EQ(FilesInDirectory(), 2u);
}

// Relative time measures each frame from the one shown before it. A pool
// loaded since the list was last entered has its own frames: the report
// measures each from the frame it wrote before, never through the marks
// and the first frame of the list's last entry.
TEST_F(ReportCommandTest, RelativeTimeRightAfterAGetMeasuresFromTheFramesLoaded) {
    afterStartUp = [] {
        FillPool(12, [](uint16_t i) -> uint8_t { return i >= 6 ? 0xF0 : 0x04; });
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0xF0;
        NoteFilterTableChanged(appearFilters);
    };
    Start();
    ASSERT_FALSE(Continue("o"));  // the list marks frames 6 to 11 and starts at 6
    // What a Get does: the pool emptied and filled from a file whose
    // records carry no appear marks, the appear table emptied by a Fetch.
    Bufclear();
    FillPool(8);
    for (uint16_t i = 0; i < 8; ++i) FrameTable[i]->marks = 0;
    ClearFilterTable(appearFilters);
    TimePicker.current = TIME_RELATIVE;
    ASSERT_FALSE(Continue("farep{Enter}{Enter}"));
    std::string want = std::string(kTitle) + std::string(49, '=') + "\r\n\r\n" + kColumnHeader + "\r\n" +
                       Line(0, " 0 00 00.00") + "\r\n";
    for (int i = 1; i < 8; ++i) want += Line(i, " 0 00 00.25") + "\r\n";
    EXPECT_EQ(ReadBack("rep.asc"), want);
    ASSERT_FALSE(Continue("o"));
    EXPECT_EQ(Row(7, 2, 79), Line(1, " 0 00 00.25")) << "the list shows the same";
}

// The report only reads the pool: a Put after it writes the bytes a Put
// before it wrote, and the appear marks stay as the list set them, though
// the appear table (changed since, as a Fetch changes it) has the report
// write other frames, each measured from the one written before it.
TEST_F(ReportCommandTest, TheReportLeavesThePoolAndTheListsMarksAsTheyWere) {
    afterStartUp = [] {
        FillPool(12, [](uint16_t i) -> uint8_t { return i % 3 == 0 ? 0xF0 : 0x04; });
        appearFilters.entry[0].criteria = CRIT_DSAP;
        appearFilters.entry[0].dsap = 0xF0;
        NoteFilterTableChanged(appearFilters);
    };
    Start();
    ASSERT_FALSE(Continue("o"));  // the list marks frames 0, 3, 6 and 9
    std::vector<uint8_t> marks;
    for (uint16_t i = 0; i < 12; ++i) marks.push_back(FrameTable[i]->marks);
    ASSERT_EQ(marks[3] & MARK_APPEAR, MARK_APPEAR);
    appearFilters.entry[0].dsap = 0x04;
    NoteFilterTableChanged(appearFilters);
    TimePicker.current = TIME_RELATIVE;
    ASSERT_FALSE(Continue("fpbefore{Enter}"));
    ASSERT_FALSE(Continue("arep{Enter}{Enter}"));  // the Files menu has the focus still
    ASSERT_FALSE(Continue("pafter{Enter}"));
    std::string before = ReadBack("before.log");
    ASSERT_GT(before.size(), 12u * 40u);
    EXPECT_TRUE(ReadBack("after.log") == before) << "the pool's bytes changed";
    for (uint16_t i = 0; i < 12; ++i) EXPECT_EQ(FrameTable[i]->marks, marks[i]) << "record " << i;
    std::string want = std::string(kTitle) + std::string(49, '=') + "\r\n\r\n" + kColumnHeader + "\r\n";
    const char* times[] = {" 0 00 00.00", " 0 00 00.25", " 0 00 00.50", " 0 00 00.25",
                           " 0 00 00.50", " 0 00 00.25", " 0 00 00.50", " 0 00 00.25"};
    int written = 0;
    for (int i = 0; i < 12; ++i) {
        if (i % 3 == 0) continue;
        std::string line = Line(i, times[written++]);
        want += line.replace(18, 2, "04") + "\r\n";  // the DSAP
    }
    EXPECT_EQ(ReadBack("rep.asc"), want);
}
}  // namespace
