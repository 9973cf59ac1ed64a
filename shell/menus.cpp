/*
 * Holds the bars and the engine state that the menu code shares, and fills them at start-up from a
 * table of captions and titles. BuildMenus has to run before the engine's first step, as it sets
 * the submenu and handler slots and the current top item. The Output and Files titles are writable
 * buffers to which the bars point, so the setters change what is shown without touching a bar.
 */
#include "shell/menus.h"

#include <cstring>

#include "shell/screen.h"

MenuBar TopBar;
MenuBar OutputBar, XecuteBar, ConfigBar, FilesBar, ResetBar, HelpBar;
MenuBar TimePicker, ModePicker;

MenuBar* SubmenuTable[TOP_COUNT];
CommandHandler HandlerTable[TOP_COUNT];
MenuBar* FocusBar = &TopBar;
bool DispatchPending = false;
uint8_t SelectionChange = 0;
bool HelpMode = false;

namespace {
// The Output caption ends in the arrow keys' pictures (24 up, 25 down) and
// blanks where the character-set item appears while a detail is shown.
constexpr char kOutputCaption[] =
    "  Number    Locate    Time      Detail    PgUp PgDn Home End \x18 \x19              ";
// The character-set item starts at 68 and is 10 wide, so the caption has to reach exactly 78.
static_assert(sizeof kOutputCaption - 1 == 78);

constexpr char kResetCaption[] =
    "  Appear    Hi-lite   Locate    Trace     Start     End       Global    Buf     ";
// The eighth cell starts at 70; 70 and a width of 6 make 76.
constexpr uint16_t kResetLength = 76;
constexpr uint16_t kResetLastWidth = 6;

// One row a menu: its bar, its caption, its title.
struct MenuSpec {
    MenuBar* bar;
    const char* caption;
    const char* title;
};

char outputTitle[] = "LLC Frame Display Mode";
char filesTitle[60] = "Log Mode - Working Directory ";
// The fixed text and the longest directory take 29 characters each; with the terminator that is 59
// of the 60 bytes.
constexpr size_t kFilesTitleFixed = 29;
constexpr size_t kFilesTitleDirectory = 29;

// Rows must stand in TopItem order, because BuildMenus uses the row number as the index into
// SubmenuTable and HandlerTable.
const MenuSpec kMenus[TOP_COUNT] = {
    {&OutputBar, kOutputCaption, outputTitle},
    {&XecuteBar, "  Trace     Wrap      Update    Bufclear", "Xecute Mode"},
    {&ConfigBar, "  Appear    Hi-lite   Locate    Trace     Start     End       Mode      ",
     "Configuration Mode"},
    {&FilesBar, "  Get       Put       Fetch     Store     ASCII     Dir       Erase     ", filesTitle},
    {&ResetBar, kResetCaption, "Reset Mode"},
    {&HelpBar, "  LpduDef ", "FXV Synopsis"},
};

constexpr char kTopCaption[] = "  Output    Xecute    Config    Files     Reset     Help    ";

void IgnoreCommand(uint8_t, uint8_t) {}

int TopIndexOfKey(uint8_t key) {
    for (int i = 0; i < TopBar.count; ++i)
        if (TopBar.itemKey[i] == key) return i;
    return kNoItem;
}
}  // namespace

void BuildMenus() {
    InitMenuBar(&TopBar, kTopCaption, COLOUR_HEADER, COLOUR_TEXT);
    for (int i = 0; i < TOP_COUNT; ++i) {
        InitMenuBar(kMenus[i].bar, kMenus[i].caption, COLOUR_MENU, COLOUR_TEXT);
        kMenus[i].bar->title = kMenus[i].title;
        SubmenuTable[i] = kMenus[i].bar;
        // Each slot gets a real function, so a menu without a handler of its own can still be
        // dispatched.
        HandlerTable[i] = IgnoreCommand;
    }
    LayOutOutputItems(&OutputBar);
    // Looks through the keys that InitMenuBar took from the caption, so the top bar must be built
    // by now; 'c' gives index 2.
    TopBar.current = static_cast<int16_t>(TopIndexOfKey('c'));

    InitMenuBar(&TimePicker, "  Absolute  Relative  Marked  ", COLOUR_MENU, COLOUR_TEXT);
    InitMenuBar(&ModePicker, "  LLC       TCP/IP    SNA     ", COLOUR_MENU, COLOUR_TEXT);
    TimePicker.current = 0;
    ModePicker.current = 0;
    TimePicker.title = "Time Selection For Output Mode";
    ModePicker.title = "Mode Selection";

    // Needs the count and widths from InitMenuBar, which would set the last item back to 10 if it
    // ran later.
    ResetBar.itemWidth[ResetBar.count - 1] = kResetLastWidth;
    ResetBar.length = kResetLength;
    ResetBar.caption[kResetLength] = '\0';

    TopBar.title = "";
    TopBar.row = kTopBarRow;
    TopBar.column = 1;
    FocusBar = &TopBar;
    DispatchPending = false;
    SelectionChange = 0;
    HelpMode = false;
    std::memcpy(outputTitle, "LLC", 3);
    SetFilesTitleDirectory("");
}

void SetFilesTitleDirectory(const char* directory) {
    size_t length = std::strlen(directory);
    // Cutting the title first means a directory that is too long leaves only the fixed text, not
    // the previous directory.
    filesTitle[kFilesTitleFixed] = '\0';
    if (length <= kFilesTitleDirectory) std::memcpy(filesTitle + kFilesTitleFixed, directory, length + 1);
}

// Copies exactly three bytes without looking for a terminator, so prefix must have at least three;
// " Frame Display Mode" stays behind them.
void SetOutputTitlePrefix(const char* prefix) { std::memcpy(outputTitle, prefix, 3); }

bool OutputMenuIsCurrent() { return TopBar.current == TOP_OUTPUT; }
