/*
 * Asks for a file name until a file opens or the operator cancels, and supplies the message
 * helpers used around it. An answer goes from InputBuffer through CompleteName to OpenIn, and only
 * a successful open copies it to CurrentFileName, so a failed or cancelled prompt leaves the
 * former name there. After true the caller holds the open DataFile and has to close or finish it.
 */
#include "files/file_prompt.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/os.h"
#include "shell/line_input.h"
#include "shell/screen.h"

char CurrentFileName[kFileNameLength + 1];

namespace {
constexpr uint8_t COLOUR_PROMPT = 0x30, COLOUR_PANEL = 0x4F;
constexpr int kPromptRow = 19, kMessageRow = 20, kLastColumn = 79;

// The name as it is opened: without any dot it takes the pattern's
// extension ("*.log" gives ".log", "*.*" gives ".*").
void CompleteName(const char* typed, const char* pattern, char* name) {
    // `name` must hold kFileNameLength + 1 bytes: 80 typed characters and 4 of extension fill the
    // 84 places before the terminator. The pattern's first character is left out, so "trace" with
    // "*.log" becomes "trace.log".
    std::snprintf(name, kFileNameLength + 1, "%s", typed);
    if (std::strchr(typed, '.') == nullptr && pattern[0] != '\0') std::strncat(name, pattern + 1, 4);
}

int OpenIn(FileMode mode, const char* name, DataFile* file) {
    return mode == FileMode::Read ? DataFileOpenRead(file, name) : DataFileOpenWrite(file, name);
}
}  // namespace

void WriteWithinFrame(const char* text) {
    int row = 0, column = 0;
    GetRowColumn(&row, &column);
    // At column 70 there is room for 79 - 70 + 1 = 10 characters. The column is tested before the
    // cast, as a negative difference would turn into a huge size_t.
    size_t room = column <= kLastColumn ? static_cast<size_t>(kLastColumn - column + 1) : 0;
    size_t length = std::strlen(text);
    WriteChars(text, length < room ? length : room);
}

void WorkingDirectory(char* text, size_t size) {
    char disk[PATH_MAX];
    text[0] = '\0';
    // Emptied again on failure, whatever a failed conversion may have put there; `size` must be at
    // least 1.
    if (!OsGetCurrentDirectory(disk, sizeof disk) || !OsNameFromDisk(disk, text, size)) text[0] = '\0';
}

bool OpenFilePrompt(const char* prompt, FileMode mode, const char* pattern, DataFile* file) {
    SetCursorVisible(true);
    SetColour(COLOUR_TEXT);
    ClearWorkArea(0);
    bool opened = false;
    for (;;) {
        SetColour(COLOUR_PROMPT);
        GotoRowColumn(kMessageRow, 2);
        WriteText(" F3 to cancel, Enter to select active file, or manually specify file");
        ClearToEndOfLine();
        ClearLine(kPromptRow);
        WriteText(prompt);
        // A cancel leaves through the common end, so colour and cursor are restored and `opened`
        // is still false.
        if (LineInput(pattern) != 0) break;
        // An empty answer names nothing: nothing was highlighted.
        if (InputBuffer[0] == '\0') continue;
        char name[kFileNameLength + 1];
        CompleteName(InputBuffer, pattern, name);
        if (OpenIn(mode, name, file) == 0) {
            std::strcpy(CurrentFileName, name);
            opened = true;
            break;
        }
        SetColour(COLOUR_PANEL);
        ClearLine(kMessageRow);
        char message[kFileNameLength + 64];
        std::snprintf(message, sizeof message, " Unable to open file [%s] Any key ", name);
        WriteWithinFrame(message);
        ReadWholeKey();
    }
    SetColour(COLOUR_TEXT);
    SetCursorVisible(false);
    return opened;
}

void ShowFileError(const char* message, int error) {
    SetColour(COLOUR_PANEL);
    ClearWorkArea(0);
    ConBell();
    ClearLine(11);
    char text[256];
    std::snprintf(text, sizeof text, "%s: %s", message, OsErrorText(error));
    WriteWithinFrame(text);
    ClearLine(13);
    WriteText("  Any Key To Continue ");
    SetCursorVisible(true);
    ReadWholeKey();
    SetCursorVisible(false);
}
