#include "app/startup.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "adapter/adapter.h"
#include "adapter/etherlink/etherlink.h"
#include "adapter/expression/capture_expression.h"
#include "adapter/simulated/simulated_segment.h"
#include "adapter/simulated/wire_feed.h"
#include "adapter/source_notice.h"
#include "capture/buffer_pool.h"
#include "capture/expression_shown.h"
#include "capture/receive.h"
#include "capture/pool_header.h"
#include "capture/pool_setup.h"
#include "capture/reset_menu.h"
#include "capture/status_screen.h"
#include "capture/xecute_menu.h"
#include "display/detail_view.h"
#include "display/frame_list.h"
#include "files/chooser.h"
#include "files/files_menu.h"
#include "filters/config_menu.h"
#include "help/help_file.h"
#include "help/help_viewer.h"
#include "platform/console.h"
#include "platform/machine/machine.h"
#include "platform/machine/wire.h"
#include "platform/os.h"
#include "app/command_line.h"
#include "app/privileged_start.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "shell/upcalls.h"

namespace {
// The emulated machine with the card, its wire carrying the chosen feed,
// and the card's driver as the frame source. With the screen about to be
// the program's, the driver's notices go only into its failure text.
void StartEmulatedCard(bool withScreen) {
    const FrameSourceChoice& choice = frameSourceChoice;
    double speed = choice.wireFeed == &simulatedWireFeed ? simulatedSpeedFactor : choice.wireSpeed;
    // What the wire says of its feed is the source notice of the status
    // screen, as a host source's would be.
    StopWire();
    if (withScreen) {
        wireFeedReport = [](const char* text) {
            if (text[0] == '\0') ClearSourceNotice();
            else SetSourceNotice(text);
        };
    } else {
        // On a terminal the line first ends the progress line it follows.
        wireFeedReport = [](const char* text) {
            if (text[0] != '\0')
                std::fprintf(stderr, "%s%s: %s\n", isatty(STDERR_FILENO) == 1 ? "\n" : "", MessageName(), text);
        };
    }
    StartEmulatedMachine(choice.wireFeed, speed);
    EtherlinkForgetState();
    etherlinkNoticesToStandardError = !withScreen;
    SelectAdapterDriver(&etherlinkDriver);
}

void ChooseFrameSource(bool withScreen) {
    receiveSide = {ReceiveFramesLost, RingHasRoom, WaitForRoom, ReceiveBatchBegins, ReceiveBatchEnds, ReceiveBytesKept,
                   ReceiveSourceWaits, ReceiveFrameTime};
    if (adapterDriver != nullptr) return;  // a source the command line or a test chose
    if (frameSourceChoice.kind == FRAME_SOURCE_CARD) StartEmulatedCard(withScreen);
    else SelectAdapterDriver(&simulatedSegmentDriver);
}

// Every call the shell makes upward, and every menu's handler.
void FillTables() {
    ClearShellUpcalls();
    ResetHelpViewer();
    shellUpcalls.showHelp = ShowHelp;
    shellUpcalls.redrawStatus = DrawStatusScreen;
    shellUpcalls.enterFrameList = EnterFrameList;
    shellUpcalls.drawFrameList = DrawFrameListPage;
    shellUpcalls.showDetail = ShowDetail;
    shellUpcalls.detailOpen = [] { return frameList.detailOpen; };
    shellUpcalls.cursorLine = [] { return frameList.cursorLine; };
    shellUpcalls.chooseFile = ChooseFile;
    poolClearedHook = [] { frameList.pageLines = 0; };
    frameList = {};
    HandlerTable[TOP_OUTPUT] = FrameListKey;
    HandlerTable[TOP_XECUTE] = XecuteMenuHandler;
    HandlerTable[TOP_CONFIG] = ConfigMenuHandler;
    HandlerTable[TOP_RESET] = ResetMenuHandler;
    HandlerTable[TOP_FILES] = FilesMenuHandler;
    HandlerTable[TOP_HELP] = HelpMenuHandler;
    SetExpressionShown(CaptureExpressionText());
    ChooseFrameSource(true);
}

void TakeScreen() {
    ConWriteStandardOutput("\x1b[2J");
    if (ConIsMonochrome()) {
        ConWriteStandardOutput("No graphics mode available, any key to continue");
        ReadWholeKey();
    }
    ConOpen();
}

void RecordDirectories() {
    char directory[4096];
    bool known = OsGetCurrentDirectory(directory, sizeof directory);
    SetFilesTitleDirectory(known ? directory : "");
    StartDirectory[0] = '\0';
    if (known && std::strlen(directory) < kStartDirectorySize) std::strcpy(StartDirectory, directory);
}

void PaintFixedRows() {
    SetColour(COLOUR_HEADER);
    for (int row = 1; row <= 4; ++row) ClearLine(row);
    SetColour(COLOUR_MENU);
    for (int row = kSubmenuRow; row <= kTitleLineRow; ++row) ClearLine(row);
}

}  // namespace

void StartSourceWithoutScreen() { ChooseFrameSource(false); }

void StartUp() {
    ConReset();
    BuildMenus();
    FillTables();
    CharsetIsEbcdic = true;
    traceState = TRACE_IDLE;
    TakeScreen();
    OpenDefaultHelpFile();
    SetCursorVisible(false);
    // Paged, when it is long, before anything else is drawn over it.
    if (ShowOpeningHelp(":head_doc") != 0) {
        SetColour(COLOUR_HEADER);
        ClearWorkArea(0);
    }
    RecordDirectories();
    PaintFixedRows();
    StampPoolHeader();
    MeasureFarMemory();
    SetUpPool();
    SetColour(COLOUR_FRAME);
    WorkFrame();
    SetColour(COLOUR_HEADER);
    HeaderFrame();
    ResetAll();
}

namespace {
// A command interrupted by the choice of another item of its own menu hands
// over to that item at once.
void RunCommand() {
    TopBar.highlightColour = COLOUR_EXECUTING;
    FocusBar->highlightColour = COLOUR_EXECUTING;
    do {
        RedrawMenus();
        DispatchPending = false;
        HandlerTable[TopBar.current](FocusBar->key, FocusBar->extended);
    } while (DispatchPending);
    FocusBar->highlightColour = COLOUR_TEXT;
}
}  // namespace

void MainLoop() {
    for (;;) {
        MenuKeyStep();
        if (HelpMode || !DispatchPending) continue;
        RunCommand();
    }
}

void RunLens() {
    StartUp();
    MainLoop();
}

int LensMain(int argc, char** argv) {
    // A write past the file-size limit fails with EFBIG and is told as any
    // failed write, its temporary removed; the signal would end the program
    // with the temporary left and, on the screen, the held frames lost.
    std::signal(SIGXFSZ, SIG_IGN);
    switch (ParseCommandLine(argc, argv)) {
    case COMMAND_LINE_DONE: return 0;
    case COMMAND_LINE_BAD: return 2;
    case COMMAND_LINE_SUBCOMMAND: return SubcommandStatus();
    case COMMAND_LINE_RUN: break;
    }
    // Refused before anything reaches the terminal, which stays as it was.
    char reason[160];
    if (!ConUsable(reason, sizeof reason)) {
        std::fprintf(stderr, "lens: %s\n", reason);
        return 2;
    }
    char message[1100];  // a source message and the words around it
    if (!OpenSourceAndDropPrivileges(message, sizeof message)) {
        std::fprintf(stderr, "lens: %s\n", message);
        return 2;
    }
    RunLens();
}
