// A one-line menu bar: a caption cut into cells of 10 characters, one
// attribute byte per caption character, and the highlight over the current
// item, which saves and restores the attributes it covers.
#pragma once

#include <cstdint>

constexpr int kMaxMenuItems = 11;
constexpr int kMaxCaption = 80;
constexpr int16_t kNoItem = -1;
constexpr int16_t kNoItemYet = 99;  // after InitMenuBar, before anything is current

struct MenuBar {
    char caption[kMaxCaption + 1];  // modified in place for the Output and Reset bars
    uint8_t attributes[kMaxCaption];
    const char* title;              // shown on row 2 while this bar's menu is current
    uint8_t saved[16];              // attributes the highlight covers
    uint16_t itemStart[kMaxMenuItems];
    uint16_t itemWidth[kMaxMenuItems];
    uint8_t itemKey[kMaxMenuItems + 1];  // lower-case letter or scan code; 0 after the last
    uint8_t itemExtended[kMaxMenuItems + 1];
    uint8_t key;       // last key processed while this bar had the focus
    uint8_t extended;  // 1 when key came from an extended key or item
    uint16_t length;
    uint16_t row;
    uint16_t column;
    int16_t current;      // highlighted item, kNoItem for none
    int16_t highlighted;  // item whose attributes are in saved, kNoItem for none
    uint16_t count;
    uint8_t highlightColour;
    uint8_t lineColour;
};

void InitMenuBar(MenuBar* bar, const char* caption, uint8_t lineColour, uint8_t highlightColour);
void MoveHighlight(MenuBar* bar);
// Changes how many items the bar has; a highlighted item beyond the new
// count loses its highlight first.
void SetItemCount(MenuBar* bar, uint16_t count);
void DrawMenuBar(MenuBar* bar);

// The Output bar's paging and cursor items are keys, not words: they are
// laid out from a table after the usual cells are built.
void LayOutOutputItems(MenuBar* bar);
