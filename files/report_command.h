// The ASCII command: the report's dialogue and the report of the held
// frames.
#pragma once

#include <cstdint>

#include "files/report.h"

constexpr int16_t EXPORT_FIELD_SIZE = 0, EXPORT_FIELD_EBCDIC = 1, EXPORT_FIELD_ASCII = 2,
                  EXPORT_FIELD_TYPING = 3;

void DrawExportDialog(int16_t field);
void ExportReport();

// The report's page as the frame list stands: its modes and Marked
// reference, the column header in `columnHeader`, the date and time of
// now. The report measures Relative time from the frames it writes, never
// from the list's appear marks (a trace or a Get since the list was last
// entered has changed the frames), and leaves those marks as they are.
ReportPage CurrentReportPage(char* columnHeader);
