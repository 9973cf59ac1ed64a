#include "platform/terminal_keys.h"

#include <curses.h>
#include <term.h>

#include "platform/console.h"

namespace {
struct FixedKey {
    int code;
    int consoleKey;
};

constexpr int Extended(int scan) { return kExtendedKey + scan; }

// Keys with fixed curses codes. The Home and End keys of many terminals
// arrive as KEY_FIND and KEY_SELECT (the "\033[1~" and "\033[4~" pair), and
// the keypad's corners as KEY_A1 .. KEY_C3.
constexpr FixedKey kFixedKeys[] = {
    {KEY_ENTER, 13},           {KEY_BACKSPACE, 8},        {KEY_BTAB, Extended(15)},
    {KEY_F(3), Extended(61)},  {KEY_F(5), Extended(63)},  {KEY_HOME, Extended(71)},
    {KEY_FIND, Extended(71)},  {KEY_A1, Extended(71)},    {KEY_UP, Extended(72)},
    {KEY_PPAGE, Extended(73)}, {KEY_A3, Extended(73)},    {KEY_LEFT, Extended(75)},
    {KEY_RIGHT, Extended(77)}, {KEY_END, Extended(79)},   {KEY_SELECT, Extended(79)},
    {KEY_C1, Extended(79)},    {KEY_DOWN, Extended(80)},  {KEY_NPAGE, Extended(81)},
    {KEY_C3, Extended(81)},
};

struct ModifiedKey {
    const char* capability;  // the terminfo name ncurses gives the key
    uint8_t scan;
    const char* sequences[4];  // what xterm and its followers send
};

constexpr ModifiedKey kModifiedKeys[] = {
    {"kHOM5", 119, {"\033[1;5H", "\033[1;5~", "\033[7;5~", "\033[7^"}},
    {"kEND5", 117, {"\033[1;5F", "\033[4;5~", "\033[8;5~", "\033[8^"}},
    {"kPRV5", 132, {"\033[5;5~", "\033[5^", nullptr, nullptr}},
    {"kNXT5", 118, {"\033[6;5~", "\033[6^", nullptr, nullptr}},
    {"kHOM3", 151, {"\033[1;3H", "\033[1;3~", "\033[7;3~", nullptr}},
    {"kEND3", 159, {"\033[1;3F", "\033[4;3~", "\033[8;3~", nullptr}},
    {"kPRV3", 153, {"\033[5;3~", nullptr, nullptr, nullptr}},
    {"kNXT3", 161, {"\033[6;3~", nullptr, nullptr, nullptr}},
};

// Sequences many terminals send, in both cursor-key modes, for the keys
// with fixed codes: taught to curses where the description lacks them (an
// old xterm entry has no kcbt, a linux console sends "\033[A" for Up).
struct CommonSequence {
    const char* sequence;
    int code;
};

constexpr CommonSequence kCommonSequences[] = {
    {"\033[A", KEY_UP},       {"\033OA", KEY_UP},       {"\033[B", KEY_DOWN},
    {"\033OB", KEY_DOWN},     {"\033[C", KEY_RIGHT},    {"\033OC", KEY_RIGHT},
    {"\033[D", KEY_LEFT},     {"\033OD", KEY_LEFT},     {"\033[H", KEY_HOME},
    {"\033OH", KEY_HOME},     {"\033[1~", KEY_HOME},    {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},      {"\033OF", KEY_END},      {"\033[4~", KEY_END},
    {"\033[8~", KEY_END},     {"\033[5~", KEY_PPAGE},   {"\033[6~", KEY_NPAGE},
    {"\033OR", KEY_F(3)},     {"\033[13~", KEY_F(3)},   {"\033[[C", KEY_F(3)},
    {"\033[15~", KEY_F(5)},   {"\033[[E", KEY_F(5)},    {"\033[Z", KEY_BTAB},
    {"\033OM", KEY_ENTER},
};

int CharacterKey(int character) {
    if (character == '\r' || character == '\n') return 13;
    if (character == 127) return 8;  // Backspace as terminals send it
    // A 0 would read as the first half of an extended key.
    if (character <= 0 || character > 255) return kNoConsoleKey;
    return character;
}

int KeyCodeKey(int code, const TerminalKeyBindings& bindings) {
    for (const FixedKey& key : kFixedKeys)
        if (key.code == code) return key.consoleKey;
    for (int i = 0; i < bindings.count; ++i)
        if (bindings.entries[i].code == code) return bindings.entries[i].consoleKey;
    return kNoConsoleKey;
}

void AddBinding(TerminalKeyBindings* bindings, int code, int consoleKey) {
    if (KeyCodeKey(code, *bindings) != kNoConsoleKey) return;  // known already
    if (bindings->count == kMaxTerminalKeyBindings) return;
    bindings->entries[bindings->count++] = {code, consoleKey};
}

// The code curses reports for this sequence, defining it first when curses
// does not know it; 0 when the sequence clashes with a longer known one.
int CodeForSequence(const char* sequence, uint8_t scan) {
    int code = key_defined(sequence);
    if (code != 0) return code > 0 ? code : 0;
    code = kPrivateKeyCodeBase + scan;
    return define_key(sequence, code) == OK ? code : 0;
}

void BindModifiedKey(const ModifiedKey& key, TerminalKeyBindings* bindings) {
    const char* known = tigetstr(key.capability);
    if (known != nullptr && known != reinterpret_cast<char*>(-1)) {
        int code = key_defined(known);
        if (code > 0) AddBinding(bindings, code, Extended(key.scan));
    }
    for (const char* sequence : key.sequences) {
        if (sequence == nullptr) break;
        int code = CodeForSequence(sequence, key.scan);
        if (code > 0) AddBinding(bindings, code, Extended(key.scan));
    }
}
}  // namespace

int TerminalConsoleKey(TerminalInput input, const TerminalKeyBindings& bindings) {
    return input.isKeyCode ? KeyCodeKey(input.value, bindings) : CharacterKey(input.value);
}

void TerminalBindKeys(TerminalKeyBindings* bindings) {
    bindings->count = 0;
    for (const ModifiedKey& key : kModifiedKeys) BindModifiedKey(key, bindings);
    for (const CommonSequence& common : kCommonSequences) {
        int code = key_defined(common.sequence);
        if (code == 0)
            define_key(common.sequence, common.code);
        else if (code > 0)
            AddBinding(bindings, code, KeyCodeKey(common.code, *bindings));
    }
}
