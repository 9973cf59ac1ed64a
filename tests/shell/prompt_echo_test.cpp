// Every prompt of the program that reads a line, with a line of the full 80
// characters, through the whole program on the virtual console: the echo
// stays on its row before the right border, its shown part scrolling left,
// Backspace brings back what scrolled away, nothing else on the screen
// changes, and the command gets the whole line (the file written, read or
// erased under the 80-character name, the directory changed into).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "capture/buffer_pool.h"
#include "files/file_prompt.h"
#include "filters/filter_table.h"
#include "platform/console.h"
#include "platform/virtual_console.h"
#include "shell/screen.h"
#include "tests/support/screen_fixture.h"

namespace {
namespace fs = std::filesystem;

constexpr int kTyped = 80;
constexpr int kKept = 5;  // what Backspace leaves before the line is typed again

// Twenty 60-byte frames of nothing but their length.
void FillFrames() {
    for (uint16_t i = 0; i < 20; ++i) {
        std::memset(FrameTable[i], 0, bufferPool.recordSize);
        SetRecordLength(FrameTable[i], 60);
        FrameCaptured[i] = kAllCaptured;
    }
    bufferPool.nextIndex = 20;
    bufferPool.notWrapped = true;
    UpdateHeldFrames();
    SaveBaseTime();
}

// 80 characters that differ from their neighbours, so that a shown part
// one character off shows; a file name without a dot.
std::string Name() {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name;
    for (int i = 0; i < kTyped; ++i) name += letters[static_cast<size_t>(i * 7) % letters.size()];
    return name;
}
// A number of 80 digits with leading zeros: only the whole line gives `value`.
std::string Digits(const std::string& value) { return std::string(kTyped - value.size(), '0') + value; }

void WriteFile(const fs::path& path, size_t size) {
    std::ofstream file(path, std::ios::binary);
    std::string bytes(size, '\0');
    if (size >= 16) {
        // A pool header of version 3.01 for three records of frame size 20.
        const unsigned char header[16] = {0xFF, 3, 1, 0, 20, 0, 28, 0, 3, 0};
        std::memcpy(bytes.data(), header, sizeof header);
    }
    file << bytes;
}

struct PromptCase {
    const char* name;
    const char* keys;  // from the start-up screen to the prompt; null: the frame-size question
    std::string typed;
    void (*prepare)(const fs::path& directory, const std::string& typed);
    const char* afterwards;  // keys the command wants once it has the line
    // Whether the command got the whole line.
    ::testing::AssertionResult (*got)(const fs::path& directory, const std::string& typed);
};
void PrintTo(const PromptCase& c, std::ostream* out) { *out << c.name; }

::testing::AssertionResult Exists(const fs::path& path, uintmax_t size) {
    if (!fs::is_regular_file(path)) return ::testing::AssertionFailure() << path << " is not there";
    if (size != 0 && fs::file_size(path) != size)
        return ::testing::AssertionFailure() << path << " has " << fs::file_size(path) << " bytes";
    return ::testing::AssertionSuccess();
}

// The work frame's borders, the list's arrows allowed on its sides.
::testing::AssertionResult WorkFrameWhole() {
    auto at = [](int row, int column) { return consoleState.cells[row - 1][column - 1].character; };
    for (int column = 2; column < kConsoleColumns; ++column)
        if (at(4, column) != 205 || at(21, column) != 205)
            return ::testing::AssertionFailure() << "the frame's line broken at column " << column;
    for (int row = 5; row <= 20; ++row)
        if ((at(row, 1) != 186 && at(row, 1) != 16) || (at(row, 80) != 186 && at(row, 80) != 17))
            return ::testing::AssertionFailure() << "a side of row " << row << " broken: "
                                                 << VirtualRowText(row, 1, 80);
    return ::testing::AssertionSuccess();
}

class PromptEchoTest : public ScreenTest, public ::testing::WithParamInterface<PromptCase> {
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

    // Every cell but the echo's field is as it was before the typing; the
    // field (row, from `first` to the column before `cursor`) shows `shown`
    // and blanks after it, and the cursor stands behind it on the same row.
    void ExpectOnlyTheField(const ConsoleState& before, int first, int cursor, const std::string& shown,
                            const std::string& when) {
        int row = before.row;
        for (int r = 1; r <= kConsoleRows; ++r)
            for (int column = 1; column <= kConsoleColumns; ++column) {
                if (r == row && column >= first && column < cursor) continue;
                const ConsoleCell& was = before.cells[r - 1][column - 1];
                const ConsoleCell& is = consoleState.cells[r - 1][column - 1];
                if (was.character == is.character && was.attribute == is.attribute) continue;
                ADD_FAILURE() << when << ": row " << r << " column " << column << " changed from "
                              << int{was.character} << " to " << int{is.character} << "\nrow: " << Row(r);
                return;
            }
        std::string field = shown + std::string(static_cast<size_t>(cursor - first) - shown.size(), ' ');
        EXPECT_EQ(Row(row, first, cursor - 1), field) << when;
        EXPECT_EQ(consoleState.row, row) << when;
        EXPECT_EQ(consoleState.column, shown.size() < static_cast<size_t>(cursor - first)
                                            ? first + static_cast<int>(shown.size())
                                            : cursor)
            << when;
    }
};

TEST_P(PromptEchoTest, TheEchoStaysOnItsRowAndTheCommandGetsTheWholeLine) {
    const PromptCase& c = GetParam();
    ASSERT_EQ(c.typed.size(), static_cast<size_t>(kTyped));
    if (c.prepare != nullptr) c.prepare(directory, c.typed);
    if (c.keys == nullptr) {
        StartOnly("");
    } else {
        afterStartUp = FillFrames;
        StartOnly();
        ASSERT_FALSE(Continue(c.keys));
    }
    const ConsoleState before = consoleState;
    const int first = before.column;
    // The cursor's last place: the last column that the row's clearing
    // blanks, inside the work frame's border.
    const int cursor = before.row <= kWorkLastRow ? 79 : 80;
    const size_t width = static_cast<size_t>(cursor - first);
    ASSERT_LT(width, static_cast<size_t>(kTyped - 1)) << "the prompt leaves room for the whole line";

    ASSERT_FALSE(Continue(c.typed.substr(0, kTyped - 1)));
    ExpectOnlyTheField(before, first, cursor, c.typed.substr(kTyped - 1 - width, width), "79 typed");
    ASSERT_FALSE(Continue("{BS}"));
    ExpectOnlyTheField(before, first, cursor, c.typed.substr(kTyped - 2 - width, width), "one Backspace");
    std::string erase;
    for (int i = kKept; i < kTyped - 2; ++i) erase += "{BS}";
    ASSERT_FALSE(Continue(erase));
    ExpectOnlyTheField(before, first, cursor, c.typed.substr(0, kKept), "Backspace down to 5");

    ASSERT_FALSE(Continue(c.typed.substr(kKept)));
    EXPECT_TRUE(WorkFrameWhole()) << "once the line is taken";
    if (c.afterwards[0] != '\0') {
        ASSERT_FALSE(Continue(c.afterwards));
    }
    EXPECT_TRUE(c.got(directory, c.typed));
}

const PromptCase kPrompts[] = {
    {"FrameSize", nullptr, Digits("1234"), nullptr, "",
     [](const fs::path&, const std::string&) {
         if (bufferPool.frameSize == 1234) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "frame size " << bufferPool.frameSize;
     }},
    {"Number", "on", Digits("17"), nullptr, "",
     [](const fs::path&, const std::string&) {
         std::string first = VirtualRowText(6, 2, 5);
         if (first == "  15") return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "the page begins with [" << first << "], not frame 15's page";
     }},
    {"Get", "fg", Name(), [](const fs::path& d, const std::string& t) { WriteFile(d / (t + ".log"), 16 + 3 * 28); },
     "",
     [](const fs::path&, const std::string&) {
         if (bufferPool.heldCount == 3 && std::strlen(CurrentFileName) == kTyped + 4)
             return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << bufferPool.heldCount << " frames held from " << CurrentFileName;
     }},
    {"Put", "fp", Name(), nullptr, "",
     [](const fs::path& d, const std::string& t) { return Exists(d / (t + ".log"), 16 + 20 * (32 + 8)); }},
    {"Fetch", "ff", Name(), [](const fs::path& d, const std::string& t) { WriteFile(d / (t + ".fil"), 3120); }, "",
     [](const fs::path&, const std::string&) {
         if (std::strlen(CurrentFileName) == kTyped + 4) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "fetched " << CurrentFileName;
     }},
    {"Store", "fs", Name(), nullptr, "",
     [](const fs::path& d, const std::string& t) { return Exists(d / (t + ".fil"), 3120); }},
    {"Ascii", "fa", Name(), nullptr, "{Enter}",
     [](const fs::path& d, const std::string& t) { return Exists(d / (t + ".asc"), 0); }},
    {"Erase", "fe", Name().substr(0, kTyped - 4) + ".txt",
     [](const fs::path& d, const std::string& t) { WriteFile(d / t, 1); }, "{Enter} {F3}",
     [](const fs::path& d, const std::string& t) {
         if (!fs::exists(d / t)) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "not erased";
     }},
    {"Dir", "fd", Name(), [](const fs::path& d, const std::string& t) { fs::create_directory(d / t); }, "",
     [](const fs::path& d, const std::string& t) {
         if (fs::current_path() == d / t) return ::testing::AssertionSuccess();
         return ::testing::AssertionFailure() << "working in " << fs::current_path();
     }},
};
INSTANTIATE_TEST_SUITE_P(Prompts, PromptEchoTest, ::testing::ValuesIn(kPrompts),
                         [](const auto& test) { return std::string(test.param.name); });
}  // namespace
