// The file chooser: which files it lists, where and how it draws them, what
// it tells of the highlighted one, and how the line input's keys move it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/chooser.h"
#include "files/data_file.h"
#include "platform/os.h"
#include "platform/virtual_console.h"
#include "shell/line_input.h"
#include "shell/screen.h"
#include "tests/files/files_screen.h"
#include "tests/support/screen_fixture.h"

namespace {
// Row 2 and the colour left current after the call share kHeading; kPanel is the row 17 message's.
constexpr uint8_t kName = 0x0F, kChosen = 0x3F, kHeading = 0x30, kPanel = 0x4F;

// stem + i + ".log", built without std::string's operator+, which gcc 12
// at -O3 warns about in this file.
std::string NumberedLog(const char* stem, int i) {
    // The longest stem passed here has four letters, so four plus at most eleven for an int,
    // ".log" and the terminator stay within 32.
    char name[32];
    std::snprintf(name, sizeof name, "%s%d.log", stem, i);
    return name;
}

// Friday 14 December 1990, 10:20:30 local time.
void SetModified(const std::string& name) {
    // tm counts years from 1900 and months from 0, so 90 and 11 mean December 1990. The -1 lets
    // mktime work out daylight saving itself.
    tm local{};
    local.tm_year = 90;
    local.tm_mon = 11;
    local.tm_mday = 14;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    time_t moment = mktime(&local);
    // Access and modification time get the same moment. The name is taken relative to the working
    // directory, and a failed assertion here returns from this helper, not from the test.
    timespec times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}
// Must be kept in step with SetModified, weekday included.
constexpr const char* kModified = "Fri Dec 14 10:20:30 1990";

// What a grid cell can show of a name: the part before the first dot, cut at eight characters.
// Without a dot find gives npos and the 8 wins, so "file12.log" gives "file12" and "README" stays
// whole.
std::string Stem(const std::string& name) { return name.substr(0, std::min(name.find('.'), size_t{8})); }

class ChooserTest : public FilesScreenTest {
protected:
    // The chooser as the line input calls it, from a cursor at the prompt.
    int16_t Choose(const char* pattern, int16_t selection) {
        // The colour set here differs from kHeading, so the colour check below proves that the
        // chooser changed it, while the cursor has to come back to where it was.
        GotoRowColumn(19, 50);
        SetColour(0x07);
        int16_t last = ChooseFile(pattern, selection);
        EXPECT_EQ(consoleState.row, 19);
        EXPECT_EQ(consoleState.column, 50);
        EXPECT_TRUE(consoleState.cursorVisible);
        EXPECT_EQ(consoleState.colour, kHeading);
        return last;
    }
    // The grid has eight entries to a row, nine columns apart, starting at row 5, column 4. Entry
    // 19 is therefore on row 7, columns 31 to 38.
    std::string Cell(int index) const {
        return VirtualRowText(5 + index / 8, 4 + 9 * (index % 8), 11 + 9 * (index % 8));
    }
    // Looks at the first character of the entry, which is enough to tell the highlighted one from
    // the others.
    uint8_t CellAttribute(int index) const { return VirtualAttribute(5 + index / 8, 4 + 9 * (index % 8)); }
};

// The expected names come from PlatformOrder and not from a sorted list, because the chooser keeps
// the order in which the platform finds the files.
TEST_F(ChooserTest, TwentyFilesFillRowsFiveToSevenInThePlatformsOrderAndTheRowsBelowAreBlanked) {
    for (int i = 0; i < 20; ++i) WriteBytes(NumberedLog("file", i), Bytes(80, 0x41));
    WriteBytes("other.fil", Bytes(80, 0x41));
    std::vector<std::string> order = PlatformOrder("*.log");
    ASSERT_EQ(order.size(), 20u);
    // The rows are filled with '#' first, so that the blanks checked further down must have been
    // written by the chooser.
    for (int row = 5; row <= 18; ++row) {
        GotoRowColumn(row, 2);
        WriteText(std::string(78, '#').c_str());
    }
    // The result is the index of the last entry, not a count: 20 files give 19, and an empty list
    // gives -1.
    ASSERT_EQ(Choose("*.log", 0), 19);
    for (int i = 0; i < 20; ++i) {
        std::string shown = Cell(i);
        EXPECT_EQ(shown.substr(0, Stem(order[i]).size()), Stem(order[i])) << "entry " << i;
        EXPECT_EQ(CellAttribute(i), i == 0 ? kChosen : kName) << "entry " << i;
    }
    // Twenty entries are two full rows and four more, so row 7 is blank from column 4 + 9 * 4 = 40
    // up to column 79, 40 blanks.
    EXPECT_EQ(VirtualRowText(7, 4 + 9 * 4, 79), std::string(79 - 4 - 9 * 4 + 1, ' ')) << "behind the last name";
    // Stops at row 17, because row 18 holds the information line of the highlighted file.
    for (int row = 8; row <= 17; ++row) EXPECT_EQ(VirtualRowText(row, 2, 79), std::string(78, ' ')) << row;
    EXPECT_STREQ(ChooserSelection, order[0].c_str());
    std::string heading = "*.log Files in Directory " + scratch.path().string();
    EXPECT_EQ(VirtualRowText(2, 2, 79), Centred(heading));
    EXPECT_EQ(VirtualAttribute(2, 2), kHeading);
}

// What a file's first bytes and size decide: listed or not, and the
// information line when it is highlighted.
struct ListingCase {
    const char* name;
    Bytes bytes;
    bool listed;
    const char* info;  // row 18 from column 2, without the date
};

// A 16-byte pool file head with its 16-bit numbers low byte first: the frame size at offset 4, the
// same plus 8 at offset 6, the frame count at offset 8. A size of 1514 gives EA 05 and then F2 05.
// The cases below show a reserved byte of 2 refused and one of 0 listed.
Bytes PoolHead(uint8_t reserved, uint16_t frameSize, uint16_t count) {
    return {0xFF, 3, 1, reserved, static_cast<uint8_t>(frameSize), static_cast<uint8_t>(frameSize >> 8),
            static_cast<uint8_t>(frameSize + 8), static_cast<uint8_t>((frameSize + 8) >> 8),
            static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0, 0, 0, 0, 0, 0};
}

class ListingTest : public ChooserTest, public ::testing::WithParamInterface<ListingCase> {};

// The scratch directory holds just the one file, so the last index is 0 when it is listed and -1
// when it is refused.
TEST_P(ListingTest, FollowsTheFirstBytes) {
    const ListingCase& c = GetParam();
    WriteBytes("probe.log", c.bytes);
    SetModified("probe.log");
    ASSERT_EQ(Choose("*.log", 0), c.listed ? 0 : -1);
    if (!c.listed) {
        EXPECT_EQ(VirtualRowText(5, 2, 79), std::string(78, ' '));
        return;
    }
    EXPECT_EQ(VirtualRowText(5, 4, 8), "probe");
    EXPECT_EQ(VirtualAttribute(5, 4), kChosen);
    // The information, six blanks and the 24 characters of the date, padded to column 79. For
    // Version1 that is 41 + 6 + 24 = 71 characters and 7 blanks.
    std::string info = std::string(c.info) + "      " + kModified;
    EXPECT_EQ(VirtualRowText(18, 2, 79), info + std::string(78 - info.size(), ' '));
    EXPECT_EQ(VirtualAttribute(18, 2), 0x07);
}

// Without the pool head a file counts as version 1.00 with 40 bytes to a frame, so 400 and 439
// bytes both give 10 frames. With the head, the numbers come from the head and not from the size:
// CurrentVersion shows 12345 frames though it is 100 bytes long. Bytes missing from a short head
// read as zero.
INSTANTIATE_TEST_SUITE_P(
    Files, ListingTest,
    ::testing::Values(
        ListingCase{"PoolFileOfAnotherKind", [] { Bytes b = PoolHead(2, 32, 4); b.resize(16 + 160); return b; }(),
                    false, ""},
        ListingCase{"Version1", Bytes(400, 0x41), true, " Ver[1.00] Frame Size[  32] Frames[   10]"},
        ListingCase{"Version1SizeNotAMultipleOf40", Bytes(439, 0x41), true,
                    " Ver[1.00] Frame Size[  32] Frames[   10]"},
        ListingCase{"CurrentVersion", [] { Bytes b = PoolHead(0, 1514, 12345); b.resize(100); return b; }(), true,
                    " Ver[3.01] Frame Size[1514] Frames[12345]"},
        ListingCase{"ShortFileReadAsZeros", Bytes{0xFF, 3, 1}, true, " Ver[3.01] Frame Size[   0] Frames[    0]"},
        ListingCase{"EmptyFile", Bytes{}, true, " Ver[1.00] Frame Size[  32] Frames[    0]"}),
    [](const auto& test) { return std::string(test.param.name); });

// The pattern matches upper and lower case alike. Directories, pipes, dot files and dangling links
// are left out, and so is a link to a directory.
TEST_F(ChooserTest, ListsOrdinaryVisibleFilesCaseBlindAndLinksAsWhatTheyPointTo) {
    WriteBytes("lower.log", Bytes(40, 1));
    WriteBytes("UPPER.LOG", Bytes(40, 1));
    WriteBytes(".hidden.log", Bytes(40, 1));
    // Does not match "*.log" itself; it is there as the target of link.log, which is listed under
    // the link's own name.
    WriteBytes("plain.asc", Bytes(40, 1));
    std::filesystem::create_directory("dir.log");
    ASSERT_EQ(mkfifo("pipe.log", 0644), 0);
    std::filesystem::create_symlink("plain.asc", "link.log");
    std::filesystem::create_symlink("nowhere", "dangling.log");
    std::filesystem::create_symlink("dir.log", "dirlink.log");
    std::vector<std::string> order = PlatformOrder("*.log");
    // The platform's order is not fixed, so the names are sorted before they are compared. Byte
    // order puts capitals first.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"UPPER.LOG", "link.log", "lower.log"}));
    EXPECT_EQ(Choose("*.log", 0), 2);
}

// With "*.*" the dot is not required, so README matches, while "*.log" still asks for its
// extension.
TEST_F(ChooserTest, StarDotStarAlsoListsNamesWithoutADot) {
    WriteBytes("README", Bytes(4, 1));
    WriteBytes("a.txt", Bytes(4, 1));
    WriteBytes("b.", Bytes(4, 1));
    std::vector<std::string> order = PlatformOrder("*.*");
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"README", "a.txt", "b."}));
    std::vector<std::string> logs = PlatformOrder("*.log");
    EXPECT_TRUE(logs.empty());
}

// The limit is 80 bytes with the extension: 76 + 4 is listed and 77 + 4 is not, which leaves one
// entry with index 0.
TEST_F(ChooserTest, NamesLongerThanTheLineInputAreNotListedAndAGridCellShowsEightCharacters) {
    std::string longest = std::string(76, 'a') + ".log";  // 80 bytes: fits InputBuffer
    std::string tooLong = std::string(77, 'b') + ".log";
    WriteBytes(longest, Bytes(40, 1));
    WriteBytes(tooLong, Bytes(40, 1));
    ASSERT_EQ(Choose("*.log", 0), 0);
    EXPECT_STREQ(ChooserSelection, longest.c_str());
    // Columns 4 to 11 hold the eight characters, 12 is the gap, and 13 is where the next cell
    // would begin.
    EXPECT_EQ(VirtualRowText(5, 4, 13), "aaaaaaaa  ");
}

TEST_F(ChooserTest, AnEntryOutsideCodePage437IsNotListedAndOthersAreShownInIt) {
    // The program takes the environment's locale at start-up; a UTF-8 one
    // here, where the system has it.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    // The locale belongs to the whole process. The destructor puts it back on each way out, also
    // when the skip or a failed assertion returns early.
    struct Restore {
        std::string locale;
        ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
    } restore{previous};
    // Tries the conversion itself, since setlocale may have failed: the UTF-8 bytes of é must come
    // back as the single byte 0x82. ChooserSelection is just a handy buffer here and is
    // overwritten by the call to Choose.
    if (!OsNameFromDisk("\xC3\xA9", ChooserSelection, sizeof ChooserSelection) ||
        std::strcmp(ChooserSelection, "\x82") != 0)
        GTEST_SKIP() << "the locale is not UTF-8: names are bytes as they are";
    WriteBytes("caf\xC3\xA9.log", Bytes(40, 1));  // é: 0x82 in code page 437
    WriteBytes("\xE2\x82\xAC.log", Bytes(40, 1));  // the euro sign: none there
    // Two files match the pattern, but the one with the euro sign has no name in the code page, so
    // the last index is 0.
    ASSERT_EQ(Choose("*.log", 0), 0);
    EXPECT_STREQ(ChooserSelection, "caf\x82.log");
    EXPECT_EQ(VirtualRowText(5, 4, 7), "caf\x82");
    static DataFile opened;  // the name as the program has it opens the file on the disk
    EXPECT_EQ(DataFileOpenRead(&opened, ChooserSelection), 0);
    DataFileClose(&opened);
}

// The directory name alone has 38 characters, so with the scratch path before it the whole is over
// the limit. Three dots and the last 36 characters make 39 again.
TEST_F(ChooserTest, ADirectoryLongerThan39CharactersIsShownAsItsLast36) {
    std::filesystem::path deep = scratch.path() / "a-directory-name-long-enough-to-be-cut";
    std::filesystem::create_directory(deep);
    std::filesystem::current_path(deep);
    std::string full = deep.string();
    ASSERT_GT(full.size(), 39u);
    Choose("*.log", 0);
    EXPECT_EQ(VirtualRowText(2, 2, 79), Centred("*.log Files in Directory ..." + full.substr(full.size() - 36)));
}

// The call with selection 0 does the full scan here, and the one with selection 1 is the redraw.
TEST_F(ChooserTest, ARedrawTakesTheDecisionsOfTheLastFullScanWithoutOpeningTheFilesAgain) {
    for (int i = 0; i < 3; ++i) WriteBytes(NumberedLog("f", i), Bytes(40, 0x41));
    std::vector<std::string> order = PlatformOrder("*.log");
    ASSERT_EQ(Choose("*.log", 0), 2);
    // The last entry turns into a pool file of another kind: a redraw still
    // lists it, the next full scan does not.
    WriteBytes(order[2], PoolHead(2, 32, 0));
    EXPECT_EQ(Choose("*.log", 1), 2);
    EXPECT_STREQ(ChooserSelection, order[1].c_str());
    EXPECT_EQ(CellAttribute(1), kChosen);
    EXPECT_EQ(CellAttribute(0), kName);
    // Selection 0 scans again, refuses the changed file and so ends at index 1 instead of 2.
    EXPECT_EQ(Choose("*.log", 0), 1);
}

TEST_F(ChooserTest, NothingHighlightedLeavesNoSelectionBehind) {
    WriteBytes("only.log", Bytes(40, 0x41));
    ASSERT_EQ(Choose("*.log", 0), 0);
    // A name is planted before each call, so that a chooser which left the old selection alone
    // would be caught.
    std::strcpy(ChooserSelection, "stale.log");
    // With -1 no entry is highlighted, yet the files are still listed and the last index is still
    // returned.
    ASSERT_EQ(Choose("*.log", -1), 0);
    EXPECT_STREQ(ChooserSelection, "");
    EXPECT_EQ(CellAttribute(0), kName);
    std::strcpy(ChooserSelection, "stale.log");
    ASSERT_EQ(Choose("*.none", 0), -1);
    EXPECT_STREQ(ChooserSelection, "");
}

TEST_F(ChooserTest, TheAcceptanceListDecidesOn4096EntriesAndListsNoneAfterThem) {
    // Entries of the platform's order: the first 4095 are refused, then two
    // that can be listed; only the first of them is within the list.
    Bytes refused = PoolHead(2, 32, 0);
    // The files are written as refused ones first, because which names stand at 4095 and 4096 is
    // known once the order has been read. Rewriting two of them must not change that order.
    for (int i = 0; i < 4097; ++i) WriteBytes(NumberedLog("n", i), refused);
    std::vector<std::string> order = PlatformOrder("*.log");
    ASSERT_EQ(order.size(), 4097u);
    // An empty file is listed as version 1.00, so both of these would qualify by their contents.
    // Index 4095 is the last of the 4096 decisions and index 4096 lies beyond them, which leaves a
    // single entry.
    WriteBytes(order[4095], {});
    WriteBytes(order[4096], {});
    ASSERT_EQ(Choose("*.log", 0), 0);
    EXPECT_STREQ(ChooserSelection, order[4095].c_str());
}

// The line input's keys move the highlight over the chooser's entries; Enter
// on an empty line takes the highlighted name.
struct KeysCase {
    const char* script;
    int chosen;         // index into the platform's order, or -1
    const char* typed;  // the line when something was typed
};

class ChooserKeysTest : public ChooserTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(ChooserKeysTest, MoveTheHighlight) {
    const KeysCase& c = GetParam();
    for (int i = 0; i < 20; ++i) WriteBytes(NumberedLog("k", i), Bytes(40, 0x41));
    std::vector<std::string> order = PlatformOrder("*.log");
    // Starts at 1, so that a LineInput which never returned cannot pass for a result of 0.
    int16_t result = 1;
    Drive([&] { result = LineInput("*.log"); }, {c.script});
    ASSERT_EQ(result, 0);
    if (c.chosen >= 0) {
        EXPECT_EQ(InputBuffer, order[c.chosen]);
        EXPECT_EQ(CellAttribute(c.chosen), kChosen);
        // The other 19 must be plain again, which catches a highlight left behind by an earlier
        // move.
        for (int i = 0; i < 20; ++i) {
            if (i == c.chosen) continue;
            EXPECT_EQ(CellAttribute(i), kName) << i;
        }
    } else {
        EXPECT_STREQ(InputBuffer, c.typed);
    }
}

// Left and Right move by one, Up and Down by a row of eight, and a move off the grid is ignored:
// three Downs go 0, 8, 16 and stay, since 24 is past the last entry, 19. End then Up gives 19 - 8
// = 11. Once something is typed, Enter takes the text and not the highlighted name.
INSTANTIATE_TEST_SUITE_P(Scripts, ChooserKeysTest,
                         ::testing::Values(KeysCase{"{Enter}", 0, ""}, KeysCase{"{Right}{Right}{Enter}", 2, ""},
                                           KeysCase{"{ShiftTab}{Enter}", 1, ""},
                                           KeysCase{"{Right}{Left}{Left}{Enter}", 0, ""},
                                           KeysCase{"{Down}{Enter}", 8, ""},
                                           KeysCase{"{Down}{Down}{Down}{Enter}", 16, ""},
                                           KeysCase{"{End}{Enter}", 19, ""}, KeysCase{"{End}{Up}{Enter}", 11, ""},
                                           KeysCase{"{End}{Right}{Home}{Enter}", 0, ""},
                                           KeysCase{"{Right}{Up}{Enter}", 1, ""},
                                           KeysCase{"ab{Right}{Enter}", -1, "ab"}));

// The name stays as the full scan drew it, in the plain colour; the message
// on row 17 stays too, though the grid ends above it.
TEST_F(ChooserTest, AHighlightedFileThatCannotBeOpenedIsToldOfAndNotDrawn) {
    WriteBytes("first.log", Bytes(40, 0x41));
    WriteBytes("second.log", Bytes(40, 0x41));
    std::vector<std::string> order = PlatformOrder("*.log");
    // Mode 0 does not keep root from opening a file, so the check runs as another user, who must
    // own the files to be allowed to chmod them.
    if (geteuid() == 0) {  // the files become the unprivileged user's own
        ASSERT_EQ(chown(scratch.path().c_str(), kNobody, kNobody), 0);
        for (const std::string& name : order) ASSERT_EQ(chown(name.c_str(), kNobody, kNobody), 0);
    }
    std::string why;
    std::optional<bool> passed = RunAsUnprivilegedUser(
        [&] {
            // Both files must still be readable in this first call, the full scan, or the second
            // would not be listed at all. Taking the mode away afterwards makes the redraw meet
            // the failure.
            if (ChooseFile("*.log", 0) != 1) return false;
            if (chmod(order[1].c_str(), 0) != 0) return false;
            GotoRowColumn(19, 50);
            if (ChooseFile("*.log", 1) != 1) return false;
            std::string message = " UNABLE to OPEN file [" + order[1] + "]";
            return VirtualRowText(17, 2, 1 + static_cast<int>(message.size())) == message &&
                   VirtualAttribute(17, 2) == kPanel && VirtualAttribute(17, 79) == kPanel &&
                   VirtualAttribute(5, 13) == kName && std::strcmp(ChooserSelection, order[1].c_str()) == 0 &&
                   consoleState.row == 19 && consoleState.column == 50;
        },
        &why);
    // An empty optional means that the check could not be run as that user, which is a skip; a
    // value of false is a real failure.
    if (!passed) GTEST_SKIP() << why;
    EXPECT_TRUE(*passed) << "the open failure of the highlighted entry as an unprivileged user";
}
}  // namespace
