/*
 * Drives the menus one key at a time. MenuKeyStep redraws, reads a key into the bar that has the
 * focus and lets it move the highlight, shift the focus, toggle help or raise DispatchPending,
 * which asks the caller to run a command. FocusBar, the current item of TopBar and SubmenuTable
 * together decide which bar a key acts on. The highlight colour is state as well: COLOUR_EXECUTING
 * marks a bar whose item is in progress, and taking it away is how a running command learns to
 * stop. RunPicker repeats the step with a picker put in a submenu's place.
 */
#include "shell/menu_engine.h"

#include <cstdio>

#include "platform/exit.h"
#include "platform/os.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "shell/title_line.h"
#include "shell/upcalls.h"

namespace {
constexpr uint8_t KEY_ENTER = 13, KEY_ESC = 27, KEY_QUESTION = 63;
constexpr uint8_t SCAN_F3 = 61, SCAN_LEFT = 75, SCAN_RIGHT = 77;

uint8_t NormalHighlight() { return HelpMode ? COLOUR_HELP_MODE : COLOUR_TEXT; }

// TopBar.current is used as an index without a check, so it must name a top item whenever the
// engine runs; BuildMenus sets it first.
MenuBar* CurrentSubmenu() { return SubmenuTable[TopBar.current]; }

// Left and Right wrap around the focus bar's items.
void MoveWithinBar(uint8_t scan) {
    int current = FocusBar->current;
    if (scan == SCAN_LEFT) {
        // From kNoItem (-1), Left goes to the last item and Right to item 0.
        current -= 1;
        if (current < 0) current = FocusBar->count - 1;
    } else {
        current += 1;
        if (current >= FocusBar->count) current = 0;
    }
    FocusBar->current = static_cast<int16_t>(current);
    SelectionChange = FocusBar == &TopBar ? 2 : 1;
}

// Extended keys that the engine itself consumes: F3, Left, Right.
bool HandleExtendedKey() {
    // Set before any matching, since MatchSubmenuItem compares the flag along with the key.
    FocusBar->extended = 1;
    switch (FocusBar->key) {
    case SCAN_F3:
        LeaveMenu(SCAN_F3);
        DrawTitleLine();
        return true;
    case SCAN_LEFT:
    case SCAN_RIGHT:
        MoveWithinBar(FocusBar->key);
        return true;
    default:
        return false;
    }
}

void SelectTopItem(uint8_t key) {
    for (int i = 0; i < TopBar.count; ++i) {
        if (TopBar.itemKey[i] != key) continue;
        // If the top bar itself has the focus, this clears its own current item, which is set
        // again three lines below.
        FocusBar->current = kNoItem;
        FocusBar = &TopBar;
        TopBar.highlightColour = NormalHighlight();
        TopBar.current = static_cast<int16_t>(i);
        SelectionChange = 2;
        return;
    }
    // An unmatched key still raises DispatchPending while a submenu or picker has the focus; in
    // RunPicker that closes the picker. On the top bar it is ignored.
    if (FocusBar != &TopBar) DispatchPending = true;
}

void ProcessKey() {
    uint8_t key = FocusBar->key;
    if (key == KEY_ENTER) {
        // Under C++17 rules the right side is evaluated first, so the key lands in the bar that
        // has the focus after the call.
        FocusBar->key = SelectHighlightedItem();
    } else if (key == KEY_ESC) {
        LeaveMenu(KEY_ESC);
    } else if (key == KEY_QUESTION) {
        ToggleHelpMode();
    } else if (MatchSubmenuItem()) {
        DispatchPending = true;
    } else {
        SelectTopItem(key);
    }
}

[[noreturn]] void Quit() {
    if (StartDirectory[0] != '\0') OsChangeDirectory(StartDirectory);
    SetCursorVisible(true);
    GotoRowColumn(kTitleLineRow, 1);
    PlatformExit(0);
}

void AskToQuit(uint8_t key) {
    GotoRowColumn(kTitleLineRow, 1);
    SetColour(COLOUR_MENU_HOT);
    WriteText(key == KEY_ESC ? "  <ESC>" : "  F3");
    SetColour(COLOUR_MENU);
    WriteText(" to quit  ");
    ClearToEndOfLine();
    bool extended = false;
    uint8_t answer = ReadWholeKey(&extended);
    // Only the same key pressed again quits. The extended flag has to match too: F3's scan code 61
    // is also the character '='.
    bool quit = key == KEY_ESC ? (!extended && answer == KEY_ESC) : (extended && answer == SCAN_F3);
    if (quit) Quit();
}

void RedrawWorkFrame() {
    SetColour(COLOUR_FRAME);
    WorkFrame();
}

void SetSubmenuHighlights(uint8_t colour) {
    // This also wipes COLOUR_EXECUTING from the bars in the table, so toggling help mode makes
    // CommandStillRuns false for their commands. The top bar keeps its executing colour unless it
    // has the focus.
    for (MenuBar* bar : SubmenuTable) bar->highlightColour = colour;
    if (FocusBar == &TopBar) TopBar.highlightColour = colour;
}
}  // namespace

void RedrawMenus() {
    DrawMenuBar(&TopBar);
    // Comes before the submenu is drawn, so that the drawing shows its result.
    if (OutputMenuIsCurrent()) UpdateCharsetItem();
    MenuBar* submenu = CurrentSubmenu();
    DrawMenuBar(submenu);
    DrawTitleLine();
    if (HelpMode) return;
    if (TopBar.current != TOP_OUTPUT && TopBar.current != TOP_HELP) shellUpcalls.redrawStatus();
    GotoRowColumn(kTitleRow, 2);
    SetColour(COLOUR_HEADER);
    ShowCentred(submenu->title);
}

int8_t MenuKeyStep() {
    RedrawMenus();
    DispatchPending = false;
    FocusBar->extended = 0;
    SelectionChange = 0;

    FocusBar->key = ReadKey();
    // Folding is done before the scan code is read, because PgUp's 73 equals 'I' and would turn
    // into 105.
    if (FocusBar->key >= 'A' && FocusBar->key <= 'Z') FocusBar->key = static_cast<uint8_t>(FocusBar->key + 32);
    bool consumed = false;
    if (FocusBar->key == 0) {
        FocusBar->key = ReadKey();
        consumed = HandleExtendedKey();
    }
    if (!consumed) ProcessKey();

    // Arriving at the Help item shows its topic even with help mode off; other selections do so
    // only in help mode.
    if (SelectionChange == 2 && TopBar.current == TOP_HELP)
        shellUpcalls.showHelp(":h.");
    else if (SelectionChange != 0 && HelpMode)
        ShowItemHelp();
    return static_cast<int8_t>(FocusBar->key);
}

bool MatchSubmenuItem() {
    MenuBar* submenu = CurrentSubmenu();
    for (int i = 0; i < submenu->count; ++i) {
        if (submenu->itemKey[i] != FocusBar->key || submenu->itemExtended[i] != FocusBar->extended) continue;
        SelectionChange = 1;
        // The order matters: if the top bar had the focus, it gets the normal colour here and the
        // executing one next. If a submenu had it, any executing mark is removed, which stops its
        // command.
        FocusBar->highlightColour = NormalHighlight();
        TopBar.highlightColour = COLOUR_EXECUTING;
        FocusBar = submenu;
        submenu->current = static_cast<int16_t>(i);
        submenu->key = submenu->itemKey[i];
        submenu->extended = submenu->itemExtended[i];
        return true;
    }
    return false;
}

uint8_t SelectHighlightedItem() {
    // Enter on the top bar only steps down to the submenu's first item; a second Enter dispatches.
    // On the PgUp item that returns 73 with extended set to 1.
    if (FocusBar == &TopBar) {
        TopBar.highlightColour = COLOUR_EXECUTING;
        FocusBar = CurrentSubmenu();
        FocusBar->current = 0;
        SelectionChange = 1;
        return KEY_ENTER;
    }
    DispatchPending = true;
    // A picker left with no current item closes on Enter and keeps that.
    if (static_cast<uint16_t>(FocusBar->current) >= FocusBar->count) {
        FocusBar->extended = 0;
        return 0;
    }
    FocusBar->extended = FocusBar->itemExtended[FocusBar->current];
    return FocusBar->itemKey[FocusBar->current];
}

void LeaveMenu(uint8_t key) {
    if (FocusBar != &TopBar) {
        // Each call goes back one level: a running command first loses only its colour, then a
        // picker returns to its owner, then a submenu to the top bar, and there the user is asked
        // about quitting. A picker keeps its current item, so the choice can still be read after
        // it closes.
        if (FocusBar->highlightColour == COLOUR_EXECUTING) {
            FocusBar->highlightColour = COLOUR_TEXT;
            return;
        }
        if (FocusBar == &TimePicker) {
            FocusBar = &OutputBar;
            return;
        }
        if (FocusBar == &ModePicker) {
            FocusBar = &ConfigBar;
            return;
        }
        FocusBar->current = kNoItem;
        FocusBar = &TopBar;
        TopBar.highlightColour = NormalHighlight();
        return;
    }
    AskToQuit(key);
}

// The work frame follows help mode: its marker arrows exist only while help
// mode is off. They go before the topic is shown, since the help viewer may
// wait for keys with the topic on the screen.
void ToggleHelpMode() {
    HelpMode = !HelpMode;
    if (HelpMode) {
        SetSubmenuHighlights(COLOUR_HELP_MODE);
        if (OutputMenuIsCurrent()) RedrawWorkFrame();
        ShowItemHelp();
        return;
    }
    SetSubmenuHighlights(COLOUR_TEXT);
    DispatchPending = false;
    if (OutputMenuIsCurrent()) {
        shellUpcalls.drawFrameList();
        if (shellUpcalls.detailOpen()) shellUpcalls.showDetail(0);
        RedrawWorkFrame();
    }
}

void ShowItemHelp() {
    char label[8];
    uint8_t top = TopBar.itemKey[TopBar.current];
    // Config's Appear gives ":c.a. " and no current item gives ":c. ". A scan code prints as its
    // character, so PgUp gives ":o.I. ".
    if (FocusBar != &TopBar && static_cast<uint16_t>(FocusBar->current) < FocusBar->count)
        std::snprintf(label, sizeof label, ":%c.%c. ", top, FocusBar->itemKey[FocusBar->current]);
    else
        std::snprintf(label, sizeof label, ":%c. ", top);
    shellUpcalls.showHelp(label);
}

// The step returns the key field of the bar that has the focus afterwards,
// which can be a stale 0 when the focus moved; a processed key must never
// read as "no key", or a long command would miss its stop.
int8_t PollKey() {
    if (!KeyWaiting()) return 0;
    int8_t key = MenuKeyStep();
    return key != 0 ? key : -1;
}

void RunPicker(MenuBar* picker, uint8_t ownerKey) {
    // ownerKey must be a key of the top bar; otherwise the search ends at the count, one past the
    // table's last slot.
    int slot = 0;
    while (slot < TopBar.count && TopBar.itemKey[slot] != ownerKey) ++slot;
    MenuBar* own = SubmenuTable[slot];
    SubmenuTable[slot] = picker;
    FocusBar = picker;
    while (FocusBar == picker) {
        MenuKeyStep();
        if (DispatchPending) LeaveMenu(LEAVE_PICKER);
    }
    // The key that closed the picker must not be dispatched as a command once the owner's bar is
    // back.
    DispatchPending = false;
    SubmenuTable[slot] = own;
}

bool CommandStillRuns(const MenuBar* bar, int16_t item) {
    // Esc fails the colour test through LeaveMenu; the letter of another top item fails the focus
    // test through SelectTopItem.
    return FocusBar == bar && bar->current == item && bar->highlightColour == COLOUR_EXECUTING;
}

void HelpMenuHandler(uint8_t key, uint8_t extended) {
    if (key == 'l' && extended == 0) ShowItemHelp();
}
