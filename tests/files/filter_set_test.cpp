// Store and Fetch through the whole program on the virtual console: the
// filter-set file is the six tables byte for byte, a file of another size
// loads as far as its bytes reach and says so on row 20, and read and write
// errors show the red panel with the system's text, leaving the tables (on
// a read) and an existing file (on a write) as they were.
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

#include "files/filter_set_file.h"
#include "filters/filter_table.h"
#include "shell/menus.h"
#include "tests/support/screen_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

FilterTable* const kFileOrder[] = {&traceFilters, &appearFilters,    &startTriggers,
                                   &endTriggers,  &highlightFilters, &locateFilters};

Bytes TableBytes() {
    Bytes bytes;
    for (const FilterTable* table : kFileOrder) {
        const auto* at = reinterpret_cast<const uint8_t*>(table);
        bytes.insert(bytes.end(), at, at + sizeof *table);
    }
    return bytes;
}

void SetTableBytes(const Bytes& bytes) {
    size_t at = 0;
    for (FilterTable* table : kFileOrder) {
        std::memcpy(table, bytes.data() + at, sizeof *table);
        at += sizeof *table;
    }
}

// Every byte set, the reserved ones and those of unused entries too; `seed`
// makes sets that differ in every byte.
Bytes PatternedSet(uint8_t seed) {
    Bytes bytes(kFilterSetSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    return bytes;
}

class FilterSetTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearAllFilterTables();
    }

    // Start-up, then the tables set to `tables`.
    void StartWith(const Bytes& tables) {
        afterStartUp = [tables] { SetTableBytes(tables); };
        StartOnly();
        ASSERT_FALSE(Continue(""));
    }

    // What the row shows from column 2 over the length of `text`.
    std::string From2(int row, const std::string& text) const {
        return Row(row, 2, 1 + static_cast<int>(text.size()));
    }

    Bytes ReadBack(const std::string& name) {
        std::ifstream in(directory / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteOut(const std::string& name, const Bytes& bytes) {
        std::ofstream out(directory / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Anything in the directory but the help file and the named files.
    std::vector<std::string> Others(const std::vector<std::string>& known) {
        std::vector<std::string> others;
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::string name = entry.path().filename().string();
            if (name == "lens.hlp") continue;
            bool listed = false;
            for (const std::string& k : known) listed = listed || k == name;
            if (!listed) others.push_back(name);
        }
        return others;
    }
};

TEST_F(FilterSetTest, StoreWritesTheSixTablesByteForByteAndFetchBringsThemBack) {
    Bytes stored = PatternedSet(3);
    // The first entry's criteria and the highlight table's first colour, at
    // the offsets the format puts them.
    stored[6] = 0x5A;
    stored[2 * 1040 + 25] = 0x0B;
    StartWith(stored);
    ASSERT_FALSE(Continue("fsset{Enter}"));
    Bytes file = ReadBack("set.fil");
    ASSERT_EQ(file.size(), kFilterSetSize);
    EXPECT_EQ(file, stored);
    EXPECT_EQ(file[6], traceFilters.entry[0].criteria);
    EXPECT_EQ(file[2105], highlightFilters.entry[0].colour);
    EXPECT_EQ(TableBytes(), stored) << "Store changes nothing in memory";
    EXPECT_TRUE(Others({"set.fil"}).empty()) << "no temporary is left beside it";

    SetTableBytes(PatternedSet(100));
    uint32_t before[6];
    for (int t = 0; t < 6; ++t) before[t] = FilterTableChangeCount(*kFileOrder[t]);
    ASSERT_FALSE(Continue("fset{Enter}")) << "the Files menu is still current";
    EXPECT_EQ(TableBytes(), stored);
    for (int t = 0; t < 6; ++t)
        EXPECT_GT(FilterTableChangeCount(*kFileOrder[t]), before[t]) << "table " << t << " noted as changed";
    EXPECT_EQ(Row(20, 2, 79), std::string(78, ' ')) << "a whole set loads without a word";
}

struct SizeCase {
    size_t size;
    size_t replaced;  // how many of the tables' bytes the file gives
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.size << " bytes"; }

class FilterSetSizeTest : public FilterSetTest, public ::testing::WithParamInterface<SizeCase> {};

// A file of another size than 3120 fills the tables as far as its bytes
// reach, the table it ends in keeping the rest; then row 20 says so until
// a key.
TEST_P(FilterSetSizeTest, AFileOfAnotherSizeLoadsAsFarAsItGoesAndSaysSo) {
    const SizeCase& c = GetParam();
    Bytes held = PatternedSet(1);
    Bytes file = PatternedSet(50);
    file.resize(c.size, 0xA5);
    WriteOut("odd.fil", file);
    StartWith(held);
    ASSERT_FALSE(Continue("ffodd{Enter}"));
    std::string message = " Filter set file of " + std::to_string(c.size) +
                          " bytes, not 3120: loaded as far as it goes, any key ";
    EXPECT_EQ(From2(20, message), message);
    EXPECT_TRUE(RowAttr(20, 2, 1 + static_cast<int>(message.size()), 0x0C));
    Bytes want = held;
    std::copy(file.begin(), file.begin() + static_cast<long>(c.replaced), want.begin());
    EXPECT_EQ(TableBytes(), want);
    ASSERT_FALSE(Continue(" "));
    EXPECT_EQ(FocusBar, &FilesBar) << "the key ends the command";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterSetSizeTest,
                         ::testing::Values(SizeCase{600, 600},    // the trace table and two appear entries
                                           SizeCase{0, 0},        // nothing
                                           SizeCase{1040, 1040},  // exactly two tables
                                           SizeCase{3220, 3120}));  // the bytes beyond 3120 are not read

TEST_F(FilterSetTest, TheSizeMessageOfAHugeFileIsCutAtTheWorkFramesBorder) {
    WriteOut("huge.fil", PatternedSet(7));
    std::filesystem::resize_file(directory / "huge.fil", 123456789);  // sparse: nothing is written
    StartWith(PatternedSet(1));
    std::string border = Row(20, 80, 80);
    ASSERT_FALSE(Continue("ffhuge{Enter}"));
    std::string message = " Filter set file of 123456789 bytes, not 3120: loaded as far as it goes, any key ";
    EXPECT_EQ(Row(20, 2, 79), message.substr(0, 78));
    EXPECT_EQ(Row(20, 80, 80), border);
    EXPECT_EQ(Attr(20, 80), 3) << "the border keeps its colour";
    EXPECT_EQ(TableBytes(), PatternedSet(7));
}

TEST_F(FilterSetTest, AFileThatFailsItsFirstReadShowsTheReadErrorAndLeavesTheTables) {
    std::filesystem::create_symlink("/proc/self/mem", directory / "mem.fil");
    Bytes held = PatternedSet(9);
    StartWith(held);
    ASSERT_FALSE(Continue("ffmem{Enter}"));
    const std::string error = "  Read Error installing Filter Set : Input/output error";
    EXPECT_EQ(From2(11, error), error);
    EXPECT_TRUE(RowAttr(5, 2, 79, 0x4F)) << "the panel is red";
    EXPECT_EQ(From2(13, "  Any Key To Continue "), "  Any Key To Continue ");
    EXPECT_EQ(TableBytes(), held);
    ASSERT_FALSE(Continue(" "));
    EXPECT_EQ(Row(20, 2, 20).find("Filter set file"), std::string::npos) << "no size message after the error";
}

// A write beyond the file-size limit fails: the panel tells it, and the
// file that was there before stays as it was.
TEST_F(FilterSetTest, AWriteErrorShowsThePanelAndLeavesTheOldFile) {
    Bytes old(3120, 0x11);
    WriteOut("set.fil", old);
    StartWith(PatternedSet(4));
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, previous.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool ended = Continue("fsset{Enter}");
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(ended);
    const std::string error = "  Write Error storing Filter Set : File too large";
    EXPECT_EQ(From2(11, error), error);
    ASSERT_FALSE(Continue(" "));
    EXPECT_EQ(ReadBack("set.fil"), old);
    EXPECT_TRUE(Others({"set.fil"}).empty()) << "the temporary is removed";
}
}  // namespace
