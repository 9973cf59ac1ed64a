#include "filters/llc_commands.h"

// Bit 0x10 is the poll/final bit: the unnumbered commands match with or
// without it. UI and the supervisory frames are compared whole.
constexpr uint8_t kWhole = 0xFF;
constexpr uint8_t kNoPollFinal = 0xEF;

const LlcCommand llcCommands[kLlcCommandCount] = {
    {'a', "I", 0x01, 0x00, false},  // information frames: bit 0 clear
    {'b', "RR", kWhole, 0x01, false},
    {'c', "RNR", kWhole, 0x05, false},
    {'d', "REJ", kWhole, 0x09, false},
    {'e', "XID", kNoPollFinal, 0xAF, false},
    {'f', "UI", kWhole, 0x03, false},
    {'g', "UA", kNoPollFinal, 0x63, false},
    {'h', "TEST", kNoPollFinal, 0xE3, false},
    {'i', "SIM", kNoPollFinal, 0x07, false},
    {'j', "SABME", kNoPollFinal, 0x6F, false},
    {'k', "FRMR", kNoPollFinal, 0x87, false},
    {'l', "DM", kNoPollFinal, 0x0F, false},
    {'m', "DISC", kNoPollFinal, 0x43, false},
    {'n', "Enet", 0x00, 0x00, true},
};

const LlcCommand* FindLlcCommand(uint8_t letter) {
    if (letter < 'a' || letter > 'n') return nullptr;
    return &llcCommands[letter - 'a'];
}
