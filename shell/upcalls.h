// The calls the shell makes upward, into the screens built over it. The
// shell is the lower layer, so it reaches them only through this table,
// which start-up fills. An empty slot does nothing.
#pragma once

#include <cstdint>

struct ShellUpcalls {
    // The status screen, redrawn for the Xecute, Config, Files and Reset menus.
    void (*redrawStatus)();
    // Entering the Output menu: mark the frames that pass the appear filters.
    void (*enterFrameList)();
    // The frame list's column header and its current page.
    void (*drawFrameList)();
    // The detail view, with the key that the frame list handled.
    void (*showDetail)(uint8_t key);
    // The frame list's state that the work frame's marker arrows follow.
    bool (*detailOpen)();
    uint16_t (*cursorLine)();
    // The help viewer: shows the topic of a label; 0 shown, 1 not found.
    int16_t (*showHelp)(const char* label);
    // The file chooser under a line input: lists the files that match the
    // pattern, highlights entry `selection`, and returns the index of the
    // last entry listed, -1 when none.
    int16_t (*chooseFile)(const char* pattern, int16_t selection);
};

extern ShellUpcalls shellUpcalls;

// Puts every slot back to doing nothing.
void ClearShellUpcalls();
