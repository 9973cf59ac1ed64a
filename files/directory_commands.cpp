#include "files/directory_commands.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "files/file_prompt.h"
#include "platform/os.h"
#include "shell/line_input.h"
#include "shell/menus.h"
#include "shell/screen.h"

namespace {
constexpr uint8_t COLOUR_PANEL = 0x4F, COLOUR_BRIGHT = 0x0F;
constexpr uint8_t KEY_ENTER = 13, KEY_ESC = 27, SCAN_F3 = 61;
constexpr int kConfirmRow = 11;
constexpr size_t kConfirmWidth = 77;  // columns 3 to 79

bool ChangeTo(const char* typed) {
    char disk[PATH_MAX];
    return OsNameToDisk(typed, disk, sizeof disk) && OsChangeDirectory(disk);
}

// The file's name in full before it goes: a text too long for row 11
// between column 3 and the border goes on in row 12.
void ShowToBeDeleted(const char* text) {
    size_t length = std::strlen(text);
    int row = kConfirmRow;
    for (size_t at = 0; at == 0 || at < length; at += kConfirmWidth, ++row) {
        char piece[kConfirmWidth + 1];
        std::snprintf(piece, sizeof piece, "%s", text + at);
        GotoRowColumn(row, 3);
        ShowCentred(piece);
    }
}

// The confirmation: true for Enter, false for Esc or F3.
bool Confirmed() {
    for (;;) {
        ClearWorkArea(0);
        char text[kFileNameLength + 32];
        std::snprintf(text, sizeof text, "FILE TO BE DELETED  :  %s", CurrentFileName);
        SetColour(COLOUR_WARNING);
        ShowToBeDeleted(text);
        GotoRowColumn(14, 3);
        SetColour(COLOUR_TEXT);
        ShowCentred("<ESC> to cancel, <enter> to execute ");
        bool extended = false;
        uint8_t key = ReadWholeKey(&extended);
        if (!extended && key == KEY_ENTER) return true;
        if ((!extended && key == KEY_ESC) || (extended && key == SCAN_F3)) return false;
    }
}
}  // namespace

void ChangeDirectory() {
    SetCursorVisible(true);
    SetColour(COLOUR_TEXT);
    ClearWorkArea(0);
    for (;;) {
        SetColour(COLOUR_TEXT);
        ClearLine(18);
        GotoRowColumn(20, 2);
        WriteText(" F3 to cancel ");
        ClearToEndOfLine();
        ClearLine(19);
        WriteText(" Enter New Working Directory : ");
        if (LineInput("") != 0 || ChangeTo(InputBuffer)) break;
        SetColour(COLOUR_PANEL);
        ClearLine(20);
        char message[kInputLength + 64];
        std::snprintf(message, sizeof message, " Unable to change working dir to [%s] Any key ", InputBuffer);
        WriteWithinFrame(message);
        ReadWholeKey();
    }
    char directory[512];
    WorkingDirectory(directory, sizeof directory);
    SetFilesTitleDirectory(directory);
    SetCursorVisible(false);
}

void EraseFile() {
    // Static because a DataFile carries a 64 KiB buffer and two path arrays, a heavy load for the
    // stack.
    static DataFile file;
    while (OpenFilePrompt(" Specify ASCII DOS file Name to save database : ", FileMode::Read, "*.*", &file)) {
        bool erase = Confirmed();
        DataFileClose(&file);
        // Declining leads back to the file prompt; only cancelling that prompt leaves the command.
        if (!erase) continue;
        if (!OsDeleteFile(CurrentFileName)) {
            GotoRowColumn(20, 3);
            SetColour(COLOUR_WARNING);
            WriteText("CANNOT DELETE FILE ");
        } else {
            GotoRowColumn(19, 3);
            SetColour(COLOUR_BRIGHT);
            WriteText("FILE DELETED SUCCESSFULLY");
            GotoRowColumn(20, 3);
            SetColour(COLOUR_TEXT);
            WriteText("Press Any Key ");
        }
        ReadWholeKey();
    }
}
