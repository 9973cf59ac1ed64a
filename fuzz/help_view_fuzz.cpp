// The help-file reader and the help viewer on any help file, with keys
// taken from the input: the opening page as start-up shows it, then the
// menu engine's steps as the main loop runs them, with the Help menu's
// handler and help mode (every menu item's topic) live, so that topics are
// found, paged and replaced while one waits. The keys reach the program
// through the virtual console; when they run out, the run ends there (a
// clean end: no target waits for a key), as it does when a key quits. A
// line longer than 99 characters reads as several, so a piece of one that
// begins with ':' or '*' is a label or a comment: that is allowed, a crash
// or a hang is not. Input layout:
//   0..1   how many key bytes follow, little-endian, cut to the bytes given
//          and to 1024 (each key redraws the menus, and a run of thousands
//          would take the fuzzer's time from the help files)
//   2..    the key bytes, as the keyboard gives them (0 and a scan code for
//          an extended key)
//   then   the help file, every byte of it
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "help/help_file.h"
#include "help/help_viewer.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/virtual_console.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/upcalls.h"

namespace {
constexpr size_t kMostKeys = 1024;

// How a run of the program ends, thrown from the console's hooks through
// the program's frames back to the harness: the keys ran out, or a key
// quit the program.
struct RunEnded {};

void KeysRanOut() { throw RunEnded{}; }
void ProgramEnded(int) { throw RunEnded{}; }

// The help file lives in memory and is opened by its name under
// /proc/self/fd, as a regular file, the one kind OpenHelpFile takes.
int helpFile = -1;
char helpPath[64];

bool WriteHelpFile(const uint8_t* text, size_t size) {
    if (ftruncate(helpFile, 0) != 0) return false;
    size_t written = 0;
    while (written < size) {
        ssize_t put = pwrite(helpFile, text + written, size - written, static_cast<off_t>(written));
        if (put <= 0) return false;
        written += static_cast<size_t>(put);
    }
    return OpenHelpFile(helpPath);
}

// The program's tables as start-up fills them, with every screen but the
// help viewer left out: their menus' items do nothing.
void StartProgram() {
    ConReset();
    BuildMenus();
    ClearShellUpcalls();
    ResetHelpViewer();
    shellUpcalls.showHelp = ShowHelp;
    HandlerTable[TOP_HELP] = HelpMenuHandler;
}

// The main loop's steps, and the commands they choose.
[[noreturn]] void RunMainLoop() {
    for (;;) {
        MenuKeyStep();
        if (HelpMode || !DispatchPending) continue;
        do {
            RedrawMenus();
            DispatchPending = false;
            HandlerTable[TopBar.current](FocusBar->key, FocusBar->extended);
        } while (DispatchPending);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (helpFile < 0) {
        helpFile = memfd_create("lens.hlp", MFD_CLOEXEC);
        if (helpFile < 0) std::abort();
        std::snprintf(helpPath, sizeof helpPath, "/proc/self/fd/%d", helpFile);
        ConSelectDriver(&virtualConsoleDriver);
        virtualKeysExhausted = KeysRanOut;
        platformExitHook = ProgramEnded;
    }
    if (size < 2) return 0;
    size_t keys = static_cast<size_t>(data[0] | data[1] << 8);
    if (keys > size - 2) keys = size - 2;
    if (keys > kMostKeys) keys = kMostKeys;
    if (!WriteHelpFile(data + 2 + keys, size - 2 - keys)) std::abort();
    VirtualClearKeys();
    VirtualPushBytes(std::string(reinterpret_cast<const char*>(data + 2), keys));
    StartProgram();
    try {
        ShowOpeningHelp(":head_doc");
        RunMainLoop();
    } catch (const RunEnded&) {
    }
    CloseHelpFile();
    return 0;
}
