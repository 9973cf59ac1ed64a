/*
 * Writes text, fills and numbers at the caller's position, with no terminator or bounds check; the
 * returned pointer is where the next piece goes.
 */
#include "display/line_text.h"

char* PutText(char* at, const char* text) {
    while (*text != '\0') *at++ = *text++;
    return at;
}

char* PutRepeated(char* at, char c, int count) {
    for (int i = 0; i < count; ++i) *at++ = c;
    return at;
}

char* PutHex(char* at, uint32_t value, int digits) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = kHexDigits[value & 0x0F];
        value >>= 4;
    }
    return at + digits;
}

char* PutDecimal(char* at, uint32_t value, int width, char fill) {
    for (int i = width - 1; i >= 0; --i) {
        // The last digit is exempt, so 0 in width 3 still shows one "0".
        bool leading = value == 0 && i < width - 1;
        at[i] = leading ? fill : static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return at + width;
}
