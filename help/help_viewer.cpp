#include "help/help_viewer.h"

#include <cstdio>
#include <cstring>

#include "help/help_file.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/screen.h"

namespace {
constexpr uint8_t SCAN_HOME = 71, SCAN_PGUP = 73, SCAN_END = 79, SCAN_PGDN = 81;
constexpr int kFooterRow = 21;

struct HelpView {
    long topicStart;
    int page;
    int lastPage;
    bool atEnd;  // the topic ended on the page shown
};

// The viewer waits for its paging keys through the menu engine, and a step
// of the engine can show another topic (help mode, the Help menu). Only one
// viewer ever waits: a topic asked for while it waits replaces the waiting
// one, which then pages the newer topic, or stops when that needs no paging.
bool viewerWaiting = false;
bool topicReplaced = false;
bool replacementWaits = false;
HelpView replacement;

void ShowNotFound(const char* label) {
    char message[128];
    std::snprintf(message, sizeof message, "               Documentation Label [%s] not found !", label);
    SetColour(COLOUR_TEXT);
    ClearLine(kWorkFirstRow);
    WriteText(message);
    ClearWorkArea(1);
}

void DrawFooter(const HelpView& view) {
    GotoRowColumn(kFooterRow, 3);
    SetColour(COLOUR_MARKER);
    if (view.lastPage != 0) {
        char pages[48];
        std::snprintf(pages, sizeof pages, " [Page %2d of %2d]  ", view.page + 1, view.lastPage + 1);
        WriteText(pages);
    }
    if (view.page != 0) WriteText(" PgUp ");
    if (!view.atEnd) WriteText(" PgDn ");
    if (view.page != 0) WriteText(" Home ");
    if (!view.atEnd) WriteText(" End  ");
    SetColour(COLOUR_FRAME);
    WriteText("\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD");  // the border goes on behind it
}

void RestoreBottomBorder() {
    char border[78];
    std::memset(border, 0xCD, sizeof border);
    GotoRowColumn(kFooterRow, 2);
    SetColour(COLOUR_FRAME);
    WriteChars(border, sizeof border);
}

// Shows the view's current page from the file position. Returns false for
// a topic that ended on its first page: it stays without a footer.
bool ShowPage(HelpView* view) {
    char line[kHelpLineSize];
    int row = 4;
    SetColour(COLOUR_HEADER);
    for (;;) {
        if (!ReadHelpLine(line) || IsHelpLabelLine(line)) {
            if (row < kWorkLastRow) ClearWorkArea(row - 4);
            if (view->page == 0) return false;
            view->atEnd = true;
            break;
        }
        if (IsHelpComment(line)) continue;
        if (++row > kWorkLastRow) break;  // full: this line opens the next page
        GotoRowColumn(row, 2);
        WriteText(line);
        ClearToEndOfLine();
    }
    DrawFooter(*view);
    return true;
}

// Returns true when the key was a paging key and the page has changed.
bool TurnPage(HelpView* view, int8_t key) {
    switch (static_cast<uint8_t>(key)) {
    case SCAN_HOME: view->page = 0; break;
    case SCAN_PGUP: if (view->page != 0) --view->page; break;
    case SCAN_END: view->page = view->lastPage; break;
    case SCAN_PGDN: if (!view->atEnd) ++view->page; break;
    default: return false;
    }
    SeekHelpPage(view->page, view->topicStart);
    view->atEnd = false;
    return true;
}

// The next key for a waiting viewer: the scan code of an extended key, else
// 0 (only extended keys page).
using PagingKeySource = int8_t (*)();

// Through the menu engine, so that the menus stay live under the topic.
int8_t MenuPagingKey() {
    int8_t key = MenuKeyStep();
    return FocusBar->extended == 0 ? 0 : key;
}

// Straight from the keyboard, while there are no menus yet: a step of the
// engine would paint its menus, its title and the status screen over the
// topic.
int8_t KeyboardPagingKey() {
    bool extended = false;
    uint8_t key = ReadWholeKey(&extended);
    return extended ? static_cast<int8_t>(key) : 0;
}

void WaitForPagingKeys(HelpView view, PagingKeySource nextKey) {
    viewerWaiting = true;
    for (;;) {
        int8_t key = nextKey();
        if (topicReplaced) {
            topicReplaced = false;
            if (!replacementWaits) break;
            view = replacement;
            continue;
        }
        if (!TurnPage(&view, key)) break;
        ShowPage(&view);
    }
    viewerWaiting = false;
    RestoreBottomBorder();
}

int16_t ShowTopic(const char* label, PagingKeySource nextKey) {
    char labelLine[kHelpLineSize];
    if (!FindHelpLabel(label, labelLine)) {
        ShowNotFound(label);
        if (viewerWaiting) {
            topicReplaced = true;
            replacementWaits = false;
        }
        return 1;
    }
    SetColour(COLOUR_HEADER);
    GotoRowColumn(kTitleRow, 2);
    ShowCentred(HelpTitle(labelLine, label));
    HelpView view{std::ftell(HelpFile), 0, 0, false};
    view.lastPage = LastHelpPage(view.topicStart);
    SeekHelpPage(0, view.topicStart);
    bool waits = ShowPage(&view);
    if (viewerWaiting) {
        topicReplaced = true;
        replacementWaits = waits;
        replacement = view;
        return 0;
    }
    if (waits) WaitForPagingKeys(view, nextKey);
    return 0;
}
}  // namespace

void ResetHelpViewer() {
    viewerWaiting = false;
    topicReplaced = false;
    replacementWaits = false;
}

int16_t ShowHelp(const char* label) { return ShowTopic(label, MenuPagingKey); }

int16_t ShowOpeningHelp(const char* label) { return ShowTopic(label, KeyboardPagingKey); }
