// The file prompt every file command opens its file through, with the
// chooser under its line input; the red error panel; the working directory
// shown in the chooser's heading and the Files title.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/data_file.h"

enum class FileMode : uint8_t { Read, Write };

// The line input's 80 characters and the extension the prompt may add.
constexpr size_t kFileNameLength = 84;
extern char CurrentFileName[kFileNameLength + 1];

// Shows the prompt and opens the named file: true with the file open and
// CurrentFileName set, false when the operator cancelled. A name without a
// dot gets the pattern's extension. A written file is the safe write of
// files/data_file.h: the command keeps it or drops it at its end.
bool OpenFilePrompt(const char* prompt, FileMode mode, const char* pattern, DataFile* file);

// The red panel: the message, the system's text for the error number, and
// a wait for a key.
void ShowFileError(const char* message, int error);

// Writes text at the cursor, cut where it would pass the work frame's
// right border.
void WriteWithinFrame(const char* text);

// The working directory in the program's form; empty when it cannot be
// read or has no such form.
void WorkingDirectory(char* text, size_t size);
