// The ASCII command: the report's dialogue and the report of the held
// frames.
#pragma once

#include <cstdint>

constexpr int16_t EXPORT_FIELD_SIZE = 0, EXPORT_FIELD_EBCDIC = 1, EXPORT_FIELD_ASCII = 2,
                  EXPORT_FIELD_TYPING = 3;

void DrawExportDialog(int16_t field);
void ExportReport();
