// The ASCII report of the held frames: a title with the date, a rule, the
// column header and one summary line a frame, or with dumps a header, a
// summary, a length and time line and the hex rows of every frame. Only
// the frames that pass the appear filters are written. Screen-free: the
// command gives the modes and the column header the frame list uses.
#pragma once

#include <cstdint>

#include "display/summary_context.h"
#include "files/data_file.h"
#include "platform/os.h"

constexpr uint8_t EXPORT_EBCDIC = 0x01;
constexpr uint8_t EXPORT_ASCII = 0x02;

struct ExportSettings {
    uint16_t dumpLimit;  // bytes of each frame dumped; 0 = summary lines only
    uint8_t columns;     // EXPORT_EBCDIC, EXPORT_ASCII
    // Each frame as its detail view shows it (`lens report --detail`): in
    // a mode with decoded lines those in place of the dump's rows, under
    // the same head lines; else the dump. The Files menu never sets it.
    bool detail = false;
};
extern ExportSettings exportSettings;

// What the report shows besides the pool: the frame list's modes and
// references, its column header text, the capture date of the frame times
// and the moment of the title.
struct ReportPage {
    SummaryContext context;
    const char* columnHeader;
    OsDate captureDate;
    OsDate date;
    OsTime time;
};

// Called after every 8 frames visited; false ends the report there.
using ReportProgress = bool (*)(uint32_t visited);

enum class ReportStatus { Written, Stopped, WriteError };

// The title, the rule and the column header or the first line of dashes.
bool WriteReportHead(DataFile* file, const ReportPage& page);
// One frame as the report shows it: with dumps its column header, its
// summary line and its dump (or its decoded lines); else the summary line.
bool WriteReportFrame(DataFile* file, uint16_t index, const ReportPage& page);
// The held frames in display order, those that pass the appear filters.
ReportStatus WriteReportFrames(DataFile* file, const ReportPage& page, ReportProgress progress);
