#include "files/pool_commands.h"

#include "capture/buffer_pool.h"
#include "capture/frames_received.h"
#include "files/file_prompt.h"
#include "files/pool_file.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "shell/upcalls.h"

namespace {
constexpr const char* kReadError = "  Read Error installing Buffer Pool ";
constexpr const char* kWriteError = "  Write Error storing Buffer Pool ";
constexpr uint8_t COLOUR_PANEL = 0x4F;

DataFile poolFile;
int16_t commandItem = 0;  // the Files item that started the command

// A key that took the Files bar away stops the command; else the status
// screen shows the progress.
bool GoOn() {
    if (PollKey() != 0 && !CommandStillRuns(&FilesBar, commandItem)) return false;
    shellUpcalls.redrawStatus();
    return true;
}

bool PutProgress(uint16_t index) {
    ShowFramesReceivedAs(index);
    return GoOn();
}

bool GetProgress(uint16_t) { return GoOn(); }

void Refuse(const char* message) {
    SetColour(COLOUR_PANEL);
    ClearLine(20);
    WriteText(message);
    ReadWholeKey();
}
}  // namespace

void SavePoolFile() {
    if (!OpenFilePrompt(" Specify Database.save DOS file Name to put :  ", FileMode::Write, "*.log", &poolFile)) return;
    commandItem = FilesBar.current;
    // Before the first record the line shows where the pool stands, as it
    // would with the passes put aside: the index of the next frame.
    ShowFramesReceivedAs(bufferPool.nextIndex);
    shellUpcalls.redrawStatus();
    // Frames their source stamped carry their own date, which Get reads
    // back from the file's; the card's are dated when they are put.
    if (stampedPoolDate.known) DateSavedPool(&poolFile, stampedPoolDate.date);
    PoolSaveStatus status = SavePoolRecords(&poolFile, PutProgress);
    // A stop by key keeps what was written, as a whole file.
    if (status == PoolSaveStatus::WriteError || !DataFileFinish(&poolFile, true)) {
        DataFileFinish(&poolFile, false);
        ShowFileError(kWriteError, poolFile.error);
    }
    ShowPoolFramesReceived();
}

void LoadPoolFile() {
    if (!OpenFilePrompt(" Specify Database.save DOS file Name to get :  ", FileMode::Read, "*.log", &poolFile)) return;
    PoolFileLayout layout{};
    // Nothing of the pool changes before the file is known to load.
    switch (ReadPoolFileLayout(&poolFile, &layout)) {
    case PoolLoadStatus::HeaderError: ShowFileError(kReadError, poolFile.error); break;
    case PoolLoadStatus::OldFileSmallPool:
        Refuse(" Unable to accept VER 1.0 files with frame size < 32 bytes, any key ");
        break;
    case PoolLoadStatus::Damaged:
        Refuse(" Unable to accept file: damaged header or shorter than 16 bytes, any key ");
        break;
    default:
        ReadFileDate(CurrentFileName, &CaptureDate);
        commandItem = FilesBar.current;
        if (LoadPoolRecords(&poolFile, layout, GetProgress) == PoolLoadStatus::ReadError)
            ShowFileError(kReadError, poolFile.error);
        break;
    }
    DataFileClose(&poolFile);
}
