/*
 * Acts on the Config menu's keys: 'm' picks the decode mode and renames the Output title to match,
 * while a key that belongs to a filter table opens its editor.
 */
#include "filters/config_menu.h"

#include "filters/filter_editor.h"
#include "shell/menu_engine.h"
#include "shell/menus.h"
#include "shell/options.h"

namespace {
// The Output title's first three characters name the decode mode.
void ChooseDecodeMode() {
    RunPicker(&ModePicker, 'c');
    static const char* const kPrefixes[] = {"LLC", "TCP", "SNA"};
    int16_t mode = DecodeMode();
    // The range test keeps the index within the three prefixes.
    if (mode >= 0 && mode <= 2) SetOutputTitlePrefix(kPrefixes[mode]);
}
}  // namespace

void ConfigMenuHandler(uint8_t key, uint8_t extended) {
    if (extended != 0) return;
    if (key == 'm') {
        ChooseDecodeMode();
        return;
    }
    FilterTable* table = TableOfConfigKey(key);
    if (table != nullptr) EditFilterTable(*table);
}
