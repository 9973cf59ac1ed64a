// The parts of the terminal console beside the driver itself: how PC
// attributes become curses colours, how code page 437 bytes become curses
// glyphs, and how the terminal is restored when a signal ends the program.
#pragma once

#include <curses.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

// How the display shows the PC's 16 foregrounds on 8 backgrounds.
enum class TerminalColourMode {
    monochrome,      // no colours: light backgrounds in reverse video
    eightWithBold,   // bright foregrounds as the base colour in bold
    sixteenColours,  // bright foregrounds as curses colours 8..15
};

struct TerminalPalette {
    TerminalColourMode mode;
    // The terminal has just enough pairs when pair 0 counts too: pair 0 is
    // then made grey on black (assume_default_colors), the PC's blank.
    bool pairZeroIsGrey;
};

struct TerminalCellLook {
    short pair;
    short foreground;  // curses colour numbers; -1 in monochrome
    short background;
    attr_t attributes;
};

// Pure: the scheme for a terminal with these capabilities.
TerminalPalette TerminalChoosePalette(bool hasColours, int colours, int pairs);
// Pure: how one attribute (background << 4 | foreground) is drawn.
TerminalCellLook TerminalLook(uint8_t attribute, const TerminalPalette& palette);
// Whether the screen can be taken: the keys' input (standard input, or
// /dev/tty as key_source.h says) and standard output are terminals, and TERM names a type known here that can place the cursor.
// When not, why, in a few words (for "lens: " and a line end).
bool TerminalUsable(char* reason, size_t size);

// Starts colour on the screen just made and sets up every pair in use.
TerminalPalette TerminalSetUpColours();
// Whether the terminal description behind this descriptor (TERM) has no
// colours, read from terminfo without taking the screen. An unknown
// terminal counts as coloured: taking the screen then reports it.
bool TerminalDescriptionIsMonochrome(int fd);

// The curses glyph for a code page 437 byte. Without a UTF-8 locale the
// line drawing falls back to the terminal's alternate character set and
// what the locale cannot show to '?'.
void TerminalGlyph(uint8_t character, const TerminalCellLook& look, bool utf8, cchar_t* glyph);

// SIGINT, SIGTERM, SIGHUP and SIGPIPE. Remember the dispositions as the
// program had them (call before newterm, which installs handlers of its
// own).
void TerminalRememberSignals();
// From now on such a signal removes the held temporaries (temporaries.h),
// writes the terminal's restoring strings (when restoreScreen: attributes
// off, cursor on, keypad off, alternate screen off, read from terminfo
// now), puts back these tty modes (when not null) and ends the program
// with status 128 + the signal number.
void TerminalArmSignals(int fd, const termios* modes, bool restoreScreen);
// Back to the remembered dispositions.
void TerminalDisarmSignals();
