/*
 * Turns PC text attributes into curses colour pairs and attributes, according to what the terminal
 * can show. The scheme follows from the colour and pair counts. One pair numbering then serves
 * both to define the pairs at start-up and to look them up for a cell, so the two agree. The
 * monochrome test puts numbers read straight from terminfo through the same choice, without a
 * curses screen.
 */
#include <curses.h>
#include <term.h>

#include "platform/terminal.h"

namespace {
// PC colour numbers are blue = 1, red = 4; curses has them the other way.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int kPcForegrounds = 16;
constexpr int kPcBackgrounds = 8;

// Green, cyan, brown and grey are the backgrounds bright enough to stand for
// reverse video on a monochrome display.
bool IsLightBackground(int background) {
    return background == 2 || background == 3 || background == 6 || background == 7;
}

TerminalCellLook MonochromeLook(int foreground, int background) {
    attr_t attributes = A_NORMAL;
    // The light background is tested first, so 0x7F gives reverse video without bold, while 0x0F
    // gives bold.
    if (IsLightBackground(background))
        attributes = A_REVERSE;
    else if (foreground >= 8)
        attributes = A_BOLD;
    return {0, -1, -1, attributes};
}

bool HasString(const char* capability) {
    const char* value = tigetstr(capability);
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}
}  // namespace

TerminalPalette TerminalChoosePalette(bool hasColours, int colours, int pairs) {
    if (!hasColours || colours < 8 || pairs < kPcBackgrounds * 8)
        return {TerminalColourMode::monochrome, false};
    int fullPairs = kPcForegrounds * kPcBackgrounds;
    // With exactly 128 pairs the numbers run from 0 to 127, so pair 0 has to serve too; from 129
    // up the numbering can start at 1.
    if (colours >= 16 && pairs >= fullPairs)
        return {TerminalColourMode::sixteenColours, pairs == fullPairs};
    int basePairs = 8 * kPcBackgrounds;
    return {TerminalColourMode::eightWithBold, pairs == basePairs};
}

// Pairs are numbered so that grey on black comes first: pair 0 when the
// terminal needs it, else pair 1.
TerminalCellLook TerminalLook(uint8_t attribute, const TerminalPalette& palette) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    if (palette.mode == TerminalColourMode::monochrome)
        return MonochromeLook(foreground, background);
    attr_t attributes = A_NORMAL;
    short cursesForeground = kCursesColour[foreground & 7];
    int pairForeground = foreground;
    if (foreground >= 8) {
        if (palette.mode == TerminalColourMode::sixteenColours) {
            cursesForeground = static_cast<short>(cursesForeground + 8);
        } else {
            attributes = A_BOLD;
            pairForeground = foreground & 7;
        }
    }
    // The exclusive or brings foreground 7 to the front: 0x07 has index 0, and 0x1F has index 65
    // with sixteen colours but 1 with bold, where its foreground was cut to 7.
    int index = (pairForeground ^ 7) * kPcBackgrounds + background;
    auto pair = static_cast<short>(index + (palette.pairZeroIsGrey ? 0 : 1));
    return {pair, cursesForeground, kCursesColour[background], attributes};
}

TerminalPalette TerminalSetUpColours() {
    if (!has_colors()) return {TerminalColourMode::monochrome, false};
    start_color();
    TerminalPalette palette = TerminalChoosePalette(true, COLORS, COLOR_PAIRS);
    if (palette.mode == TerminalColourMode::monochrome) return palette;
    if (palette.pairZeroIsGrey) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int attribute = 0; attribute < kPcForegrounds * kPcBackgrounds; ++attribute) {
        TerminalCellLook look = TerminalLook(static_cast<uint8_t>(attribute), palette);
        // Pair 0 is left to assume_default_colors. With bold, 0x07 and 0x0F share a pair, which is
        // simply set twice to the same colours.
        if (look.pair != 0) init_pair(look.pair, look.foreground, look.background);
    }
    return palette;
}

bool TerminalDescriptionIsMonochrome(int fd) {
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) return false;
    bool hasColours = (HasString("setaf") && HasString("setab")) ||
                      (HasString("setf") && HasString("setb"));
    // A missing number comes back negative, which the choice takes as monochrome.
    int colourCount = tigetnum("colors");
    int pairCount = tigetnum("pairs");
    del_curterm(cur_term);
    return TerminalChoosePalette(hasColours, colourCount, pairCount).mode ==
           TerminalColourMode::monochrome;
}
