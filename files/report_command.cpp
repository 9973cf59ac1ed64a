/*
 * Runs the export of the held frames as a text report, from the file prompt through a three-field
 * dialogue to the finished file. The dialogue edits exportSettings in place, so a value changed
 * before Esc or F3 stays changed, and report.cpp reads the same settings while it writes.
 * ExportReport opens the file first, then runs the dialogue, writes the head and the frames, and
 * finishes the file last.
 */
#include "files/report_command.h"

#include <cstdio>
#include <cstring>

#include "capture/buffer_pool.h"
#include "capture/frames_received.h"
#include "display/column_header.h"
#include "display/frame_list_state.h"
#include "files/file_prompt.h"
#include "files/report.h"
#include "shell/menu_engine.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "shell/upcalls.h"

namespace {
constexpr uint8_t COLOUR_DIALOG = 0x0C, COLOUR_FIELD = 0x30;
constexpr uint8_t KEY_TAB = 9, KEY_BACKSPACE = 8, KEY_ENTER = 13, KEY_ESC = 27;
// These are compared only with the byte read after a key of 0: as a first byte, 75 would be the
// letter K.
constexpr uint8_t SCAN_SHIFT_TAB = 15, SCAN_F3 = 61, SCAN_UP = 72, SCAN_LEFT = 75, SCAN_RIGHT = 77, SCAN_DOWN = 80;
constexpr int kSizeDigits = 7;  // the seventh digit ends the typing, the size unchanged

DataFile reportFile;

// The flags choose the character columns of a dump, so with a size of 0 the row is blanked
// instead.
void DrawFlag(int row, const char* label, bool chosen, uint8_t flag) {
    SetColour(COLOUR_DIALOG);
    GotoRowColumn(row, 5);
    if (exportSettings.dumpLimit == 0) {
        ClearToEndOfLine();
        return;
    }
    WriteText(label);
    if (chosen) SetColour(COLOUR_FIELD);
    WriteText(exportSettings.columns & flag ? "Y" : "N");
}

// Each flag is changed alone: with both set (0x03), N on EBCDIC leaves 0x02. Other keys change
// nothing.
void SetFlag(uint8_t flag, uint8_t key) {
    if (key == 'y' || key == 'Y') exportSettings.columns |= flag;
    if (key == 'n' || key == 'N') exportSettings.columns = static_cast<uint8_t>(exportSettings.columns & ~flag);
}

// The size typed after a first digit; the size is kept on Esc or a
// seventh digit.
void TypeSize(uint8_t first) {
    // The typing field is drawn as seven blanks with the cursor on the first, so the old size is
    // gone before the first digit appears.
    DrawExportDialog(EXPORT_FIELD_TYPING);
    SetColour(COLOUR_FIELD);
    char digits[kSizeDigits + 1] = {static_cast<char>(first)};
    int count = 1;
    WriteChars(digits, 1);
    for (;;) {
        uint8_t key = ReadKey();
        if (key >= '0' && key <= '9') {
            digits[count++] = static_cast<char>(key);
            WriteChars(reinterpret_cast<const char*>(&key), 1);
            if (count == kSizeDigits) return;
        } else if (key == KEY_BACKSPACE) {
            if (count == 0) continue;
            int row = 0, column = 0;
            GetRowColumn(&row, &column);
            // Writing the blank moves the cursor on, so it is set back twice: once to erase the
            // digit, once to take the next one there.
            GotoRowColumn(row, column - 1);
            WriteChars(" ", 1);
            GotoRowColumn(row, column - 1);
            --count;
        } else if (key == KEY_ENTER || key == 0) {
            // An extended key ends the typing as Enter does. Its second byte is read here, or
            // RunDialog would take it for a key of its own.
            if (key == 0) ReadKey();
            break;
        } else if (key == KEY_ESC) {
            return;
        }
    }
    // Read at 32 bits: a size typed beyond 16 bits is still above the frame size.
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + static_cast<uint32_t>(digits[i] - '0');
    // With frames of 1514 bytes, 65537 gives 1514; cut to 16 bits before the comparison it would
    // give 1. With all digits erased the value is 0, which means summary lines only.
    exportSettings.dumpLimit = static_cast<uint16_t>(value < bufferPool.frameSize ? value : bufferPool.frameSize);
}

// Adding 3 keeps the dividend from going negative: from field 0 a step of -1 gives 2 % 3 = 2, and
// from 2 a step of 1 gives 0.
int16_t Step(int16_t field, int16_t by) { return static_cast<int16_t>((field + by + 3) % 3); }

// The dialogue: true to write the report, false when it was abandoned.
bool RunDialog() {
    int16_t field = EXPORT_FIELD_SIZE;
    for (;;) {
        DrawExportDialog(field);
        uint8_t key = ReadKey();
        if (key == 0) {
            uint8_t scan = ReadKey();
            if (scan == SCAN_F3) return false;
            if (scan == SCAN_RIGHT || scan == SCAN_DOWN) field = Step(field, 1);
            if (scan == SCAN_SHIFT_TAB || scan == SCAN_UP || scan == SCAN_LEFT) field = Step(field, -1);
            continue;
        }
        if (key == KEY_ENTER) return true;
        if (key == KEY_ESC) return false;
        if (key == KEY_TAB) field = Step(field, 1);
        else if (field == EXPORT_FIELD_EBCDIC) SetFlag(EXPORT_EBCDIC, key);
        else if (field == EXPORT_FIELD_ASCII) SetFlag(EXPORT_ASCII, key);
        else if (key >= '0' && key <= '9') TypeSize(key);
    }
}

// WriteReportFrames calls this after every 8 frames visited, so the count includes frames the
// appear filters leave out.
bool Progress(uint32_t visited) {
    ShowFramesReceivedAs(visited);
    if (PollKey() != 0) return false;  // any key stops the report
    shellUpcalls.redrawStatus();
    return true;
}
}  // namespace

// The page keeps a pointer to the caller's buffer, which must hold the whole header text and
// outlive the page. Header and context take the same decode mode, so the columns fit the summary
// lines.
ReportPage CurrentReportPage(char* columnHeader) {
    std::strcpy(columnHeader, BuildColumnHeader(DecodeMode()).text);
    ReportPage page{ListSummaryContext(DecodeMode(), TimeMode()), columnHeader, CaptureDate, {}, {}};
    OsGetDate(&page.date);
    OsGetTime(&page.time);
    return page;
}

void DrawExportDialog(int16_t field) {
    SetColour(COLOUR_DIALOG);
    GotoRowColumn(9, 5);
    WriteText("Maxmimum Frame size :  ");
    if (field == EXPORT_FIELD_SIZE || field == EXPORT_FIELD_TYPING) SetColour(COLOUR_FIELD);
    char value[16];
    if (field == EXPORT_FIELD_TYPING)
        std::strcpy(value, "       ");
    else
        std::snprintf(value, sizeof value, "%7d", exportSettings.dumpLimit);
    WriteText(value);
    SetColour(COLOUR_DIALOG);
    if (exportSettings.dumpLimit == 0) WriteText("   [Frame header info only]");
    ClearToEndOfLine();
    DrawFlag(11, "EBCDIC [Y/N] :  ", field == EXPORT_FIELD_EBCDIC, EXPORT_EBCDIC);
    DrawFlag(13, "ASCII  [Y/N] :  ", field == EXPORT_FIELD_ASCII, EXPORT_ASCII);
    SetColour(COLOUR_DIALOG);
    GotoRowColumn(20, 5);
    WriteText("Specify storage paramters <ENTER> to proceed     (F3/<Esc> to abort)");
    // The cursor column is the label's start plus its length: 5 + 23 = 28 for the size, 5 + 16 =
    // 21 for the flags.
    if (field == EXPORT_FIELD_SIZE || field == EXPORT_FIELD_TYPING) GotoRowColumn(9, 28);
    if (field == EXPORT_FIELD_EBCDIC) GotoRowColumn(11, 21);
    if (field == EXPORT_FIELD_ASCII) GotoRowColumn(13, 21);
}

void ExportReport() {
    if (!OpenFilePrompt(" Specify ASCII DOS file Name to save database : ", FileMode::Write, "*.asc", &reportFile))
        return;
    ShowFramesReceivedAs(0);
    SetColour(COLOUR_TEXT);
    ClearWorkArea(0);
    SetCursorVisible(true);
    if (!RunDialog()) {
        // Abandoned: a new name stays behind as an empty file, an existing
        // file as it was.
        DataFileFinish(&reportFile, !reportFile.targetExisted);
        ShowPoolFramesReceived();
        SetCursorVisible(false);
        return;
    }
    SetCursorVisible(false);
    char columnHeader[128];
    ReportPage page = CurrentReportPage(columnHeader);
    WriteReportHead(&reportFile, page);
    shellUpcalls.redrawStatus();
    ReportStatus status = WriteReportFrames(&reportFile, page, Progress);
    // A report stopped by a key is finished like a whole one and keeps the frames written so far.
    // After a write error the first finish is skipped, and only the one with false runs.
    if (status == ReportStatus::WriteError || !DataFileFinish(&reportFile, true)) {
        DataFileFinish(&reportFile, false);
        ShowFileError("  Write Error storing ASCII Buffer Pool ", reportFile.error);
    }
    ShowPoolFramesReceived();
}
