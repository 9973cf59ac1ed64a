// The LLC command letters an entry's command field names, with the text the
// editor, the command list and the help show for each and the test on the
// first control byte. One table for everyone who needs them.
#pragma once

#include <cstdint>

struct LlcCommand {
    char letter;         // 'a'..'n'
    const char* shownAs; // "I", "RR", ... "Enet"
    uint8_t mask;        // control byte & mask must equal value
    uint8_t value;
    bool typedFrame;     // the letter stands for typed frames, not a control byte
};

constexpr int kLlcCommandCount = 14;

extern const LlcCommand llcCommands[kLlcCommandCount];

// The table row for a letter, or nullptr outside 'a'..'n'.
const LlcCommand* FindLlcCommand(uint8_t letter);
