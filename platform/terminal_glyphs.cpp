/*
 * Builds the curses cell for a code page 437 byte in a given look. A table turns the byte into a
 * Unicode character, and in a UTF-8 locale that character is used as it is. Otherwise characters
 * from 0x7F up try the alternate character set first, then the locale's own single bytes, and end
 * as a question mark.
 */
#include <curses.h>

#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace {
// The alternate-character-set shape nearest to a glyph; double and mixed
// lines become single ones, the shades a checker board.
const cchar_t* LineDrawing(char32_t glyph) {
    // The WACS names point into a table curses fills when it sets up the terminal, so they are of
    // use only after that.
    switch (glyph) {
        case 0x2500: case 0x2550: return WACS_HLINE;
        case 0x2502: case 0x2551: return WACS_VLINE;
        case 0x250C: case 0x2552: case 0x2553: case 0x2554: return WACS_ULCORNER;
        case 0x2510: case 0x2555: case 0x2556: case 0x2557: return WACS_URCORNER;
        case 0x2514: case 0x2558: case 0x2559: case 0x255A: return WACS_LLCORNER;
        case 0x2518: case 0x255B: case 0x255C: case 0x255D: return WACS_LRCORNER;
        case 0x251C: case 0x255E: case 0x255F: case 0x2560: return WACS_LTEE;
        case 0x2524: case 0x2561: case 0x2562: case 0x2563: return WACS_RTEE;
        case 0x252C: case 0x2564: case 0x2565: case 0x2566: return WACS_TTEE;
        case 0x2534: case 0x2567: case 0x2568: case 0x2569: return WACS_BTEE;
        case 0x253C: case 0x256A: case 0x256B: case 0x256C: return WACS_PLUS;
        case 0x2591: case 0x2592: case 0x2593: return WACS_CKBOARD;
        case 0x2580: case 0x2584: case 0x2588: case 0x258C: case 0x2590: case 0x25A0:
            return WACS_BLOCK;
        case 0x2191: case 0x25B2: return WACS_UARROW;
        case 0x2193: case 0x25BC: return WACS_DARROW;
        case 0x2192: case 0x25BA: return WACS_RARROW;
        case 0x2190: case 0x25C4: return WACS_LARROW;
        case 0x2022: case 0x2219: case 0x00B7: return WACS_BULLET;
        case 0x2666: return WACS_DIAMOND;
        case 0x00B0: return WACS_DEGREE;
        case 0x00B1: return WACS_PLMINUS;
        case 0x2264: return WACS_LEQUAL;
        case 0x2265: return WACS_GEQUAL;
        case 0x03C0: return WACS_PI;
        case 0x00A3: return WACS_STERLING;
        default: return nullptr;
    }
}

void LineDrawingGlyph(const cchar_t* shape, const TerminalCellLook& look, cchar_t* glyph) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = A_NORMAL;
    short pair = 0;
    // The shape can carry the attribute that selects the alternate character set. It is merged
    // with the look, for without it the terminal would show a plain letter, such as q for a
    // horizontal line. The shape's own pair gives way to the look's.
    getcchar(shape, text, &attributes, &pair, nullptr);
    setcchar(glyph, text, attributes | look.attributes, look.pair, nullptr);
}
}  // namespace

void TerminalGlyph(uint8_t character, const TerminalCellLook& look, bool utf8, cchar_t* glyph) {
    char32_t unicode = cp437ToUnicode[character];
    wchar_t text[2] = {static_cast<wchar_t>(unicode), L'\0'};
    if (!utf8 && unicode >= 0x7F) {
        if (const cchar_t* shape = LineDrawing(unicode)) {
            LineDrawingGlyph(shape, look, glyph);
            return;
        }
        // wctob gives EOF when the locale has no single byte for the character.
        if (std::wctob(static_cast<wint_t>(unicode)) == EOF) text[0] = L'?';
    }
    setcchar(glyph, text, look.attributes, look.pair, nullptr);
}
