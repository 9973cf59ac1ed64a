// The ASCII command: the report's dialogue and the report of the held
// frames.
#pragma once

#include <cstdint>

#include "files/report.h"

constexpr int16_t EXPORT_FIELD_SIZE = 0, EXPORT_FIELD_EBCDIC = 1, EXPORT_FIELD_ASCII = 2,
                  EXPORT_FIELD_TYPING = 3;

void DrawExportDialog(int16_t field);
void ExportReport();

// The report's page as the frame list stands: its modes and references,
// the appear marks set afresh (a trace or a Get since the list was last
// entered has changed the frames), the column header in `columnHeader`,
// the date and time of now.
ReportPage CurrentReportPage(char* columnHeader);
