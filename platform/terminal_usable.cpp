// Whether the screen can be taken here, asked before anything is written:
// curses would take a redirected output for the screen and set its modes on
// a file, read keys from a file that only ends, and draw nothing on a
// terminal that cannot place its cursor.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/key_source.h"
#include "platform/terminal.h"

namespace {
bool HasCapability(const char* capability) {
    const char* value = tigetstr(capability);
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

bool Refuse(char* reason, size_t size, const char* text) {
    std::snprintf(reason, size, "%s", text);
    return false;
}

bool RefuseType(char* reason, size_t size, const char* type, const char* what) {
    std::snprintf(reason, size, "the terminal type '%s' %s", type, what);
    return false;
}
}  // namespace

bool TerminalUsable(char* reason, size_t size) {
    if (KeysAreFromTty()) {
        // Standard input carries something else; the keys need a terminal.
        int keys = KeyDescriptor();
        if (keys < 0 || !isatty(keys)) return Refuse(reason, size, "there is no terminal at /dev/tty for the keys");
    } else if (!isatty(STDIN_FILENO)) {
        return Refuse(reason, size, "standard input is not a terminal");
    }
    if (!isatty(STDOUT_FILENO)) return Refuse(reason, size, "standard output is not a terminal");
    const char* type = std::getenv("TERM");
    if (type == nullptr || type[0] == '\0') return Refuse(reason, size, "TERM names no terminal type");
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
        // 1: a known type, but a hardcopy one.
        if (error == 1) return RefuseType(reason, size, type, "cannot place the cursor");
        return RefuseType(reason, size, type, "in TERM is not known here");
    }
    bool placesCursor = HasCapability("cup");
    del_curterm(cur_term);
    if (!placesCursor) return RefuseType(reason, size, type, "cannot place the cursor");
    return true;
}
