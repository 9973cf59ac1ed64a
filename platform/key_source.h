// Where the terminal console reads its keys: standard input, unless that
// carries something else (a capture stream on `-r -`), when they come from
// the controlling terminal, /dev/tty. Chosen before the screen is taken.
#pragma once

// From now on the keys come from /dev/tty, opened here.
void KeysFromTty();
bool KeysAreFromTty();
// The descriptor the keys are read from: standard input, /dev/tty, or -1
// when /dev/tty could not be opened (there is no controlling terminal).
int KeyDescriptor();
