// Terminal keys to console keys: curses reports a character or a key code,
// the program wants its byte or kExtendedKey + the PC scan code.
#pragma once

#include <cstdint>

// One read from curses: a character (already a code page 437 byte, or a
// control code) or a curses key code (KEY_UP, a code from define_key, ...).
struct TerminalInput {
    bool isKeyCode;
    int value;
};

// The modified Home, End, PgUp and PgDn have no fixed curses codes: each
// terminal description numbers them itself, and the sequences added for
// terminals that lack them get codes of our own. So do a description's
// extra names for other keys (the linux console's kcbt2 for Shift-Tab). A
// binding says which code means which console key.
struct TerminalKeyBinding {
    int code;
    int consoleKey;
};

constexpr int kMaxTerminalKeyBindings = 64;

struct TerminalKeyBindings {
    TerminalKeyBinding entries[kMaxTerminalKeyBindings];
    int count;
};

// What TerminalConsoleKey returns for keys the program has no use for.
constexpr int kNoConsoleKey = -1;

// The console key for one input, or kNoConsoleKey. Pure: no terminal needed.
int TerminalConsoleKey(TerminalInput input, const TerminalKeyBindings& bindings);

// Finds the codes curses gives the modified keys on this terminal (its
// kHOM5, kEND3, ... capabilities), and teaches curses the common xterm
// sequences of every key the program reads that the description lacks.
// Needs the screen (after newterm).
void TerminalBindKeys(TerminalKeyBindings* bindings);

// The key codes handed to define_key for sequences of our own; above every
// code curses assigns itself and below the 16-bit limit of its key table.
constexpr int kPrivateKeyCodeBase = 0x3000;
