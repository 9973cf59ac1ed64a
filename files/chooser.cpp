#include "files/chooser.h"

#include <cstdio>
#include <cstring>

#include "capture/pool_header.h"
#include "files/data_file.h"
#include "files/file_prompt.h"
#include "files/pool_file.h"
#include "platform/os.h"
#include "shell/line_input.h"
#include "shell/screen.h"

namespace {
constexpr uint8_t COLOUR_HEADING = 0x30, COLOUR_NAME = 0x0F, COLOUR_CHOSEN = 0x3F, COLOUR_PANEL = 0x4F;
constexpr int kFirstRow = 5, kLastGridRow = 17, kInfoRow = 18, kNamesPerRow = 8, kNameWidth = 8;
constexpr int kGridEntries = (kLastGridRow - kFirstRow + 1) * kNamesPerRow;
constexpr size_t kHeadingDirectory = 39, kShortenedTail = 36;

// Which entries of the last full scan are listed, by their number in the
// directory's order.
bool accepted[kAcceptanceEntries];

DataFile chooserFile;

enum class HeadRead { Read, NotOpened, Failed };

// The first 16 bytes of a file, the missing ones of a short file as zero,
// and its size and date.
HeadRead ReadHead(const char* name, uint8_t* head, OsFileInfo* info) {
    if (DataFileOpenRead(&chooserFile, name) != 0) return HeadRead::NotOpened;
    std::memset(head, 0, sizeof(PoolHeader));
    DataFileRead(&chooserFile, head, sizeof(PoolHeader));
    bool read = !chooserFile.failed && OsFileInformation(chooserFile.fd, info);
    DataFileClose(&chooserFile);
    return read ? HeadRead::Read : HeadRead::Failed;
}

// Files this program cannot have written are left out: a pool-file marker
// with a non-zero reserved byte.
bool Listable(const char* name) {
    uint8_t head[sizeof(PoolHeader)];
    OsFileInfo info{};
    if (ReadHead(name, head, &info) != HeadRead::Read) return false;
    return !(head[0] == POOL_MARKER && head[3] != 0);
}

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void DrawHeading(const char* pattern) {
    char directory[512];
    WorkingDirectory(directory, sizeof directory);
    char shown[kHeadingDirectory + 1];
    size_t length = std::strlen(directory);
    if (length <= kHeadingDirectory)
        std::strcpy(shown, directory);
    else
        std::snprintf(shown, sizeof shown, "...%s", directory + length - kShortenedTail);
    char heading[128];
    std::snprintf(heading, sizeof heading, "%s Files in Directory %s", pattern, shown);
    SetCursorVisible(false);
    SetColour(COLOUR_HEADING);
    GotoRowColumn(kTitleRow, 2);
    ShowCentred(heading);
    SetColour(COLOUR_NAME);
}

// The information line of the highlighted file and its name; false when
// it cannot be opened or read, and then it is not drawn.
bool DrawChosen(const char* name, bool* openFailureShown) {
    uint8_t head[sizeof(PoolHeader)];
    OsFileInfo info{};
    HeadRead read = ReadHead(name, head, &info);
    if (read == HeadRead::NotOpened) {
        int row = 0, column = 0;
        GetRowColumn(&row, &column);
        GotoRowColumn(kLastGridRow, 2);
        SetColour(COLOUR_PANEL);
        char message[128];
        std::snprintf(message, sizeof message, " UNABLE to OPEN file [%s]", name);
        WriteWithinFrame(message);
        ClearToEndOfLine();
        SetColour(COLOUR_NAME);
        GotoRowColumn(row, column);
        *openFailureShown = true;
        return false;
    }
    if (read == HeadRead::Failed) return false;
    unsigned major = 1, minor = 0, frameSize = kOldFrameSize;
    long frames = static_cast<long>(info.size / kOldRecordSize);
    if (head[0] == POOL_MARKER) {
        major = head[1];
        minor = head[2];
        frameSize = Word(head + 4);
        frames = Word(head + 8);
    }
    OsDate date{};
    OsTime time{};
    OsLocalDateTime(info.modified, &date, &time);
    char calendar[25];
    OsCalendarText(date, time, calendar);
    char line[128];
    std::snprintf(line, sizeof line, " Ver[%1u.%.2u] Frame Size[%4u] Frames[%5ld]      %s", major, minor, frameSize,
                  frames, calendar);
    int row = 0, column = 0;
    GetRowColumn(&row, &column);
    GotoRowColumn(kInfoRow, 2);
    SetColour(COLOUR_TEXT);
    WriteWithinFrame(line);
    ClearToEndOfLine();
    GotoRowColumn(row, column);
    return true;
}

struct Listing {
    int16_t selection;
    bool fullScan;
    int entries;  // directory entries seen
    int listed;   // names drawn or skipped in the grid
    bool openFailureShown;  // row 17 tells of the highlighted file
};

void DrawName(const char* name, int index, uint8_t colour) {
    GotoRowColumn(kFirstRow + index / kNamesPerRow, 4 + 9 * (index % kNamesPerRow));
    size_t length = std::strcspn(name, ".");
    SetColour(colour);
    WriteChars(name, length < kNameWidth ? length : kNameWidth);
}

bool ListEntry(const char* name, void* context) {
    auto& listing = *static_cast<Listing*>(context);
    if (listing.entries == kAcceptanceEntries || listing.listed == kGridEntries) return false;
    int number = listing.entries++;
    if (listing.fullScan) accepted[number] = std::strlen(name) <= kInputLength && Listable(name);
    if (!accepted[number]) return true;
    int index = listing.listed++;
    if (index != listing.selection) {
        DrawName(name, index, COLOUR_NAME);
        return true;
    }
    std::snprintf(ChooserSelection, sizeof ChooserSelection, "%s", name);
    if (DrawChosen(name, &listing.openFailureShown)) DrawName(name, index, COLOUR_CHOSEN);
    SetColour(COLOUR_NAME);
    return true;
}
}  // namespace

int16_t ChooseFile(const char* pattern, int16_t selection) {
    int row = 0, column = 0;
    GetRowColumn(&row, &column);
    DrawHeading(pattern);
    // Nothing highlighted names nothing: an earlier prompt's choice must
    // not answer this one.
    ChooserSelection[0] = '\0';
    Listing listing{selection, selection == 0, 0, 0, false};
    if (listing.fullScan) std::memset(accepted, 0, sizeof accepted);
    OsFindFiles(pattern, ListEntry, &listing);
    int lastRow = kFirstRow - 1;
    if (listing.listed > 0) {
        ClearToEndOfLine();
        lastRow = kFirstRow + (listing.listed - 1) / kNamesPerRow;
    }
    SetColour(COLOUR_TEXT);
    // The blank rows below the grid end above a message about the
    // highlighted file, which would otherwise go as soon as it was written.
    int lastCleared = listing.openFailureShown ? kLastGridRow - 1 : kLastGridRow;
    for (int clear = lastRow + 1; clear <= lastCleared; ++clear) ClearLine(clear);
    GotoRowColumn(row, column);
    SetCursorVisible(true);
    SetColour(COLOUR_HEADING);
    return static_cast<int16_t>(listing.listed - 1);
}
