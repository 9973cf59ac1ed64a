/*
 * Builds menu bars from caption strings and keeps each bar's highlight in its attribute bytes.
 * Other code changes only the current item; DrawMenuBar calls MoveHighlight, which puts back the
 * attributes under the old highlight, saves those under the new one and colours them, and then
 * writes the caption to the screen. On the top bar the same step also switches the screen into or
 * out of the frame list.
 */
#include "shell/menu_bar.h"

#include <cstring>

#include "shell/menus.h"
#include "shell/screen.h"
#include "shell/upcalls.h"

void InitMenuBar(MenuBar* bar, const char* caption, uint8_t lineColour, uint8_t highlightColour) {
    size_t length = std::strlen(caption);
    if (length > kMaxCaption) length = kMaxCaption;
    std::memcpy(bar->caption, caption, length);
    bar->caption[length] = '\0';
    bar->length = static_cast<uint16_t>(length);
    std::memset(bar->attributes, lineColour, sizeof bar->attributes);
    std::memset(bar->saved, 0, sizeof bar->saved);
    bar->title = "";
    bar->lineColour = lineColour;
    bar->highlightColour = highlightColour;
    bar->highlighted = kNoItem;
    bar->current = kNoItemYet;
    bar->row = kSubmenuRow;
    bar->column = 1;
    bar->key = 0;
    bar->extended = 0;
    // Only whole cells of 10 become items: a caption of 78 characters gives 7 items, and its last
    // 8 characters belong to none.
    bar->count = static_cast<uint16_t>(length / 10);
    for (int i = 0; i < bar->count; ++i) {
        int hot = 10 * i + 2;
        bar->itemStart[i] = static_cast<uint16_t>(10 * i);
        bar->itemWidth[i] = 10;
        bar->attributes[hot] |= 15;  // the hot letter in white
        // Position 2 of a cell holds the hot letter, and setting bit 32 makes it lower case: the
        // 'L' of "  LpduDef " gives the key 'l'.
        bar->itemKey[i] = static_cast<uint8_t>(bar->caption[hot] | 32);
        bar->itemExtended[i] = 0;
    }
    bar->itemKey[bar->count] = 0;
    bar->itemExtended[bar->count] = 0;
}

namespace {
struct KeyItem {
    uint8_t key, extended;
    uint16_t start, width;
};

// PgUp, PgDn, Home, End, up, down, and the character-set item.
constexpr KeyItem kOutputKeyItems[] = {
    {73, 1, 42, 4}, {81, 1, 47, 4}, {71, 1, 52, 4}, {79, 1, 57, 3},
    {72, 1, 61, 1}, {80, 1, 63, 1}, {'a', 0, 68, 10},
};
constexpr int kFirstKeyItem = 4;
constexpr int kCharsetItem = 10;
}  // namespace

void LayOutOutputItems(MenuBar* bar) {
    for (int i = 0; i < 7; ++i) {
        const KeyItem& item = kOutputKeyItems[i];
        // Items 0 to 3 keep their ordinary cells; the table fills 4 to 10, replacing what
        // InitMenuBar set for 4 to 6.
        int index = kFirstKeyItem + i;
        bar->itemKey[index] = item.key;
        bar->itemExtended[index] = item.extended;
        bar->itemStart[index] = item.start;
        bar->itemWidth[index] = item.width;
        uint8_t colour = index == kCharsetItem ? COLOUR_MENU : COLOUR_MENU_HOT;
        std::memset(bar->attributes + item.start, colour, item.width);
    }
    bar->attributes[kOutputKeyItems[6].start + 2] = COLOUR_MENU_HOT;
    bar->itemKey[kMaxMenuItems] = 0;
    bar->itemExtended[kMaxMenuItems] = 0;
    // The eleventh item exists only while a frame detail is shown.
    bar->count = kMaxMenuItems - 1;
}

// The comparisons are unsigned, so kNoItem never passes.
void MoveHighlight(MenuBar* bar) {
    // Restoring comes before saving, so a repeated call for the same item saves the plain
    // attributes and not the highlight, and a changed highlightColour takes effect.
    if (static_cast<uint16_t>(bar->highlighted) < bar->count)
        std::memcpy(bar->attributes + bar->itemStart[bar->highlighted], bar->saved,
                    bar->itemWidth[bar->highlighted]);
    if (static_cast<uint16_t>(bar->current) >= bar->count) return;
    // This must run before highlighted is overwritten below, as the old value tells which item is
    // being left. A redraw without a change of item skips it.
    if (bar == &TopBar && bar->current != bar->highlighted) {
        if (bar->current == TOP_OUTPUT) {
            shellUpcalls.enterFrameList();
            if (!HelpMode) shellUpcalls.drawFrameList();
        }
        if (bar->highlighted == TOP_OUTPUT) {
            SetColour(COLOUR_FRAME);
            WorkFrame();
        }
    }
    bar->highlighted = bar->current;
    uint8_t* covered = bar->attributes + bar->itemStart[bar->current];
    // saved has 16 bytes, so no item may be wider than that.
    std::memcpy(bar->saved, covered, bar->itemWidth[bar->current]);
    std::memset(covered, bar->highlightColour, bar->itemWidth[bar->current]);
}

// An item that goes away takes its highlight with it: the attributes it
// covered are put back while the item still counts, or the highlight's
// colour would stay in the caption when the item comes back.
void SetItemCount(MenuBar* bar, uint16_t count) {
    uint16_t highlighted = static_cast<uint16_t>(bar->highlighted);
    // When the count goes from 11 to 10 with item 10 highlighted, its 10 bytes are put back here.
    // Later MoveHighlight would pass over them, because 10 is no longer below the count.
    if (highlighted >= count && highlighted < bar->count) {
        std::memcpy(bar->attributes + bar->itemStart[highlighted], bar->saved, bar->itemWidth[highlighted]);
        bar->highlighted = kNoItem;
    }
    bar->count = count;
}

void DrawMenuBar(MenuBar* bar) {
    MoveHighlight(bar);
    GotoRowColumn(bar->row, bar->column);
    DrawAttributedText(bar->caption, bar->attributes);
    SetColour(bar->lineColour);
    ClearToEndOfLine();
}
