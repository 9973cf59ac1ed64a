// The menus: the top bar, the six submenu bars, the two pickers, and the
// engine state that says which bar has the focus and what runs next.
#pragma once

#include <cstdint>

#include "shell/menu_bar.h"

// The top items, in top-bar order: the index of a menu everywhere.
enum TopItem : int {
    TOP_OUTPUT = 0,
    TOP_XECUTE = 1,
    TOP_CONFIG = 2,
    TOP_FILES = 3,
    TOP_RESET = 4,
    TOP_HELP = 5,
    TOP_COUNT = 6,
};

// A command handler: the item's key and the extended flag.
using CommandHandler = void (*)(uint8_t key, uint8_t extended);

extern MenuBar TopBar;
extern MenuBar OutputBar, XecuteBar, ConfigBar, FilesBar, ResetBar, HelpBar;
extern MenuBar TimePicker, ModePicker;

extern MenuBar* SubmenuTable[TOP_COUNT];
extern CommandHandler HandlerTable[TOP_COUNT];
extern MenuBar* FocusBar;
extern bool DispatchPending;
extern uint8_t SelectionChange;  // 0 nothing, 1 within a submenu, 2 the top item
extern bool HelpMode;

// Start-up's building of the bars: captions, colours, the Output bar's key
// items, the narrowed Reset bar, Config current on the top bar, the pickers
// on their first item, the titles, the focus on the top bar, and every
// handler slot doing nothing. Also clears the engine state.
void BuildMenus();

// The Files title: "Log Mode - Working Directory " and the directory, which
// is left out when it is longer than 29 characters.
void SetFilesTitleDirectory(const char* directory);

// The Output title's first three characters follow the decode mode.
void SetOutputTitlePrefix(const char* prefix);

bool OutputMenuIsCurrent();
