// The report's bytes, without any screen: the title and its rule, the
// column header, the summary lines and the dumps with their columns, on a
// pool of records at their exact size, written through the program's own
// file calls into a scratch directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/decoded_detail.h"
#include "display/sna_detail.h"
#include "display/tcpip_detail.h"
#include "files/data_file.h"
#include "files/report.h"
#include "filters/filter_table.h"
#include "tests/display/tcpip_frames.h"
#include "tests/display/test_pool.h"

namespace {
const std::string kColumnHeader =
    " Num Dest Address DS Src  Address SS TYPE LPDU                     Hr Mn Secnd";
const std::string kDashes(100, '-');
const OsDate kCaptureDate = {14, 12, 1990, 5};
const OsDate kReportDate = {25, 12, 2026, 5};
const OsTime kReportTime = {9, 5, 7, 0};

// The first 16 bytes repeat these four: 0xC1 is "A" in EBCDIC and "." in
// ASCII, 0x41 the other way round, 0x09 "." in both, 0xF5 "5" in EBCDIC.
const uint8_t kCycle[4] = {0xC1, 0x41, 0x09, 0xF5};

Bytes CycleFrame(size_t size) {
    Bytes frame(size);
    for (size_t i = 0; i < size; ++i) frame[i] = kCycle[i % 4];
    return frame;
}

// The report as lines: the title ends in its bare line feed, every other
// line in CR LF; a line feed without CR after the title is an error.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = text.find('\n');
    if (at == std::string::npos) return lines;
    lines.push_back(text.substr(0, at));
    for (++at; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(at);
            break;
        }
        EXPECT_EQ(text.substr(at, end - at).find('\n'), std::string::npos) << "a bare line feed inside a line";
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/lens-report-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        ClearAllFilterTables();
        saved_ = exportSettings;
    }
    void TearDown() override {
        std::filesystem::remove_all(directory_);
        ClearAllFilterTables();
        exportSettings = saved_;
    }

    ReportPage Page(const SummaryContext& context = Context()) const {
        return {context, kColumnHeader.c_str(), kCaptureDate, kReportDate, kReportTime};
    }

    // The whole report as the command writes it: head, frames, kept.
    std::string Write(const ReportPage& page, ReportProgress progress = [](uint32_t) { return true; },
                      ReportStatus expected = ReportStatus::Written) {
        std::string path = (directory_ / "report.asc").string();
        EXPECT_EQ(DataFileOpenWrite(&file_, path.c_str()), 0);
        EXPECT_TRUE(WriteReportHead(&file_, page));
        EXPECT_EQ(WriteReportFrames(&file_, page, progress), expected);
        EXPECT_TRUE(DataFileFinish(&file_, true));
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static DataFile file_;
    std::filesystem::path directory_;
    ExportSettings saved_{};
};
DataFile ReportTest::file_;

TEST_F(ReportTest, AnEmptyPoolGivesTheTitleTheRuleAndTheHeadOnly) {
    TestPool pool(4);
    bufferPool.nextIndex = 0;
    exportSettings = {0, EXPORT_EBCDIC};
    const std::string title = "Ethernet FXV Lens Log   Fri Dec 25 09:05:07 2026\n";
    EXPECT_EQ(Write(Page()), title + std::string(title.size(), '=') + "\r\n" + "\r\n" + kColumnHeader + "\r\n")
        << "the rule counts the title's line feed";
    exportSettings.dumpLimit = 64;
    EXPECT_EQ(Write(Page()), title + std::string(title.size(), '=') + "\r\n" + kDashes + "\r\n");
}

struct ColumnCase {
    const char* name;
    uint8_t columns;
    const char* labels;  // after the 53 characters of the header line
    const char* row;     // the columns of a full row of kCycle bytes
    const char* lastRow;  // of the 12 bytes of the last row
};

const ColumnCase kColumnCases[] = {
    {"Ebcdic", EXPORT_EBCDIC, " EBCDIC          ", " A..5A..5A..5A..5", " A..5A..5A..5    "},
    {"Ascii", EXPORT_ASCII, " ASCII           ", " .A...A...A...A..", " .A...A...A..    "},
    {"Both", EXPORT_EBCDIC | EXPORT_ASCII, " EBCDIC           ASCII           ",
     " A..5A..5A..5A..5 .A...A...A...A..", " A..5A..5A..5     .A...A...A..    "},
    {"Neither", 0, "", "", ""},
};

class ReportColumnsTest : public ReportTest, public ::testing::WithParamInterface<ColumnCase> {};

// A frame of 60 bytes dumped at 64: rows 000 to 030, the last of 12 bytes
// with 4 blank positions in every column.
TEST_P(ReportColumnsTest, ASixtyByteFrameAtSize64HasFourRowsTheLastWithFourBlanks) {
    const ColumnCase& c = GetParam();
    TestPool pool(1, 100);
    pool.Store(0, CycleFrame(60), {10, 0, 1, 25});
    exportSettings = {64, c.columns};
    const std::string hex = "C1 41 09 F5 C1 41 09 F5 C1 41 09 F5 C1 41 09 F5 ";
    const std::string lastHex = "C1 41 09 F5 C1 41 09 F5 C1 41 09 F5             ";
    std::vector<std::string> lines = Lines(Write(Page()));
    std::vector<std::string> frame(lines.begin() + 3, lines.end());
    std::vector<std::string> want = {
        kColumnHeader,
        pool.Line(0, Context()),
        "",
        std::string("Frame Size [D:  60] [X:  3C] Dec 14 1990 10:00:01.25 ") + c.labels,
        "",
        "000  " + hex + c.row,
        "010  " + hex + c.row,
        "020  " + hex + c.row,
        "030  " + lastHex + c.lastRow,
        kDashes,
    };
    EXPECT_EQ(frame, want);
    EXPECT_EQ(lines[2], kDashes) << "the head's line of dashes";
    EXPECT_EQ(want[3].size(), 53 + std::strlen(c.labels)) << "the labels stand above their columns";
    EXPECT_EQ(want[5].size(), want[3].size());
}

INSTANTIATE_TEST_SUITE_P(Columns, ReportColumnsTest, ::testing::ValuesIn(kColumnCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReportTest, AFrameOf300BytesHasAnEmptyLineBeforeEvery128Bytes) {
    TestPool pool(1);
    pool.Store(0, CycleFrame(300));
    exportSettings = {kMaxFrameSize, EXPORT_EBCDIC};
    std::vector<std::string> lines = Lines(Write(Page()));
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[6].substr(0, 19), "Frame Size [D: 300]");
    std::string shape;  // the row offsets, "|" for an empty line
    for (size_t i = 7; i + 1 < lines.size(); ++i) shape += lines[i].empty() ? "|" : lines[i].substr(0, 3) + " ";
    EXPECT_EQ(shape,
              "|000 010 020 030 040 050 060 070 |080 090 0A0 0B0 0C0 0D0 0E0 0F0 |100 110 120 ");
    EXPECT_EQ(lines.back(), kDashes);
    EXPECT_EQ(lines[lines.size() - 2].substr(5, 48), std::string("C1 41 09 F5 C1 41 09 F5 C1 41 09 F5") + std::string(13, ' '));
}

// D is the smaller of the length and the dump size: a frame longer than
// the size shows the size's bytes, a frame of no bytes no row.
TEST_F(ReportTest, TheDumpCoversTheSmallerOfTheLengthAndTheSize) {
    TestPool pool(2);
    pool.Store(0, CycleFrame(200));
    pool.Store(1, {});
    exportSettings = {20, EXPORT_EBCDIC};
    std::vector<std::string> lines = Lines(Write(Page()));
    ASSERT_EQ(lines.size(), 3u + 8u + 5u);
    EXPECT_EQ(lines[6].substr(0, 28), "Frame Size [D: 200] [X:  C8]") << "the header line gives the frame's length";
    EXPECT_EQ(lines[8].substr(0, 5), "000  ");
    EXPECT_EQ(lines[9].substr(0, 17), "010  C1 41 09 F5 ");
    EXPECT_EQ(lines[9].substr(17, 36), std::string(36, ' '));
    EXPECT_EQ(lines[10], kDashes);
    EXPECT_EQ(lines[14].substr(0, 28), "Frame Size [D:   0] [X:   0]");
    EXPECT_EQ(lines[15], kDashes) << "no bytes, no rows and no empty line before them";
}

// A frame its source captured short: the dump ends where the capture
// stopped, though the record holds more (as a buffer holds an earlier
// frame's bytes), the header line still gives the length on the wire, and
// the appear filters find nothing past the captured bytes.
TEST_F(ReportTest, AFrameCapturedShortIsDumpedAndMatchedOnlyAsFarAsItWasCaptured) {
    TestPool pool(2, 64);
    pool.Store(0, CycleFrame(200), {}, 0, -1, 20);
    pool.Store(1, CycleFrame(200), {}, 0, -1, 40);
    exportSettings = {64, EXPORT_EBCDIC | EXPORT_ASCII};
    std::vector<std::string> lines = Lines(Write(Page()));
    ASSERT_EQ(lines.size(), 3u + 8u + 9u);
    EXPECT_EQ(lines[6].substr(0, 28), "Frame Size [D: 200] [X:  C8]");
    EXPECT_EQ(lines[9], "010  C1 41 09 F5 " + std::string(36, ' ') + " A..5" + std::string(12, ' ') + " .A.." +
                            std::string(12, ' '));
    EXPECT_EQ(lines[10], kDashes);
    EXPECT_EQ(lines[14].substr(0, 28), "Frame Size [D: 200] [X:  C8]");
    EXPECT_EQ(lines[18].substr(0, 29), "020  C1 41 09 F5 C1 41 09 F5 ");
    EXPECT_EQ(lines[18].substr(29, 24), std::string(24, ' '));
    EXPECT_EQ(lines[19], kDashes);

    // 41 09 lies at frame offset 21: captured in the second frame only.
    appearFilters.entry[0].criteria = PATTERN_HEX;
    appearFilters.entry[0].pattern[0] = 0x41;
    appearFilters.entry[0].pattern[1] = 0x09;
    SetPatternLength(appearFilters.entry[0], 2);
    NoteFilterTableChanged(appearFilters);
    lines = Lines(Write(Page()));
    ASSERT_EQ(lines.size(), 3u + 9u);
    EXPECT_EQ(lines[4], pool.Line(1, Context()));
}

// ---------------------------------------------------------------------------
// --detail: each frame as its detail view shows it.

const std::string kTcpipHeader =
    " Num Dest Address DS Src  Address SS TCP/IP Src>Dst           Info Hr Mn Secnd";

// A TCP segment with 40 bytes of data, and an SNA request on SAP 04: an I
// frame carrying a FID2 transmission header, a request header and a unit.
void StoreDetailFrames(TestPool* pool) {
    using namespace tcpip;
    pool->Store(0, Ether(0x0800, Ipv4({V4(10, 0, 0, 2), V4(10, 0, 0, 1), 6}, Tcp({20, 1025, 7, 8, PSH | ACK}, Filler(40)))),
                {10, 0, 1, 25});
    Bytes piu = {0x2C, 0x00, 0x01, 0x02, 0x00, 0x07, 0x0B, 0x80, 0x00, 0xC1, 0xC2, 0xC3};
    pool->Store(1, LlcFrame(static_cast<uint16_t>(4 + piu.size()), 0x04, 0x04, 0x0E, 0x10, piu), {10, 0, 2, 0});
}

// The decoded lines of a frame as the report writes them: without their
// trailing blanks.
std::vector<std::string> DecodedLines(int16_t mode, uint16_t index, DumpCharset charset) {
    static DecodedDetail detail;
    if (mode == DECODE_SNA) DecodeSnaDetail(ViewPoolRecord(index), charset, &detail);
    else DecodeTcpipDetail(ViewPoolRecord(index), charset, &detail);
    std::vector<std::string> lines;
    for (uint16_t i = 0; i < detail.count; ++i) {
        std::string text = detail.lines[i].text;
        lines.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return lines;
}

struct DetailCase {
    const char* name;
    int16_t mode;
    uint8_t columns;
    DumpCharset charset;  // of the decoded lines' character column
    const char* label;
};

class ReportDetailTest : public ReportTest, public ::testing::WithParamInterface<DetailCase> {};

// In the TCP/IP and SNA modes each frame's decoded lines stand where its
// dump's rows would, under the same column header, summary line and head
// line, which names the one character column the lines have.
TEST_P(ReportDetailTest, DecodingModesWriteTheDecodedLinesInPlaceOfTheRows) {
    const DetailCase& c = GetParam();
    TestPool pool(2, 1514);
    StoreDetailFrames(&pool);
    exportSettings = {1514, c.columns, true};
    ReportPage page = Page(Context(c.mode));
    const std::string header = c.mode == DECODE_TCPIP ? kTcpipHeader : page.columnHeader;
    page.columnHeader = header.c_str();
    std::vector<std::string> lines = Lines(Write(page));
    std::vector<std::string> want = {lines[0], lines[1], kDashes};
    for (uint16_t index : {uint16_t{0}, uint16_t{1}}) {
        const char* stamp = index == 0 ? "Dec 14 1990 10:00:01.25 " : "Dec 14 1990 10:00:02.00 ";
        char size[40];
        std::snprintf(size, sizeof size, "Frame Size [D:%4u] [X:%4X] ", index == 0 ? 94u : 60u, index == 0 ? 94u : 60u);
        want.insert(want.end(), {header, pool.Line(index, Context(c.mode)), "", std::string(size) + stamp + c.label, ""});
        std::vector<std::string> decoded = DecodedLines(c.mode, index, c.charset);
        want.insert(want.end(), decoded.begin(), decoded.end());
        want.push_back(kDashes);
    }
    EXPECT_EQ(lines, want);
    const char* layer = c.mode == DECODE_TCPIP ? "TCP       Src port 20  Dst port 1025  Seq 7  Ack 8  Header 20 bytes (5)"
                                               : "Transmission header, format 2";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [layer](const std::string& line) { return line.find(layer) != std::string::npos; }))
        << layer;
}

INSTANTIATE_TEST_SUITE_P(Columns, ReportDetailTest,
                         ::testing::Values(DetailCase{"Ebcdic", DECODE_TCPIP, EXPORT_EBCDIC, DumpCharset::Ebcdic,
                                                      " EBCDIC          "},
                                           DetailCase{"Ascii", DECODE_TCPIP, EXPORT_ASCII, DumpCharset::Ascii,
                                                      " ASCII           "},
                                           DetailCase{"BothTakeAscii", DECODE_TCPIP, EXPORT_EBCDIC | EXPORT_ASCII,
                                                      DumpCharset::Ascii, " ASCII           "},
                                           DetailCase{"NeitherTakesAscii", DECODE_TCPIP, 0, DumpCharset::Ascii,
                                                      " ASCII           "},
                                           DetailCase{"SnaEbcdic", DECODE_SNA, EXPORT_EBCDIC, DumpCharset::Ebcdic,
                                                      " EBCDIC          "},
                                           DetailCase{"SnaAscii", DECODE_SNA, EXPORT_ASCII, DumpCharset::Ascii,
                                                      " ASCII           "}),
                         [](const auto& test) { return std::string(test.param.name); });

// In LLC mode --detail writes the dump, byte for byte as without it.
TEST_F(ReportTest, LlcModeWritesTheDumpWithDetail) {
    TestPool pool(2, 1514);
    StoreDetailFrames(&pool);
    exportSettings = {1514, EXPORT_EBCDIC | EXPORT_ASCII, false};
    std::string dump = Write(Page(Context(DECODE_LLC)));
    exportSettings.detail = true;
    EXPECT_EQ(Write(Page(Context(DECODE_LLC))), dump);
}

// Frames the appear filters reject are not written but are visited: the
// progress count runs over every held frame.
TEST_F(ReportTest, TheAppearFilterChoosesTheFramesAndTheProgressCountsThemAll) {
    TestPool pool(20);
    for (uint16_t i = 0; i < 20; ++i)
        pool.Store(i, LlcFrame(0x0030, i % 5 == 0 ? 0xF0 : 0x04, 0x04, 0x03, 0x00), {10, 0, 0, static_cast<uint8_t>(i)});
    appearFilters.entry[0].criteria = CRIT_DSAP;
    appearFilters.entry[0].dsap = 0xF0;
    NoteFilterTableChanged(appearFilters);
    exportSettings = {0, EXPORT_EBCDIC};
    static std::vector<uint32_t> counts;
    counts.clear();
    std::vector<std::string> lines = Lines(Write(Page(), [](uint32_t visited) {
        counts.push_back(visited);
        return true;
    }));
    EXPECT_EQ(counts, (std::vector<uint32_t>{8, 16}));
    std::vector<std::string> want;
    for (uint16_t i : {uint16_t{0}, uint16_t{5}, uint16_t{10}, uint16_t{15}}) want.push_back(pool.Line(i, Context()));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()), want);

    // Stopped at the first count: the frames visited so far are written.
    lines = Lines(Write(Page(), [](uint32_t) { return false; }, ReportStatus::Stopped));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.end()),
              (std::vector<std::string>{pool.Line(0, Context()), pool.Line(5, Context())}));
}

// A wrapped pool is written from the oldest frame, numbered 0, 1, 2, ...
// as the frame list numbers it.
TEST_F(ReportTest, AWrappedPoolIsWrittenFromItsOldestFrameNumberedFromZero) {
    TestPool pool(5);
    for (uint16_t i = 0; i < 5; ++i) pool.Store(i, LlcFrame(0x0030, static_cast<uint8_t>(0x10 + i), 0x04, 0x03, 0x00));
    exportSettings = {0, EXPORT_EBCDIC};
    for (uint16_t next : {uint16_t{2}, uint16_t{0}, uint16_t{5}}) {
        SCOPED_TRACE("nextIndex " + std::to_string(next));
        pool.SetWrapped(next);
        std::vector<std::string> lines = Lines(Write(Page()));
        ASSERT_EQ(lines.size(), 4u + 5u);
        for (int n = 0; n < 5; ++n) {
            uint16_t index = static_cast<uint16_t>((next % 5 + n) % 5);
            EXPECT_EQ(lines[4 + n], pool.Line(index, Context()));
            EXPECT_EQ(std::stoi(lines[4 + n].substr(0, 4)), n);
            char dsap[8];
            std::snprintf(dsap, sizeof dsap, "%02X", 0x10 + index);
            EXPECT_EQ(lines[4 + n].substr(18, 2), dsap) << "the frame stored at index " << index;
        }
    }
}

// A write beyond the file-size limit ends the frames with a write error,
// and the error number of the failing call is kept for the panel.
TEST_F(ReportTest, AWriteErrorEndsTheFramesWithAWriteError) {
    TestPool pool(200);
    for (uint16_t i = 0; i < 200; ++i) pool.Store(i, CycleFrame(1514));
    exportSettings = {kMaxFrameSize, EXPORT_EBCDIC | EXPORT_ASCII};
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100000, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ASSERT_EQ(DataFileOpenWrite(&file_, (directory_ / "report.asc").c_str()), 0);
    WriteReportHead(&file_, Page());
    static uint32_t lastCount;
    lastCount = 0;
    ReportStatus status = WriteReportFrames(&file_, Page(), [](uint32_t visited) {
        lastCount = visited;
        return true;
    });
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, ReportStatus::WriteError);
    EXPECT_EQ(file_.error, EFBIG);
    EXPECT_LT(lastCount, 32u) << "the report ends where the error struck";
    EXPECT_FALSE(DataFileFinish(&file_, true));
}
}  // namespace
