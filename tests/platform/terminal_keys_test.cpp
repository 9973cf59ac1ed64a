// Terminal keys to console keys: the pure mapping, and the codes curses gives
// real terminal descriptions once the terminal console has taught it its
// sequences (on a screen writing to /dev/null: no tty needed).
#include <gtest/gtest.h>

#include <curses.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/terminal_keys.h"

namespace {
// Builds the expected values below from scan codes, in the same kExtendedKey sum the bindings use:
// Extended(71) is Home and Extended(81) is PgDn.
constexpr int Extended(int scan) { return kExtendedKey + scan; }

// The flag in input tells the two kinds of number apart: false goes with a character, true with a
// curses key code. An input the program has no use for expects kNoConsoleKey.
struct MappingCase {
    const char* name;
    TerminalInput input;
    int expected;
};

constexpr int kCtrlHomeCode = 600;  // as a description might number kHOM5
// A code from the private range, where the one above is a plain number past the KEY_ constants.
// Neither is a fixed curses key, so both can be recognised only through the bindings.
constexpr int kAltPgDnCode = kPrivateKeyCodeBase + 161;

// Written out by hand so that the mapping can be tested without asking curses for codes. The
// closing 2 counts the pairs and has to change with them.
const TerminalKeyBindings kBindings = {
    {{kCtrlHomeCode, kExtendedKey + 119}, {kAltPgDnCode, kExtendedKey + 161}}, 2};

// The names become test names, so each must be unique and made of letters, digits or underscores.
// UnboundCode is 601, one past the bound 600, and shows that a code has to match exactly.
const MappingCase kMappingCases[] = {
    {"Return", {false, '\r'}, 13},
    {"LineFeed", {false, '\n'}, 13},
    {"Delete127IsBackspace", {false, 127}, 8},
    {"CtrlH", {false, 8}, 8},
    {"Tab", {false, 9}, 9},
    {"Esc", {false, 27}, 27},
    {"CtrlC", {false, 3}, 3},
    {"Letter", {false, 'a'}, 'a'},
    {"Cp437Byte", {false, 0x82}, 0x82},
    {"NulIsNoKey", {false, 0}, kNoConsoleKey},
    {"NoCp437Byte", {false, -1}, kNoConsoleKey},
    {"BeyondAByte", {false, 0x20AC}, kNoConsoleKey},
    {"KeypadEnter", {true, KEY_ENTER}, 13},
    {"KeyBackspace", {true, KEY_BACKSPACE}, 8},
    {"ShiftTab", {true, KEY_BTAB}, Extended(15)},
    {"F3", {true, KEY_F(3)}, Extended(61)},
    {"F5", {true, KEY_F(5)}, Extended(63)},
    {"Home", {true, KEY_HOME}, Extended(71)},
    {"FindIsHome", {true, KEY_FIND}, Extended(71)},
    {"KeypadA1IsHome", {true, KEY_A1}, Extended(71)},
    {"Up", {true, KEY_UP}, Extended(72)},
    {"PgUp", {true, KEY_PPAGE}, Extended(73)},
    {"KeypadA3IsPgUp", {true, KEY_A3}, Extended(73)},
    {"Left", {true, KEY_LEFT}, Extended(75)},
    {"Right", {true, KEY_RIGHT}, Extended(77)},
    {"End", {true, KEY_END}, Extended(79)},
    {"SelectIsEnd", {true, KEY_SELECT}, Extended(79)},
    {"KeypadC1IsEnd", {true, KEY_C1}, Extended(79)},
    {"Down", {true, KEY_DOWN}, Extended(80)},
    {"PgDn", {true, KEY_NPAGE}, Extended(81)},
    {"KeypadC3IsPgDn", {true, KEY_C3}, Extended(81)},
    {"BoundCtrlHome", {true, kCtrlHomeCode}, Extended(119)},
    {"BoundAltPgDn", {true, kAltPgDnCode}, Extended(161)},
    {"UnboundCode", {true, kCtrlHomeCode + 1}, kNoConsoleKey},
    {"F1", {true, KEY_F(1)}, kNoConsoleKey},
    {"F12", {true, KEY_F(12)}, kNoConsoleKey},
    {"DeleteKey", {true, KEY_DC}, kNoConsoleKey},
    {"Resize", {true, KEY_RESIZE}, kNoConsoleKey},
    {"Mouse", {true, KEY_MOUSE}, kNoConsoleKey},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MappingCase. Without it a failure would show the bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.name; }

class KeyMappingTest : public ::testing::TestWithParam<MappingCase> {};

// Needs no curses screen, because the key follows from the input and the bindings passed in.
TEST_P(KeyMappingTest, GivesTheConsoleKey) {
    const MappingCase& c = GetParam();
    EXPECT_EQ(TerminalConsoleKey(c.input, kBindings), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeyMappingTest, ::testing::ValuesIn(kMappingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// What terminals send for the keys the program reads, in both cursor-key
// modes where they differ.
struct SequenceCase {
    // Starts with the ESC byte, which the test relies on when it prints the rest.
    const char* sequence;
    int expected;
};

// In xterm's scheme the number after the semicolon is the modifier, 5 for Ctrl and 3 for Alt:
// ESC[5;5~ is Ctrl-PgUp, 132, and ESC[5;3~ is Alt-PgUp, 153. ESC[A and ESCOA are both Up, one from
// each cursor-key mode.
constexpr SequenceCase kSequences[] = {
    {"\033[1;5H", Extended(119)}, {"\033[1;5F", Extended(117)}, {"\033[5;5~", Extended(132)},
    {"\033[6;5~", Extended(118)}, {"\033[1;3H", Extended(151)}, {"\033[1;3F", Extended(159)},
    {"\033[5;3~", Extended(153)}, {"\033[6;3~", Extended(161)}, {"\033[A", Extended(72)},
    {"\033OA", Extended(72)},     {"\033[B", Extended(80)},     {"\033OD", Extended(75)},
    {"\033[C", Extended(77)},     {"\033[1~", Extended(71)},    {"\033OH", Extended(71)},
    {"\033[4~", Extended(79)},    {"\033OF", Extended(79)},     {"\033[5~", Extended(73)},
    {"\033[6~", Extended(81)},    {"\033OR", Extended(61)},     {"\033[15~", Extended(63)},
    {"\033[Z", Extended(15)},
};

class TerminfoKeysTest : public ::testing::TestWithParam<const char*> {
protected:
    // A failed ASSERT leaves SetUp early and the test body is not run, but TearDown still is.
    // newterm reports an unknown terminal by returning null, where initscr would end the whole
    // test program.
    void SetUp() override {
        output = std::fopen("/dev/null", "w");
        input = std::fopen("/dev/null", "r");
        ASSERT_NE(output, nullptr);
        ASSERT_NE(input, nullptr);
        screen = newterm(GetParam(), output, input);
        ASSERT_NE(screen, nullptr) << "no terminfo entry for " << GetParam();
        // Comes after newterm, which creates the stdscr used here. Keypad mode is what makes
        // curses treat escape sequences as single keys.
        keypad(stdscr, TRUE);
    }
    // The screen goes before the files, since endwin still writes to output. Each null check
    // covers a SetUp that stopped before reaching that member.
    void TearDown() override {
        if (screen != nullptr) {
            endwin();
            delscreen(screen);
        }
        if (output != nullptr) std::fclose(output);
        if (input != nullptr) std::fclose(input);
    }
    FILE* output = nullptr;
    FILE* input = nullptr;
    SCREEN* screen = nullptr;
};

TEST_P(TerminfoKeysTest, EverySequenceReachesItsConsoleKey) {
    TerminalKeyBindings bindings{};
    // Has to run before key_defined is asked: it teaches curses the sequences and fills bindings
    // with the codes that TerminalConsoleKey looks up.
    TerminalBindKeys(&bindings);
    for (const SequenceCase& c : kSequences) {
        // Replaces the ESC byte with the word, so that a failure prints ESC[A instead of moving
        // the cursor of the terminal showing it.
        std::string printable = std::string("ESC") + (c.sequence + 1);
        // key_defined gives 0 for a sequence bound to nothing and -1 for one that is only the
        // start of longer ones, so only a positive result is a key code.
        int code = key_defined(c.sequence);
        ASSERT_GT(code, 0) << printable << " is unknown to curses";
        EXPECT_EQ(TerminalConsoleKey({true, code}, bindings), c.expected) << printable;
    }
}

// The description's own names for the modified keys are used where it has
// them, whatever code curses numbers them with.
TEST_P(TerminfoKeysTest, DescriptionsModifiedKeysAreBound) {
    TerminalKeyBindings bindings{};
    TerminalBindKeys(&bindings);
    // The digit that ends each name is the modifier, as in the sequences above: 5 is Ctrl, 3 is
    // Alt.
    const struct {
        const char* capability;
        int expected;
    } capabilities[] = {{"kHOM5", Extended(119)}, {"kEND5", Extended(117)},
                        {"kPRV5", Extended(132)}, {"kNXT5", Extended(118)},
                        {"kHOM3", Extended(151)}, {"kEND3", Extended(159)},
                        {"kPRV3", Extended(153)}, {"kNXT3", Extended(161)}};
    for (const auto& c : capabilities) {
        const char* sequence = tigetstr(c.capability);
        // tigetstr returns null for a capability that is absent and -1 for a name that is not a
        // string capability. Both are skipped, so a description with none of the eight names
        // passes without a comparison.
        if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
        EXPECT_EQ(TerminalConsoleKey({true, key_defined(sequence)}, bindings), c.expected)
            << c.capability;
    }
}

// With and without the modified keys in terminfo, 256 and 8 colours, the
// old xterm entry without kcbt and the linux console's own cursor keys.
INSTANTIATE_TEST_SUITE_P(Descriptions, TerminfoKeysTest,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen",
                                           "xterm-color", "linux", "vt100"),
                         [](const auto& test) {
                             // googletest allows no hyphen in a test name, so xterm-256color
                             // becomes xterm_256color.
                             std::string name = test.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
}  // namespace
