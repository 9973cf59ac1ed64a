// The help viewer: a topic's title on row 2 and its text in the work area,
// 16 lines a page, paged with PgUp, PgDn, Home and End.
#pragma once

#include <cstdint>

// 0 after the topic was shown, 1 when the label was not found.
int16_t ShowHelp(const char* label);

// The same before the menus exist (the opening page at start-up): the
// paging keys come straight from the keyboard, and any other key closes the
// topic and is used up.
int16_t ShowOpeningHelp(const char* label);

// No viewer waiting: the state of a fresh start.
void ResetHelpViewer();
