// The menu engine: one step reads one key and processes it. The main loop
// calls it; long commands call it through PollKey; the pickers and the help
// viewer wait through it, so the menus stay live everywhere.
#pragma once

#include <cstdint>

#include "shell/menu_bar.h"

void RedrawMenus();
int8_t MenuKeyStep();
void LeaveMenu(uint8_t key);
void ToggleHelpMode();
void ShowItemHelp();
bool MatchSubmenuItem();
uint8_t SelectHighlightedItem();

// Runs one engine step when a key waits and returns its key; 0 at once
// when none waits.
int8_t PollKey();

// The key of LeaveMenu for a picker closed by a choice.
constexpr uint8_t LEAVE_PICKER = 255;

// Opens a picker in the slot of the top item with this key, runs the engine
// until the picker gives the focus back, and puts the menu's own bar back.
void RunPicker(MenuBar* picker, uint8_t ownerKey);

// A long command goes on only while its bar still has the focus, the item
// that started it is still current and the bar still shows it executing.
bool CommandStillRuns(const MenuBar* bar, int16_t item);

// The Help menu's handler: LpduDef shows its topic.
void HelpMenuHandler(uint8_t key, uint8_t extended);
