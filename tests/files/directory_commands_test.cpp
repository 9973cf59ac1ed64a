// Dir and Erase: the working directory with the Files title that shows it,
// and a file deleted only once confirmed, the prompt coming back each time.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/directory_commands.h"
#include "shell/menus.h"
#include "tests/files/files_screen.h"

namespace {
// Runs the two commands on a virtual console, feeding keys in batches and comparing the kept
// screens with rows built by the fixture's helpers. Each batch after the first is queued when the
// command waits with no keys left, and that wait keeps one screen in shots, so n batches used up
// give n - 1 screens. The tests check that count before indexing shots, then look at the real
// directory to see what the command did on disk.
constexpr const char* kDirPrompt = " Enter New Working Directory : ";
constexpr const char* kErasePrompt = " Specify ASCII DOS file Name to save database : ";

// The helpers pad text to the full width of its row, so a comparison also catches characters left
// over from an earlier, longer message.
class DirectoryCommandsTest : public FilesScreenTest {
protected:
    // Fills columns 2 to 79, 78 cells. The text may have at most 78 characters, since the unsigned
    // subtraction would wrap beyond that.
    static std::string Opening(const std::string& text) { return text + std::string(78 - text.size(), ' '); }
    // ShowCentred from column 3: the blanks before and after up to column 79.
    static std::string CentredFrom3(const std::string& text) {
        // Halving 78 rather than 77 puts the odd blank in front: 26 characters get 26 blanks
        // before and 25 after. Text is limited to 77 characters.
        std::string row = std::string((78 - text.size()) / 2, ' ') + text;
        return row + std::string(77 - row.size(), ' ');
    }
    static std::string Title(const std::string& directory) { return "Log Mode - Working Directory " + directory; }
};

TEST_F(DirectoryCommandsTest, DirChangesTheWorkingDirectoryAndTheFilesTitle) {
    std::filesystem::create_directory("sub");
    // The single batch means the command must return after a successful change; another wait for a
    // key would fail the test.
    Drive(ChangeDirectory, {"sub{Enter}"});
    EXPECT_EQ(std::filesystem::current_path(), scratch.path() / "sub");
    EXPECT_EQ(FilesBar.title, Title((scratch.path() / "sub").string()));
    EXPECT_FALSE(consoleState.cursorVisible);
}

TEST_F(DirectoryCommandsTest, DirToAPathThatDoesNotExistAsksAgainAndF3KeepsTheOldDirectory) {
    // The empty first batch makes the command wait at once, so shots[0] is the untouched prompt.
    // The "x" answers the error's "Any key".
    Drive(ChangeDirectory, {"", "nowhere{Enter}", "x", "{F3}"});
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(Text(shots[0], 20, 2, 79), Opening(" F3 to cancel "));
    EXPECT_EQ(Text(shots[0], 19, 2, 79), Opening(kDirPrompt));
    EXPECT_TRUE(Attributes(shots[0], 19, 2, 79, 0x07));
    EXPECT_EQ(Text(shots[1], 20, 2, 79), Opening(" Unable to change working dir to [nowhere] Any key "));
    EXPECT_TRUE(Attributes(shots[1], 20, 2, 79, 0x4F));
    EXPECT_EQ(Text(shots[2], 19, 2, 79), Opening(kDirPrompt)) << "asked again";
    EXPECT_EQ(std::filesystem::current_path(), scratch.path());
    EXPECT_EQ(FilesBar.title, Title(scratch.path().string()));
}

TEST_F(DirectoryCommandsTest, EraseDeletesOnEnterAndComesBackToItsPrompt) {
    WriteBytes("doomed.txt", Bytes(10, 1));
    // The screens are, in order, the confirmation, the success message and the prompt that F3 then
    // leaves.
    Drive(EraseFile, {"doomed.txt{Enter}", "{Enter}", "x", "{F3}"});
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(Text(shots[0], 11, 3, 79), CentredFrom3("FILE TO BE DELETED  :  doomed.txt"));
    EXPECT_TRUE(Attributes(shots[0], 11, 3, 79, 0x0C));
    EXPECT_EQ(Text(shots[0], 14, 3, 79), CentredFrom3("<ESC> to cancel, <enter> to execute "));
    EXPECT_EQ(Text(shots[1], 19, 3, 27), "FILE DELETED SUCCESSFULLY");
    EXPECT_TRUE(Attributes(shots[1], 19, 3, 27, 0x0F));
    EXPECT_EQ(Text(shots[1], 20, 3, 16), "Press Any Key ");
    EXPECT_TRUE(Attributes(shots[1], 20, 3, 16, 0x07));
    EXPECT_EQ(Text(shots[2], 19, 2, 79), Opening(kErasePrompt)) << "the prompt again";
    EXPECT_FALSE(std::filesystem::exists("doomed.txt"));
}

// The longest name the prompt takes does not fit beside the words on row
// 11: it goes on in row 12, whole, and the border stays.
TEST_F(DirectoryCommandsTest, ANameTooLongForItsRowGoesOnInTheNextInsideTheBorder) {
    const std::string name = std::string(76, 'n') + ".txt";
    WriteBytes(name, Bytes(10, 1));
    Drive(EraseFile, {name, "{Esc}", "{F3}"});  // the 80th character takes the line
    ASSERT_EQ(shots.size(), 2u);
    const std::string text = "FILE TO BE DELETED  :  " + name;
    // The words take 23 columns, so row 11 has room for 54 characters of the name and the last 26
    // go to row 12.
    EXPECT_EQ(Text(shots[0], 11, 3, 79), text.substr(0, 77));
    EXPECT_EQ(Text(shots[0], 12, 3, 79), CentredFrom3(text.substr(77)));
    EXPECT_TRUE(Attributes(shots[0], 12, 3, 79, 0x0C));
    for (int row : {11, 12}) EXPECT_EQ(Text(shots[0], row, 80, 80) + Text(shots[0], row, 1, 1), "\xBA\xBA") << row;
    EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(DirectoryCommandsTest, EscapingTheConfirmationBringsBackThePromptAndOtherKeysAskAgain) {
    WriteBytes("kept.txt", Bytes(10, 1));
    // Six batches give five screens: confirmation, confirmation after q, prompt after Esc,
    // confirmation, prompt after F3. The last F3 leaves the command.
    Drive(EraseFile, {"kept.txt{Enter}", "q", "{Esc}", "kept.txt{Enter}", "{F3}", "{F3}"});
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(Text(shots[1], 11, 3, 79), CentredFrom3("FILE TO BE DELETED  :  kept.txt")) << "asked again after q";
    EXPECT_EQ(Text(shots[2], 19, 2, 79), Opening(kErasePrompt)) << "Esc: the prompt again";
    EXPECT_EQ(Text(shots[4], 19, 2, 79), Opening(kErasePrompt)) << "F3 at the confirmation: the prompt again";
    EXPECT_TRUE(std::filesystem::exists("kept.txt"));
}

TEST_F(DirectoryCommandsTest, AFileThatCannotBeDeletedIsToldOfAndStays) {
    WriteBytes("fixed.txt", Bytes(10, 1));
    // Deleting a file needs write permission on its directory, not on the file itself.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);  // others may read, not delete
    std::string why;
    std::optional<bool> passed = RunAsUnprivilegedUser(
        [&] {
            shots.clear();
            Drive(EraseFile, {"fixed.txt{Enter}", "{Enter}", "x", "{F3}"});
            // The size test comes first so that shots[1] is not read when too few screens were
            // kept. HasFailure adds failures recorded by Drive to the one bool returned.
            return shots.size() == 3 && Text(shots[1], 20, 3, 21) == "CANNOT DELETE FILE " &&
                   Attributes(shots[1], 20, 3, 21, 0x0C) && Text(shots[1], 19, 3, 27) != "FILE DELETED SUCCESSFULLY" &&
                   !::testing::Test::HasFailure();
        },
        &why);
    // An empty optional means there is no result to judge, so the test is skipped with the reason.
    if (!passed) GTEST_SKIP() << why;
    EXPECT_TRUE(*passed);
    EXPECT_TRUE(std::filesystem::exists("fixed.txt"));
}
}  // namespace
