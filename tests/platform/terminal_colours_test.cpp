// PC attributes on curses colours: the scheme chosen for a terminal, the
// pairs it numbers, and monochrome from terminfo alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/terminal.h"

namespace {
// Follows a PC attribute byte on its way to curses. TerminalChoosePalette picks a mode from the
// colours and pairs a terminal offers, and TerminalLook turns an attribute and that palette into a
// foreground, a background, curses attributes and a pair number. The look and numbering tests
// build their palettes by hand, so they need neither a terminal nor the first step. The last test
// takes another route: it sets TERM and asks for the answer from the terminal's description, then
// puts TERM back.
struct PaletteCase {
    bool hasColours;
    // The terminal's COLORS and COLOR_PAIRS; a terminal without colours may give -1 for both.
    int colours, pairs;
    TerminalColourMode mode;
    // True when the terminal is one pair short, so pair 0 has to serve for grey on black.
    bool pairZeroIsGrey;
};

void PrintTo(const PaletteCase& c, std::ostream* out) {
    *out << (c.hasColours ? "colours " : "no colours ") << c.colours << ", pairs " << c.pairs;
}

constexpr auto kMono = TerminalColourMode::monochrome;
constexpr auto kEight = TerminalColourMode::eightWithBold;
constexpr auto kSixteen = TerminalColourMode::sixteenColours;

class PaletteChoiceTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteChoiceTest, FitsTheTerminal) {
    const PaletteCase& c = GetParam();
    TerminalPalette palette = TerminalChoosePalette(c.hasColours, c.colours, c.pairs);
    EXPECT_EQ(palette.mode, c.mode);
    // Without colours the role of pair 0 has no meaning, so it is not compared.
    if (c.mode != kMono) {
        EXPECT_EQ(palette.pairZeroIsGrey, c.pairZeroIsGrey);
    }
}

// Eight foregrounds on eight backgrounds need 64 pairs besides pair 0. With 65 pairs 0 stays
// unused, with 64 it must serve as well, and 63 are too few, which leaves monochrome. Sixteen
// foregrounds need 128, so 16 colours with only 100 pairs fall back to eight with bold.
INSTANTIATE_TEST_SUITE_P(
    Terminals, PaletteChoiceTest,
    ::testing::Values(PaletteCase{false, 8, 64, kMono, false},
                      PaletteCase{true, -1, -1, kMono, false},
                      PaletteCase{true, 2, 2, kMono, false}, PaletteCase{true, 8, 63, kMono, false},
                      PaletteCase{true, 8, 64, kEight, true},
                      PaletteCase{true, 8, 65, kEight, false},
                      PaletteCase{true, 16, 100, kEight, false},
                      PaletteCase{true, 16, 128, kSixteen, true},
                      PaletteCase{true, 16, 256, kSixteen, false},
                      PaletteCase{true, 256, 65536, kSixteen, false}));

struct LookCase {
    // Bits 0 to 3 are the foreground, with bit 3 for bright; bits 4 to 6 are the background and
    // bit 7 is blink.
    uint8_t attribute;
    // Numbered the curses way, where a bright colour is the plain one plus 8.
    short foreground, background;
    attr_t attributes;
};

// PC blue is 1 and red 4, curses has them swapped; brown is curses yellow.
TEST(TerminalLookTest, SixteenColourTerminal) {
    const TerminalPalette palette{kSixteen, false};
    // In 0x1E the foreground is 14, bright (8) plus brown (6), which gives COLOR_YELLOW + 8; the
    // background 1 is PC blue, which gives COLOR_BLUE. 0x9E differs only in bit 7 and must look
    // the same.
    const LookCase cases[] = {
        {0x07, COLOR_WHITE, COLOR_BLACK, A_NORMAL},
        {0x1E, COLOR_YELLOW + 8, COLOR_BLUE, A_NORMAL},
        {0x4F, COLOR_WHITE + 8, COLOR_RED, A_NORMAL},
        {0x30, COLOR_BLACK, COLOR_CYAN, A_NORMAL},
        {0x52, COLOR_GREEN, COLOR_MAGENTA, A_NORMAL},
        {0x61, COLOR_BLUE, COLOR_YELLOW, A_NORMAL},
        {0x74, COLOR_RED, COLOR_WHITE, A_NORMAL},
        {0x08, COLOR_BLACK + 8, COLOR_BLACK, A_NORMAL},
        {0x9E, COLOR_YELLOW + 8, COLOR_BLUE, A_NORMAL},  // the blink bit is ignored
    };
    for (const LookCase& c : cases) {
        TerminalCellLook look = TerminalLook(c.attribute, palette);
        // The attribute is printed as an int because a uint8_t would go to the stream as a
        // character.
        EXPECT_EQ(look.foreground, c.foreground) << std::hex << int{c.attribute};
        EXPECT_EQ(look.background, c.background) << std::hex << int{c.attribute};
        EXPECT_EQ(look.attributes, c.attributes) << std::hex << int{c.attribute};
    }
}

TEST(TerminalLookTest, EightColourTerminalShowsBrightAsBold) {
    const TerminalPalette palette{kEight, true};
    // 0x1E and 0x16 share yellow on blue and differ only in A_BOLD, so on this terminal both can
    // use one pair.
    const LookCase cases[] = {
        {0x07, COLOR_WHITE, COLOR_BLACK, A_NORMAL},
        {0x1E, COLOR_YELLOW, COLOR_BLUE, A_BOLD},
        {0x4F, COLOR_WHITE, COLOR_RED, A_BOLD},
        {0x16, COLOR_YELLOW, COLOR_BLUE, A_NORMAL},
        {0x0C, COLOR_RED, COLOR_BLACK, A_BOLD},
    };
    for (const LookCase& c : cases) {
        TerminalCellLook look = TerminalLook(c.attribute, palette);
        EXPECT_EQ(look.foreground, c.foreground) << std::hex << int{c.attribute};
        EXPECT_EQ(look.background, c.background) << std::hex << int{c.attribute};
        EXPECT_EQ(look.attributes, c.attributes) << std::hex << int{c.attribute};
    }
}

TEST(TerminalLookTest, MonochromeReversesLightBackgrounds) {
    const TerminalPalette palette{kMono, false};
    // Backgrounds 2, 3, 6 and 7 are reversed here, while 0, 1 and 4 are not. A bright foreground
    // turns bold only where nothing is reversed: 0x2F gives A_REVERSE alone, 0x1E gives A_BOLD.
    // Only the attributes are compared, as colours do not matter in this mode.
    const std::pair<uint8_t, attr_t> cases[] = {
        {0x70, A_REVERSE}, {0x30, A_REVERSE}, {0x2F, A_REVERSE}, {0x60, A_REVERSE},
        {0x07, A_NORMAL},  {0x17, A_NORMAL},  {0x0F, A_BOLD},    {0x1E, A_BOLD},
        {0x4F, A_BOLD},    {0x40, A_NORMAL},
    };
    for (const auto& [attribute, expected] : cases)
        EXPECT_EQ(TerminalLook(attribute, palette).attributes, expected)
            << std::hex << int{attribute};
}

struct PairRange {
    TerminalPalette palette;
    int pairs;  // the terminal's COLOR_PAIRS that leads to this palette
};

void PrintTo(const PairRange& range, std::ostream* out) {
    *out << range.pairs << " pairs";
}

class PairNumberingTest : public ::testing::TestWithParam<PairRange> {};

// Every colour combination gets a pair of its own within the terminal's
// pairs, and pair 0 (the terminal's default colours) only ever stands for
// grey on black, and only where it was made so.
TEST_P(PairNumberingTest, PairsAreDistinctAndFit) {
    const PairRange& range = GetParam();
    std::map<short, std::pair<short, short>> coloursOfPair;
    // 128 values cover 16 foregrounds on 8 backgrounds; the blink bit is left out as it changes
    // nothing.
    for (int attribute = 0; attribute < 128; ++attribute) {
        TerminalCellLook look = TerminalLook(static_cast<uint8_t>(attribute), range.palette);
        ASSERT_GE(look.pair, 0);
        // Pair numbers run from 0 to COLOR_PAIRS - 1, so the limit itself is already too high.
        ASSERT_LT(look.pair, range.pairs) << attribute;
        std::pair<short, short> colours{look.foreground, look.background};
        // emplace keeps the entry that is already there, so entry holds the first colours seen for
        // this pair, and a second set of colours under the same number fails the next check.
        auto [entry, added] = coloursOfPair.emplace(look.pair, colours);
        EXPECT_EQ(entry->second, colours) << "pair " << look.pair << " reused";
        if (look.pair == 0) {
            EXPECT_TRUE(range.palette.pairZeroIsGrey);
            EXPECT_EQ(colours, (std::pair<short, short>{COLOR_WHITE, COLOR_BLACK}));
        }
    }
    // With eight colours a bright attribute shares the pair of its plain one, so 128 attributes
    // lead to 64 pairs.
    size_t combinations = range.palette.mode == kSixteen ? 128 : 64;
    // Each pair was found to hold one set of colours, so a full count also shows that no
    // combination lacks a pair.
    EXPECT_EQ(coloursOfPair.size(), combinations);
}

// Each palette is tested with the fewest pairs it can live on: 128 or 64 when pair 0 is used, one
// more when it is not.
INSTANTIATE_TEST_SUITE_P(Palettes, PairNumberingTest,
                         ::testing::Values(PairRange{{kSixteen, false}, 129},
                                           PairRange{{kSixteen, true}, 128},
                                           PairRange{{kEight, false}, 65},
                                           PairRange{{kEight, true}, 64}));

struct DescriptionCase {
    const char* term;
    bool monochrome;
};

void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.term; }

class DescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(DescriptionTest, MonochromeFromTerminfoWithoutTheScreen) {
    const DescriptionCase& c = GetParam();
    const char* saved = std::getenv("TERM");
    // Copied before setenv, which may invalidate the pointer from getenv.
    std::string savedTerm = saved ? saved : "";
    setenv("TERM", c.term, 1);
    // /dev/null is no terminal, so the answer has to come from the description TERM names.
    int fd = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    bool monochrome = TerminalDescriptionIsMonochrome(fd);
    close(fd);
    // TERM is restored before the result is checked, and one that was unset is unset again, not
    // left empty.
    if (saved)
        setenv("TERM", savedTerm.c_str(), 1);
    else
        unsetenv("TERM");
    EXPECT_EQ(monochrome, c.monochrome) << c.term;
}

// A name without a terminfo entry counts as not monochrome, unlike vt100 and dumb, whose entries
// list no colours.
INSTANTIATE_TEST_SUITE_P(Terms, DescriptionTest,
                         ::testing::Values(DescriptionCase{"xterm-mono", true},
                                           DescriptionCase{"vt100", true},
                                           DescriptionCase{"dumb", true},
                                           DescriptionCase{"xterm-256color", false},
                                           DescriptionCase{"screen", false},
                                           DescriptionCase{"linux", false},
                                           DescriptionCase{"no-such-terminal", false}));
}  // namespace
