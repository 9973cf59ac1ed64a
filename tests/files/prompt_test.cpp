// The file prompt: the name it opens, what it refuses to open, how it tells
// of a failure and asks again; and the red error panel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/data_file.h"
#include "files/file_prompt.h"
#include "platform/virtual_console.h"
#include "shell/line_input.h"
#include "shell/screen.h"
#include "tests/files/files_screen.h"

namespace {
// Drives the file prompt and the error panel with scripted keys on the virtual console, then
// checks the screen, the opened name and the files left on disk. Drive runs a call and feeds it
// the key strings in turn; a screen is kept in shots between one string and the next, so n strings
// give n - 1 shots and shots[0] is the screen after the first string. The tests share one
// DataFile, which the fixture finishes and closes after each of them. Screen rows and columns
// count from 1, and the text between the borders fills columns 2 to 79.
constexpr uint8_t kPrompt = 0x30, kPanel = 0x4F;
constexpr const char* kGetPrompt = " Specify Database.save DOS file Name to get :  ";
constexpr const char* kPutPrompt = " Specify Database.save DOS file Name to put :  ";
constexpr const char* kErasePrompt = " Specify ASCII DOS file Name to save database : ";
constexpr const char* kHelpLine = " F3 to cancel, Enter to select active file, or manually specify file";

DataFile file;

class PromptTest : public FilesScreenTest {
protected:
    // This also runs after tests whose prompt opened nothing. The file is finished and closed
    // before the base fixture's own teardown.
    void TearDown() override {
        DataFileFinish(&file, false);
        DataFileClose(&file);
        FilesScreenTest::TearDown();
    }
    // The result is what OpenFilePrompt returned. A refused name makes the prompt ask again, so a
    // script for a refusal must end in {F3} to get out, and then the result is false.
    bool Prompt(const char* prompt, FileMode mode, const char* pattern, const std::vector<std::string>& keys) {
        bool opened = false;
        Drive([&] { opened = OpenFilePrompt(prompt, mode, pattern, &file); }, keys);
        return opened;
    }
    // Pads to the 78 columns from 2 to 79. The text must not be longer than 78: the unsigned
    // subtraction would wrap and the string constructor would throw.
    static std::string Opening(const std::string& text) {
        return text + std::string(78 - text.size(), ' ');
    }
};

// The name opened for what was typed: without a dot it takes the pattern's
// extension, with one it is opened as typed.
struct NameCase {
    const char* typed;
    const char* pattern;
    const char* opened;
};

class PromptNameTest : public PromptTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PromptNameTest, OpensTheNameItCompletes) {
    const NameCase& c = GetParam();
    // The file is made under the completed name only, so a name completed in another way would
    // find nothing to open for reading.
    WriteBytes(c.opened, Bytes(20, 0x41));
    ASSERT_TRUE(Prompt(kGetPrompt, FileMode::Read, c.pattern, {std::string(c.typed) + "{Enter}"}));
    EXPECT_STREQ(CurrentFileName, c.opened);
    Bytes head(4);
    EXPECT_EQ(DataFileRead(&file, head.data(), head.size()), 4u);
    EXPECT_FALSE(consoleState.cursorVisible);
    EXPECT_EQ(consoleState.colour, 0x07);
}

INSTANTIATE_TEST_SUITE_P(Names, PromptNameTest,
                         ::testing::Values(NameCase{"trace", "*.log", "trace.log"},
                                           NameCase{"trace.", "*.log", "trace."},
                                           NameCase{"c:\\old.dir\\trace", "*.log", "c:\\old.dir\\trace"},
                                           NameCase{"set", "*.fil", "set.fil"},
                                           NameCase{"Report.TXT", "*.asc", "Report.TXT"}));

TEST_F(PromptTest, DrawsItsLinesAndEchoesTheNameBehindThePrompt) {
    WriteBytes("trace.log", Bytes(20, 0x41));
    // The name is split so that a screen is kept while only "tra" has been typed.
    std::vector<std::string> keys = {"tra", "ce{Enter}"};
    ASSERT_TRUE(Prompt(kGetPrompt, FileMode::Read, "*.log", keys));
    ASSERT_EQ(shots.size(), 1u);
    const ConsoleState& shot = shots[0];
    EXPECT_EQ(Text(shot, 20, 2, 79), Opening(kHelpLine));
    EXPECT_TRUE(Attributes(shot, 20, 2, 79, kPrompt));
    EXPECT_EQ(Text(shot, 19, 2, 79), Opening(std::string(kGetPrompt) + "tra"));
    EXPECT_TRUE(Attributes(shot, 19, 2, 79, kPrompt));
    EXPECT_EQ(shot.row, 19);
    // The prompt is 47 characters long and fills columns 2 to 48, "tra" fills 49 to 51, and the
    // cursor waits in column 52.
    EXPECT_EQ(shot.column, 2 + static_cast<int>(std::strlen(kGetPrompt)) + 3);
    EXPECT_TRUE(shot.cursorVisible);
}

TEST_F(PromptTest, EraseTriesOldDotStarAndShowsThatNameWhenItCannotBeOpened) {
    // The pattern's extension is "*", so "old" becomes "old.*", which does not exist. Then "x"
    // answers the message and {F3} leaves the prompt that follows it.
    ASSERT_FALSE(Prompt(kErasePrompt, FileMode::Read, "*.*", {"old{Enter}", "x", "{F3}"}));
    ASSERT_EQ(shots.size(), 2u);
    const std::string message = " Unable to open file [old.*] Any key ";
    EXPECT_EQ(Text(shots[0], 20, 2, 79), Opening(message));
    EXPECT_TRUE(Attributes(shots[0], 20, 2, 79, kPanel));
    // After the key the prompt asks again; the work area is not cleared.
    EXPECT_EQ(Text(shots[1], 20, 2, 79), Opening(kHelpLine));
    EXPECT_EQ(Text(shots[1], 19, 2, 79), Opening(kErasePrompt));
}

TEST_F(PromptTest, EnterAtOnceOpensTheFirstListedFile) {
    WriteBytes("alpha.log", Bytes(40, 0x41));
    WriteBytes("beta.log", Bytes(40, 0x41));
    // Directory order is up to the platform, so the expected first entry is looked up and not
    // taken to be alpha.log.
    std::vector<std::string> order = PlatformOrder("*.log");
    ASSERT_TRUE(Prompt(kGetPrompt, FileMode::Read, "*.log", {"{Enter}"}));
    EXPECT_EQ(CurrentFileName, order[0]);
}

TEST_F(PromptTest, EnterWithNothingHighlightedAsksAgainInsteadOfTakingAnEarlierChoice) {
    // An earlier prompt for another pattern left its choice behind; this
    // one lists nothing, so Enter names nothing and Put must not write
    // over the earlier file.
    WriteBytes("victim.fil", Bytes(3120, 0x11));
    std::strcpy(ChooserSelection, "victim.fil");
    // The directory holds no .log file, so the list is empty. One shot is enough here: the prompt
    // returns without a message that needs a key.
    ASSERT_FALSE(Prompt(kPutPrompt, FileMode::Write, "*.log", {"{Enter}", "{F3}"}));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(Text(shots[0], 19, 2, 79), Opening(kPutPrompt)) << "the prompt asks again";
    EXPECT_TRUE(ReadBytes("victim.fil") == Bytes(3120, 0x11));
    // Write mode could also have created a file, so the directory must still hold the one name.
    EXPECT_EQ(DirectoryNames(scratch.path()), std::vector<std::string>{"victim.fil"});
}

// What is not an ordinary file is refused at once, in both modes, and the
// prompt asks again: a FIFO would block, a directory would fail only after
// Get had emptied the pool.
struct RefusedCase {
    const char* name;
    FileMode mode;
};

class PromptRefusesTest : public PromptTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PromptRefusesTest, AnythingButAnOrdinaryFile) {
    const RefusedCase& c = GetParam();
    ASSERT_EQ(mkfifo("pipe.log", 0666), 0);
    std::filesystem::create_directory("dir.log");
    // The link leads to a directory, so its case holds only if the kind is judged by what the link
    // points to.
    std::filesystem::create_symlink("dir.log", "link.log");
    ASSERT_FALSE(Prompt(kGetPrompt, c.mode, "*.log", {std::string(c.name) + "{Enter}", "x", "{F3}"}));
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(Text(shots[0], 20, 2, 79), Opening(" Unable to open file [" + std::string(c.name) + "] Any key "));
    EXPECT_TRUE(std::filesystem::is_fifo("pipe.log"));
    EXPECT_TRUE(std::filesystem::is_directory("dir.log"));
    EXPECT_TRUE(std::filesystem::is_empty("dir.log"));
    // Write mode must leave no new entry behind, neither for the refused kinds nor for the name in
    // a directory that does not exist.
    EXPECT_EQ(DirectoryNames(scratch.path()), (std::vector<std::string>{"dir.log", "link.log", "pipe.log"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PromptRefusesTest,
                         ::testing::Values(RefusedCase{"pipe.log", FileMode::Read},
                                           RefusedCase{"pipe.log", FileMode::Write},
                                           RefusedCase{"dir.log", FileMode::Read},
                                           RefusedCase{"dir.log", FileMode::Write},
                                           RefusedCase{"link.log", FileMode::Write},
                                           RefusedCase{"missing.log", FileMode::Read},
                                           RefusedCase{"nodir/new.log", FileMode::Write}));

TEST_F(PromptTest, AMessageThatWouldPassTheRightBorderIsCutThere) {
    std::string typed(78, 'n');
    // Cells are indexed from 0, so this is row 20, column 80. It is copied before the prompt
    // draws.
    ConsoleCell border = consoleState.cells[19][79];
    ASSERT_FALSE(Prompt(kGetPrompt, FileMode::Read, "*.log", {typed + "{Enter}", "x", "{F3}"}));
    ASSERT_GE(shots.size(), 1u);
    std::string message = " Unable to open file [" + typed + ".log] Any key ";
    // The whole message has 114 characters: 22 before the name, 82 for the name with its
    // extension, 10 after it. The cut leaves the first 56 letters of the name and no "Any key".
    EXPECT_EQ(Text(shots[0], 20, 2, 79), message.substr(0, 78));
    EXPECT_EQ(shots[0].cells[19][79].character, border.character) << "the work frame's border in column 80 stays";
    EXPECT_EQ(shots[0].cells[19][79].attribute, border.attribute);
}

TEST_F(PromptTest, AWrittenNameThatExistsMustBeWritableAndAReadNameReadable) {
    WriteBytes("locked.log", Bytes(16, 0x22));
    WriteBytes("hidden.log", Bytes(16, 0x22));
    ASSERT_EQ(chmod("locked.log", 0444), 0);
    ASSERT_EQ(chmod("hidden.log", 0200), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(scratch.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown("locked.log", kNobody, kNobody), 0);
        ASSERT_EQ(chown("hidden.log", kNobody, kNobody), 0);
    }
    std::string why;
    std::optional<bool> passed = RunAsUnprivilegedUser(
        [&] {
            bool refused = true;
            const std::pair<const char*, FileMode> cases[] = {{"locked", FileMode::Write}, {"hidden", FileMode::Read}};
            for (const auto& [name, mode] : cases) {
                shots.clear();
                Drive([&, mode = mode] { refused = refused && !OpenFilePrompt(kPutPrompt, mode, "*.log", &file); },
                      {std::string(name) + "{Enter}", "x", "{F3}"});
                refused = refused && shots.size() == 2 &&
                          Text(shots[0], 20, 2, 79) ==
                              Opening(" Unable to open file [" + std::string(name) + ".log] Any key ");
            }
            return refused && ReadBytes("locked.log") == Bytes(16, 0x22) && !::testing::Test::HasFailure();
        },
        &why);
    if (!passed) GTEST_SKIP() << why;
    EXPECT_TRUE(*passed) << "a file the user may not write or read was opened";
}

// Root writes through no link another user planted in a directory open to
// both: the prompt shows the open failure and the file linked to stays.
TEST_F(PromptTest, AsRootALinkAnotherUserPlantedGetsTheOpenFailure) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    ASSERT_EQ(chmod(scratch.path().c_str(), 01777), 0);
    WriteBytes("secret.log", Bytes(16, 0x22));
    ASSERT_EQ(chmod("secret.log", 0600), 0);
    std::string why;
    std::optional<bool> planted = RunAsUnprivilegedUser([] { return symlink("secret.log", "planted.log") == 0; }, &why);
    if (!planted) GTEST_SKIP() << why;
    ASSERT_TRUE(*planted);
    ASSERT_FALSE(Prompt(kPutPrompt, FileMode::Write, "*.log", {"planted{Enter}", "x", "{F3}"}));
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(Text(shots[0], 20, 2, 79), Opening(" Unable to open file [planted.log] Any key "));
    EXPECT_TRUE(ReadBytes("secret.log") == Bytes(16, 0x22));
    EXPECT_EQ(DirectoryNames(scratch.path()), (std::vector<std::string>{"planted.log", "secret.log"}));
}

TEST_F(PromptTest, TheErrorPanelShowsTheSystemsTextForTheErrorItWasGiven) {
    // The bell count is compared with its value before the call, so earlier bells do not matter.
    unsigned bells = virtualBells;
    Drive([] { ShowFileError("  Read Error installing Buffer Pool ", EIO); }, {"q"});
    // A single key string leaves no shot, so the checks below read the console as it stands after
    // the key: the panel is still there.
    ASSERT_EQ(shots.size(), 0u);
    EXPECT_EQ(virtualBells, bells + 1);
    for (int row = 5; row <= 20; ++row) EXPECT_TRUE(Attributes(consoleState, row, 2, 79, kPanel)) << row;
    // The caller's text ends in a blank, and the panel adds the colon and the system's text behind
    // it.
    EXPECT_EQ(VirtualRowText(11, 2, 79), Opening("  Read Error installing Buffer Pool : " + std::string(std::strerror(EIO))));
    EXPECT_EQ(VirtualRowText(13, 2, 79), Opening("  Any Key To Continue "));
    EXPECT_FALSE(consoleState.cursorVisible);
}

TEST_F(PromptTest, TheErrorPanelWaitsForAKeyWithTheCursorOn) {
    // The empty first string types nothing, which gives a shot of the panel while it still waits.
    Drive([] { ShowFileError("  Write Error storing Buffer Pool ", EFBIG); }, {"", "q"});
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].cursorVisible);
    EXPECT_EQ(Text(shots[0], 11, 2, 79),
              Opening("  Write Error storing Buffer Pool : " + std::string(std::strerror(EFBIG))));
}
}  // namespace
