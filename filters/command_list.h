// The editor's guidance for the LPDU column and its control-key line: the
// list of command letters on row 19, the names the entry rows show for a
// command, and the keys line on row 20 in its three modes.
#pragma once

#include <cstdint>

// Bit 0: the cursor keys are shown (navigating); clear while a field is
// typed. Bit 1: "F3 Exit   " is shown.
constexpr uint8_t CONTROL_NAVIGATING = 0xFF;
constexpr uint8_t CONTROL_TYPING_TEXT = 0xFE;  // a search string: F3 still ends it and leaves
constexpr uint8_t CONTROL_TYPING_HEX = 0xFC;   // a hex field: F3 does nothing there

constexpr int kCommandNameLength = 7;

// The name an entry row shows for a command letter, "<I>    " to "<Enet> ",
// or "<nodef>" for a letter that names no command; 7 characters, no
// terminator.
void CommandRowName(uint8_t letter, char name[kCommandNameLength]);

// Row 19 from column 2: the letters and their commands, the letters in
// white; blank after it.
void DrawCommandList();
// Row 20 from column 2, for the editor's current column. The rest of the
// row is left as it was.
void DrawControlLine(uint8_t mode, int column);
