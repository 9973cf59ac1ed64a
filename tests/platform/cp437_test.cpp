// Code page 437 to Unicode: the glyphs the screens are drawn with.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/cp437.h"

namespace {
struct Glyph {
    int byte;
    char32_t unicode;
};

// Picked where a table typed by hand goes wrong: the double box corners,
// the arrows among the control pictures, the shades, the Greek and German
// letters near 0xE0, the two ends of the table and the seams between halves.
constexpr Glyph kSpotChecks[] = {
    {0x00, U' '},  {0x01, U'☺'},  {0x07, U'•'},  {0x0A, U'◙'},  {0x0D, U'♪'},  {0x10, U'►'},
    {0x11, U'◄'},  {0x18, U'↑'},  {0x19, U'↓'},  {0x1A, U'→'},  {0x1B, U'←'},  {0x1F, U'▼'},
    {0x20, U' '},  {0x41, U'A'},  {0x7E, U'~'},  {0x7F, U'⌂'},  {0x80, U'Ç'},  {0x9E, U'₧'},
    {0xB0, U'░'},  {0xB1, U'▒'},  {0xB2, U'▓'},  {0xB3, U'│'},  {0xBA, U'║'},  {0xBB, U'╗'},
    {0xBC, U'╝'},  {0xC4, U'─'},  {0xC8, U'╚'},  {0xC9, U'╔'},  {0xCD, U'═'},  {0xCE, U'╬'},
    {0xD9, U'┘'},  {0xDA, U'┌'},  {0xDB, U'█'},  {0xE0, U'α'},  {0xE1, U'ß'},  {0xE6, U'µ'},
    {0xEE, U'ε'},  {0xF9, U'∙'},  {0xFA, U'·'},  {0xFE, U'■'},  {0xFF, U'\u00A0'},
};

TEST(Cp437Test, SpotChecks) {
    for (const Glyph& glyph : kSpotChecks)
        EXPECT_EQ(static_cast<uint32_t>(cp437ToUnicode[glyph.byte]),
                  static_cast<uint32_t>(glyph.unicode))
            << "byte 0x" << std::hex << glyph.byte;
}

TEST(Cp437Test, PrintableAsciiIsItself) {
    for (int byte = 0x20; byte < 0x7F; ++byte)
        EXPECT_EQ(cp437ToUnicode[byte], static_cast<char32_t>(byte)) << byte;
}

// Only 0x00 and 0x20 share a glyph: both show a blank.
TEST(Cp437Test, EveryOtherByteHasAGlyphOfItsOwn) {
    std::map<char32_t, std::vector<int>> bytesOf;
    for (int byte = 0; byte < 256; ++byte) bytesOf[cp437ToUnicode[byte]].push_back(byte);
    EXPECT_EQ(bytesOf.size(), 255u);
    for (const auto& [unicode, bytes] : bytesOf) {
        if (unicode == U' ') {
            EXPECT_EQ(bytes, (std::vector<int>{0x00, 0x20}));
        } else {
            EXPECT_EQ(bytes.size(), 1u) << "U+" << std::hex << static_cast<uint32_t>(unicode);
        }
        EXPECT_TRUE(unicode >= 0x20 && unicode != 0x7F && (unicode < 0x80 || unicode >= 0xA0))
            << "a control code where a glyph belongs: U+" << std::hex
            << static_cast<uint32_t>(unicode);
    }
}

TEST(Cp437Test, TypedCharactersFindTheirByte) {
    for (int byte = 1; byte < 256; ++byte)
        EXPECT_EQ(Cp437FromUnicode(cp437ToUnicode[byte]), byte) << byte;
    EXPECT_EQ(Cp437FromUnicode(U' '), 0x20);
    EXPECT_EQ(Cp437FromUnicode(U'€'), -1);
    EXPECT_EQ(Cp437FromUnicode(U'\u0000'), -1);
}
}  // namespace
