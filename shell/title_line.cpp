/*
 * Writes the title line and keeps the Output bar's character-set item in step with the detail
 * view, offering it only while that view is open.
 */
#include "shell/title_line.h"

#include <cstdio>
#include <cstring>

#include "capture/pool_header.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "shell/upcalls.h"

void DrawTitleLine() {
    char line[96];
    // The minor version has at least two digits, so 1 and 5 print as 1.05.
    std::snprintf(line, sizeof line, "            Harbour Framewise Ver[%1d.%.2d]%s[Ethernet]",
                  poolHeader.versionMajor, poolHeader.versionMinor, "           ");
    GotoRowColumn(kTitleLineRow, 1);
    SetColour(COLOUR_MENU);
    WriteText(line);
    ClearToEndOfLine();
}

namespace {
constexpr int kCharsetItem = 10;
constexpr int kCharsetStart = 68;
constexpr int kCharsetWidth = 10;
}  // namespace

// The item names the other character set, the one its key switches to.
void UpdateCharsetItem() {
    char* cell = OutputBar.caption + kCharsetStart;
    if (!shellUpcalls.detailOpen()) {
        SetItemCount(&OutputBar, kCharsetItem);
        // Blanking removes the label of an item that no longer counts.
        std::memset(cell, ' ', kCharsetWidth);
        return;
    }
    SetItemCount(&OutputBar, kCharsetItem + 1);
    // Copies exactly ten characters and no terminator, so the caption continues after the cell.
    std::memcpy(cell, CharsetIsEbcdic ? "  ASCII   " : "  EBCDIC  ", kCharsetWidth);
    OutputBar.itemKey[kCharsetItem] = CharsetIsEbcdic ? 'a' : 'e';
    OutputBar.itemExtended[kCharsetItem] = 0;
}
