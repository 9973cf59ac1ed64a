/*
 * Holds the shell-wide state; both modes are read from the pickers at each call, so no copy can go
 * stale.
 */
#include "shell/options.h"

#include "capture/buffer_pool.h"
#include "filters/filter_table.h"
#include "shell/menus.h"

bool CharsetIsEbcdic = true;
OsDate CaptureDate;
char StartDirectory[kStartDirectorySize];

int16_t TimeMode() { return TimePicker.current; }
int16_t DecodeMode() { return ModePicker.current; }

void ResetAll() {
    ClearAllFilterTables();
    Bufclear();
    OsGetDate(&CaptureDate);
}
