/*
 * Connects the file prompt with the filter-set reader and writer and shows the operator any
 * failure. Both commands work on the one static setFile, so each ends it before returning: storing
 * with DataFileFinish, fetching with DataFileClose.
 */
#include "files/filter_set_commands.h"

#include <cstdio>

#include "files/file_prompt.h"
#include "files/filter_set_file.h"
#include "shell/screen.h"

namespace {
DataFile setFile;
}  // namespace

void StoreFilterSet() {
    if (!OpenFilePrompt(" Specify filter.save DOS file Name to put :", FileMode::Write, "*.fil", &setFile)) return;
    bool written = WriteFilterSet(&setFile);
    // A failed write skips the keeping; that failure or one in the keeping itself drops the
    // temporary, and the target stays as it was.
    if (!written || !DataFileFinish(&setFile, true)) {
        DataFileFinish(&setFile, false);
        ShowFileError("  Write Error storing Filter Set ", setFile.error);
    }
}

void FetchFilterSet() {
    if (!OpenFilePrompt(" Specify filter.save DOS file Name to get :", FileMode::Read, "*.fil", &setFile)) return;
    int64_t size = DataFileSize(&setFile);
    ReadFilterSet(&setFile);
    if (setFile.failed) {
        ShowFileError("  Read Error installing Filter Set ", setFile.error);
    } else if (size != static_cast<int64_t>(kFilterSetSize)) {
        char message[96];
        std::snprintf(message, sizeof message,
                      " Filter set file of %ld bytes, not 3120: loaded as far as it goes, any key ",
                      static_cast<long>(size));
        SetColour(COLOUR_WARNING);
        ClearLine(20);
        WriteWithinFrame(message);  // a size of many digits would pass the border
        ReadWholeKey();
    }
    DataFileClose(&setFile);
}
