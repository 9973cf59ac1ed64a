// The Config menu on the virtual console: the filter editor's keys and the
// cells they leave, its prompts and keys line, tables a damaged filter set
// can hold, a trace right after F3, and the decode-mode picker.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "adapter/adapter.h"
#include "adapter/scripted/scripted_source.h"
#include "capture/buffer_pool.h"
#include "capture/status_screen.h"
#include "filters/filter_editor.h"
#include "filters/filter_table.h"
#include "platform/console.h"
#include "platform/virtual_console.h"
#include "shell/menus.h"
#include "shell/options.h"
#include "tests/support/screen_fixture.h"

namespace {
// The number in these names is a field number counted from the destination: 0 destination, 1 DSAP,
// 2 source, 3 SSAP, 4 command, 5 pattern kind, 6 pattern, 7 colour. On screen the fields start at
// columns 7, 20, 23, 36, 39, 50, 54 and 68. Each string is built from the one before it, so they
// must stay in this order.
const std::string kRightTo4 = "{Right}{Right}{Right}{Right}";
const std::string kRightTo5 = kRightTo4 + "{Right}";
const std::string kRightTo6 = kRightTo5 + "{Right}";
// Field 7 exists in the highlight table alone. On another table the last Right has no effect and
// the cursor stays on the pattern.
const std::string kRightTo7 = kRightTo6 + "{Right}";

// Codes 18 to 1B are the up, down, right and left arrows in the PC character set. With the two
// blanks they fill six cells, which the colour strings further down count as one group.
const std::string kArrows = "\x18\x19\x1a\x1b  ";
const std::string kControlLine = "  Control Cmds " + kArrows + "F3 Exit   Esc Exit no change  Purge     Undofield";

// The DSAP value also goes into the last destination byte, so an entry carries its tag whichever
// of the two criteria is set. It does not report the change: callers call NoteFilterTableChanged
// once after their last edit.
void Define(FilterTable& table, int i, uint8_t criteria, uint8_t dsap) {
    table.entry[i].criteria = criteria;
    table.entry[i].dsap = dsap;
    table.entry[i].destination[5] = dsap;
}

// The filter tables are globals that outlive a test, so they are emptied both before and after
// each one. Tests that need entries install them through afterStartUp and then drive the editor
// with a key script.
class FilterEditorTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        WriteHelpFile(":head_doc Opening\nWelcome\n");
        ClearTables();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        ClearTables();
    }
    // Zeroed bytes alone are not enough. The matcher keeps a compiled plan for a table until it is
    // told of a change, so each table is also reported as changed.
    static void ClearTables() {
        for (FilterTable* table : {&traceFilters, &appearFilters, &startTriggers, &endTriggers, &highlightFilters,
                                   &locateFilters}) {
            std::memset(table, 0, sizeof *table);
            NoteFilterTableChanged(*table);
        }
    }

    std::pair<int, int> Cursor() const {
        int row = 0, column = 0;
        ConGetCursor(&row, &column);
        return {row, column};
    }
    // Row takes an inclusive last column, hence the minus one: row 6, first 7, length 12 reads
    // columns 7 to 18.
    std::string Text(int row, int first, size_t length) const {
        return Row(row, first, first + static_cast<int>(length) - 1);
    }
    // The row from column 2 to the border, padded as the program clears it.
    std::string Line(int row) const { return RowBetweenBorders(row); }
    // 78 is the width between the borders, columns 2 to 79. The text must not be longer: the
    // unsigned subtraction would wrap and the string constructor would throw.
    static std::string Padded(const std::string& text) { return text + std::string(78 - text.size(), ' '); }
};

// A key script on a table and the cells it leaves: `text` from (row,
// column), its first character in `attribute`.
struct KeyCase {
    const char* name;
    // Fills the tables before the keys are played; null leaves them empty. As a plain function
    // pointer it takes only lambdas without captures.
    void (*prepare)();
    const char* script;  // from the top bar, Config current
    int row, column;
    const char* text;
    size_t textLength;  // 0: up to the terminator; patterns may show the byte 0
    // Only the first cell is compared. In these cases 0x30 is the field under the cursor, 15 a
    // defined field, 7 an undefined one, and 0x70 the text of the Esc question. The colour column
    // under the cursor shows its own colour pair instead.
    uint8_t attribute;
    void (*expect)();
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class EditorKeyTest : public FilterEditorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditorKeyTest, LeavesItsCellsAndBytes) {
    const KeyCase& c = GetParam();
    // A case without a prepare function gets an empty one, so afterStartUp can be called either
    // way. The lambda has no capture and converts to the pointer type of the other arm.
    afterStartUp = c.prepare != nullptr ? c.prepare : [] {};
    ASSERT_FALSE(Run(c.script));
    // An explicit length is needed when the expected cells include character 0: "AB \0........."
    // built from the pointer alone would stop after three characters, and ten cells would go
    // unchecked.
    std::string expected = c.textLength != 0 ? std::string(c.text, c.textLength) : std::string(c.text);
    EXPECT_EQ(Text(c.row, c.column, expected.size()), expected);
    EXPECT_EQ(Attr(c.row, c.column), c.attribute);
    if (c.expect != nullptr) c.expect();
}

// Entries 0 to 4 get the DSAPs 1 to 5. Entry 12 has no criteria and so is not in use, but its 0x77
// shows how far a purge shifts the table.
void FiveEntries() {
    for (int i = 0; i < 5; ++i) Define(traceFilters, i, CRIT_DSAP, static_cast<uint8_t>(i + 1));
    traceFilters.entry[12].dsap = 0x77;
    NoteFilterTableChanged(traceFilters);
}

// The first entry rests on one criterion, so undoing that field empties it and the second entry
// has to move up. Purging the first entry gives the same result.
void DestinationOnlyThenDsap() {
    Define(traceFilters, 0, CRIT_DEST, 0x11);
    Define(traceFilters, 1, CRIT_DSAP, 0x22);
    NoteFilterTableChanged(traceFilters);
}

// The destination keeps the entry alive, so a case can remove a command or a pattern and still
// find the entry in row 0.
void DestinationOnly() {
    Define(traceFilters, 0, CRIT_DEST, 0x11);
    NoteFilterTableChanged(traceFilters);
}

// 0xEE lies in the byte after the first one typed. If it were still there afterwards, the
// half-typed second byte would not have been written.
void MarkerAfterFirstPatternByte() {
    traceFilters.entry[0].pattern[1] = 0xEE;
    NoteFilterTableChanged(traceFilters);
}

// Entry 0 has two criteria and survives the loss of its command. Entry 1 has a pattern kind but
// length 0, so undoing the kind leaves it with nothing and it is removed.
void DestinationAndCommandThenHexKind() {
    Define(traceFilters, 0, CRIT_DEST | CRIT_COMMAND, 0x11);
    traceFilters.entry[0].command = 'b';
    traceFilters.entry[1].criteria = PATTERN_HEX;
    NoteFilterTableChanged(traceFilters);
}

void CommandOnlyThenDsap() {
    traceFilters.entry[0].criteria = CRIT_COMMAND;
    traceFilters.entry[0].command = 'b';
    Define(traceFilters, 1, CRIT_DSAP, 0x22);
    NoteFilterTableChanged(traceFilters);
}

// Entry 0 holds what `damage` gives it, entries 1 and 2 the DSAPs 22 and
// 33: a damaged entry as a filter-set file can bring it.
void DamagedThenTwoDsaps(void (*damage)(FilterEntry&)) {
    // The entry is all zero at this point, so the damage function sets just the fields that are
    // wrong.
    damage(traceFilters.entry[0]);
    Define(traceFilters, 1, CRIT_DSAP, 0x22);
    Define(traceFilters, 2, CRIT_DSAP, 0x33);
    NoteFilterTableChanged(traceFilters);
}

// Entry 1 an ASCII pattern and nothing else, between two defined entries.
void PatternOnlyBetweenTwo() {
    Define(traceFilters, 0, CRIT_DEST, 0x11);
    traceFilters.entry[1].criteria = PATTERN_ASCII;
    std::memcpy(traceFilters.entry[1].pattern, "ab", 2);
    SetPatternLength(traceFilters.entry[1], 2);
    Define(traceFilters, 2, CRIT_DSAP, 0x33);
    NoteFilterTableChanged(traceFilters);
}

// Reads the trace table, whatever table the script opened. Cases on the highlight table look at
// highlightFilters directly.
const FilterEntry& Entry(int i) { return traceFilters.entry[i]; }

// What an empty pattern leaves on an entry whose other criterion is its
// destination.
void ExpectThePatternOff() {
    // An exact comparison: the kind bits share the criteria byte with the other criteria, and both
    // they and the length must be gone while the destination stays.
    EXPECT_EQ(Entry(0).criteria, CRIT_DEST);
    EXPECT_EQ(PatternLength(Entry(0)), 0);
    EXPECT_EQ(VirtualRowText(6, 54, 66), ".............");
}

// The damaged entry 0 is gone and the two after it still apply and are
// reached.
void ExpectTheDsapsMovedUp() {
    EXPECT_EQ(Entry(0).criteria, CRIT_DSAP);
    EXPECT_EQ(Entry(0).dsap, 0x22);
    EXPECT_EQ(Entry(1).dsap, 0x33);
    EXPECT_EQ(Entry(2).criteria, 0);
    // The last reachable row is the first empty one. With two entries left in rows 0 and 1 that is
    // row 2, drawn on screen row 6 + 2 = 8.
    EXPECT_EQ(filterEditor.lastRow, 2);
    EXPECT_EQ(VirtualRowText(8, 7, 18), "XXXXXXXXXXXX") << "row 2 shows the empty entry";
}

// The first letter of a script chooses the table from the Config bar, here t for trace or h for
// highlight; the rest are keys in the editor. Entry n is drawn on screen row 6 + n, so the row a
// case names tells which entry it looks at after the keys.
const KeyCase kKeyCases[] = {
    {"TwelveDigitsDefineTheDestination", nullptr, "t4000A000001f", 6, 7, "4000A000001F", 0, 15,
     [] {
         // Two digits make one byte, 4 and 0 giving 0x40. The criterion is set once the twelfth
         // digit is in, and the lower-case f is shown as F.
         const uint8_t address[6] = {0x40, 0x00, 0xA0, 0x00, 0x00, 0x1F};
         EXPECT_EQ(std::memcmp(Entry(0).destination, address, 6), 0);
         EXPECT_EQ(Entry(0).criteria, CRIT_DEST);
     }},
    {"FourBackspaceEscLeavesTheDsapUndefined", nullptr, "t{Right}4{BS}{Esc}", 20, 2,
     "  ReKey  <esc>  to exit WITHOUT changes", 0, 0x70,
     [] {
         // One digit is not a complete DSAP, and Backspace takes it back, so no criterion may
         // appear. The first Esc only asks its question, on the row of the keys line.
         EXPECT_EQ(Entry(0).criteria, 0);
         EXPECT_EQ(VirtualRowText(6, 20, 21), "XX");
         EXPECT_EQ(VirtualAttribute(20, 9), 0x7F) << "<esc> in white";
     }},
    {"PurgeOnEntry3Of5", FiveEntries, "t{Down}{Down}{Down}P", 9, 20, "05", 0, 15,
     [] {
         // Purging entry 3 removes DSAP 4, so 5 arrives in entry 3 and the cursor's row shows it.
         // The shift copies up to the end of the table, which takes 0x77 from entry 12 to 11;
         // entry 12 then loses its criteria but not its other bytes.
         const uint8_t dsaps[] = {1, 2, 3, 5};
         for (int i = 0; i < 4; ++i) EXPECT_EQ(Entry(i).dsap, dsaps[i]) << i;
         EXPECT_EQ(Entry(4).criteria, 0);
         EXPECT_EQ(Entry(11).dsap, 0x77) << "entries 4 to 12 moved up";
         EXPECT_EQ(Entry(12).criteria, 0);
         EXPECT_EQ(Entry(12).dsap, 0x77) << "entry 12 keeps its other bytes";
     }},
    {"UndoOfTheOnlyCriterionRemovesTheEntry", DestinationOnlyThenDsap, "tu", 6, 7, "XXXXXXXXXXXX", 0, 0x30,
     [] {
         EXPECT_EQ(Entry(0).criteria, CRIT_DSAP);
         EXPECT_EQ(Entry(0).dsap, 0x22);
         EXPECT_EQ(Entry(1).criteria, 0);
     }},
    {"ESetsXid", nullptr, "t{Right}{Right}{Right}{Right}e", 6, 39, "E  <XID>  ", 0, 7,
     [] {
         // The command is stored as a lower-case letter whatever case was typed; the H case below
         // ends with 'h'. On screen the letter stays grey at column 39 while the name from column
         // 42 on is white.
         EXPECT_EQ(Entry(0).command, 'e');
         EXPECT_EQ(Entry(0).criteria, CRIT_COMMAND);
         EXPECT_EQ(VirtualAttribute(6, 42), 15) << "the name in white";
         EXPECT_EQ(VirtualAttribute(6, 50), 0x30) << "the cursor went on to the kind";
     }},
    {"ORemovesTheCommand", DestinationOnly, "t{Right}{Right}{Right}{Right}o", 6, 39, "X  <nodef>", 0, 7,
     [] { EXPECT_EQ(Entry(0).criteria, CRIT_DEST); }},
    {"UpperHSetsTest", nullptr, "t{Right}{Right}{Right}{Right}H", 6, 39, "H  <TEST> ", 0, 7,
     [] { EXPECT_EQ(Entry(0).command, 'h'); }},
    {"OOnTheOnlyCriterionClosesTheGap", CommandOnlyThenDsap, "t{Right}{Right}{Right}{Right}o", 6, 20, "22", 0, 15,
     [] {
         EXPECT_EQ(Entry(0).criteria, CRIT_DSAP) << "the entry below moved up";
         EXPECT_EQ(Entry(1).criteria, 0);
     }},
    {"ACommandOutOfRangeAloneIsRemovedNotLeftAsAGap",
     [] {
         // No command has the letter z, so drawing the table clears the criterion. It was the only
         // one, and an entry without criteria would end the table early and hide the two below, so
         // the entry is taken out. Opening the editor is enough to cause this.
         DamagedThenTwoDsaps([](FilterEntry& e) {
             e.criteria = CRIT_COMMAND;
             e.command = 'z';
         });
     },
     "t", 6, 20, "22", 0, 15, ExpectTheDsapsMovedUp},
    {"AKindOutOfRangeAloneIsRemovedNotLeftAsAGap",
     [] { DamagedThenTwoDsaps([](FilterEntry& e) { e.criteria = 0x60; }); }, "t", 6, 20, "22", 0, 15,
     ExpectTheDsapsMovedUp},
    {"QChangesNothing", nullptr, "t{Right}{Right}{Right}{Right}q", 6, 39, "X  <nodef>", 0, 0x30,
     [] {
         // The letter q names no command, so neither byte is touched, and the cursor stays on the
         // command field, as 0x30 shows.
         EXPECT_EQ(Entry(0).criteria, 0);
         EXPECT_EQ(Entry(0).command, 0);
     }},
    {"ThreeHexBytes", nullptr, "t{Right}{Right}{Right}{Right}{Right}h0A0B0C{Enter}", 6, 54, "0A0B0C.......", 0, 0x30,
     [] {
         // The h both sets the kind and moves on to the pattern. The six digits then pair into
         // three bytes, and after Enter the cursor is still on the pattern field.
         EXPECT_EQ(Entry(0).criteria, PATTERN_HEX);
         EXPECT_EQ(PatternLength(Entry(0)), 3);
         const uint8_t bytes[] = {0x0A, 0x0B, 0x0C};
         EXPECT_EQ(std::memcmp(Entry(0).pattern, bytes, 3), 0);
         EXPECT_EQ(VirtualRowText(6, 50, 52), "Hex");
     }},
    {"AnOddDigitFillsAnUncountedByte", MarkerAfterFirstPatternByte,
     "t{Right}{Right}{Right}{Right}{Right}h0A0{Enter}", 6, 54, "0A...........", 0, 0x30,
     [] {
         // The digits 0A0 make the byte 0x0A and half of another. The lone 0 is written as 0x00
         // over the 0xEE marker, but the length counts whole bytes, so it stays 1 and the second
         // byte is not drawn.
         EXPECT_EQ(PatternLength(Entry(0)), 1);
         EXPECT_EQ(Entry(0).pattern[0], 0x0A);
         EXPECT_EQ(Entry(0).pattern[1], 0x00);
     }},
    {"BackspaceAsTheFirstKeyTurnsThePatternOff", DestinationOnly, "t{Right}{Right}{Right}{Right}{Right}a{BS}", 6,
     50, "off", 0, 7, ExpectThePatternOff},
    {"AnIgnoredKeyThenEnterTurnsThePatternOff", DestinationOnly, "t{Right}{Right}{Right}{Right}{Right}hg{Enter}", 6,
     50, "off", 0, 7, ExpectThePatternOff},
    {"ALoneHexDigitTurnsThePatternOff", DestinationOnly, "t{Right}{Right}{Right}{Right}{Right}h0{Enter}", 6, 50,
     "off", 0, 7, ExpectThePatternOff},
    {"AnEmptyPatternRemovesAPatternOnlyEntry", PatternOnlyBetweenTwo,
     "t{Down}{Right}{Right}{Right}{Right}{Right}{Right}{BS}", 7, 20, "33", 0, 15,
     [] {
         EXPECT_EQ(Entry(0).criteria, CRIT_DEST);
         EXPECT_EQ(Entry(1).criteria, CRIT_DSAP);
         EXPECT_EQ(Entry(1).dsap, 0x33);
         EXPECT_EQ(Entry(2).criteria, 0);
         EXPECT_EQ(filterEditor.row, 0) << "the cursor moves up, as after Undo field";
     }},
    {"EbcdicPattern", nullptr, "t{Right}{Right}{Right}{Right}{Right}eAB <{Enter}", 6, 54, "AB \0.........", 13, 0x30,
     [] {
         // The letters are translated as they are stored, A to C1, B to C2 and the blank to 40,
         // while the screen shows them as typed. The < goes in as byte 0, counts towards the
         // length of 4 and is drawn as character 0.
         EXPECT_EQ(PatternLength(Entry(0)), 4);
         const uint8_t bytes[] = {0xC1, 0xC2, 0x40, 0x00};
         EXPECT_EQ(std::memcmp(Entry(0).pattern, bytes, 4), 0);
         EXPECT_EQ(VirtualRowText(6, 50, 52), "Ebc");
     }},
    {"ColourC", nullptr, "h{Right}{Right}{Right}{Right}{Right}{Right}{Right}c", 6, 68, "[ C ]", 0, 0x30,
     [] { EXPECT_EQ(highlightFilters.entry[0].colour, 2); }},
    {"ColourFromADigitIsQ", nullptr, "h{Right}{Right}{Right}{Right}{Right}{Right}{Right}9", 6, 68, "[ Q ]", 0, 0x7F,
     [] { EXPECT_EQ(highlightFilters.entry[0].colour, 16); }},
    {"EqualsIsACharacterInThePattern", nullptr, "t{Right}{Right}{Right}{Right}{Right}a==={Enter}", 6, 54,
     "===..........", 0, 0x30,
     [] {
         EXPECT_EQ(PatternLength(Entry(0)), 3);
         EXPECT_EQ(VirtualRowText(2, 2, 79).find("Work with Trace Filters") != std::string::npos, true);
     }},
    {"EqualsChangesNoHexField", nullptr, "t={Right}={Right}={Right}={Right}={Right}=", 6, 7,
     "XXXXXXXXXXXX XX XXXXXXXXXXXX XX X  <nodef> off", 0, 7,
     [] {
         // The script types = in fields 0 to 5 and stops before the pattern, where = is an
         // ordinary character. Comparing the whole entry also catches a stray byte that no
         // criterion would make visible.
         const FilterEntry empty{};
         EXPECT_EQ(std::memcmp(&Entry(0), &empty, sizeof empty), 0) << "no byte changed";
         EXPECT_EQ(VirtualRowText(20, 2, 16), "  Control Cmds ") << "the editor is still open";
     }},
    {"EqualsInTheColourColumnIsQ", nullptr, "h{Right}{Right}{Right}{Right}{Right}{Right}{Right}=", 6, 68, "[ Q ]", 0,
     0x7F, [] { EXPECT_EQ(highlightFilters.entry[0].colour, 16); }},
    {"UpperPPurgesInTheCommandColumn", DestinationOnlyThenDsap, "t{Right}{Right}{Right}{Right}P", 6, 20, "22", 0, 15,
     [] {
         EXPECT_EQ(Entry(0).criteria, CRIT_DSAP);
         EXPECT_EQ(Entry(1).criteria, 0);
     }},
    {"UpperPPurgesInTheKindColumn", DestinationOnlyThenDsap, "t{Right}{Right}{Right}{Right}{Right}P", 6, 20, "22", 0,
     15,
     [] {
         EXPECT_EQ(Entry(0).criteria, CRIT_DSAP);
         EXPECT_EQ(Entry(1).criteria, 0);
     }},
    {"UpperUUndoesTheCommand", DestinationAndCommandThenHexKind, "t{Right}{Right}{Right}{Right}U", 6, 39, "X  <nodef>",
     0, 0x30, [] { EXPECT_EQ(Entry(0).criteria, CRIT_DEST); }},
    {"UpperUInTheKindColumnRemovesAKindOnlyEntry", DestinationAndCommandThenHexKind,
     "t{Down}{Right}{Right}{Right}{Right}{Right}U", 7, 7, "XXXXXXXXXXXX", 0, 7,
     [] {
         EXPECT_EQ(Entry(0).criteria, CRIT_DEST | CRIT_COMMAND);
         EXPECT_EQ(Entry(1).criteria, 0);
     }},
};

// The case name becomes part of the test name, so googletest needs it to be unique within the
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, EditorKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FilterEditorTest, TheEditorsScreen) {
    ASSERT_FALSE(Run("h"));
    EXPECT_EQ(Line(2), Centred("Work with Highlights"));
    EXPECT_EQ(Line(5), Padded(" Num Dest Address DS Src  Address SS LPDU       TYP Locate String HL"));
    EXPECT_EQ(Attr(5, 39), 0x30);
    EXPECT_EQ(Attr(5, 49), 7);
    EXPECT_EQ(Attr(5, 68), 0x30);
    EXPECT_EQ(Line(6), Padded("   0 XXXXXXXXXXXX XX XXXXXXXXXXXX XX X  <nodef> off ............. [ A ]"));
    // The table has 13 rows, screen rows 6 to 18, and all are drawn even when empty. How far the
    // cursor may go is a separate rule, checked at the end of this test.
    EXPECT_EQ(Line(18), Padded("  12 XXXXXXXXXXXX XX XXXXXXXXXXXX XX X  <nodef> off ............. [ A ]"));
    EXPECT_TRUE(RowAttr(6, 7, 18, 0x30)) << "the cursor's field";
    EXPECT_TRUE(RowAttr(6, 20, 21, 7)) << "an undefined field in grey";
    EXPECT_EQ(Attr(6, 68), 0x07) << "colour A";
    EXPECT_EQ(Line(19), Padded("  Enter Hex Input"));
    EXPECT_TRUE(RowAttr(19, 2, 79, 0x30));
    EXPECT_EQ(Line(20), Padded(kControlLine));
    EXPECT_EQ(Cursor(), std::make_pair(6, 7));
    EXPECT_FALSE(Continue("{Down}"));
    EXPECT_EQ(Cursor(), std::make_pair(6, 7)) << "in an empty table only row 0 is reachable";
}

TEST_F(FilterEditorTest, TheDestinationMakesRow1Reachable) {
    ASSERT_FALSE(Run("t400000000001"));
    EXPECT_EQ(Cursor(), std::make_pair(6, 20)) << "on to the DSAP";
    EXPECT_TRUE(RowAttr(6, 20, 21, 0x30));
    EXPECT_FALSE(Continue("{Down}"));
    EXPECT_EQ(Cursor(), std::make_pair(7, 20));
    EXPECT_FALSE(Continue("{Down}"));
    EXPECT_EQ(Cursor(), std::make_pair(7, 20)) << "row 2 is not";
    EXPECT_TRUE(RowAttr(6, 20, 21, 7)) << "the row left behind shows no cursor";
}

TEST_F(FilterEditorTest, DownReachesEntry12WhenAll13AreInUse) {
    afterStartUp = [] {
        // Entry 0 gets DSAP 0 and still counts as in use, because the criteria and not the value
        // decide. With no empty entry left there is no spare row, and 14 Downs must stop at entry
        // 12, screen row 18.
        for (int i = 0; i < kTableEntries; ++i) Define(traceFilters, i, CRIT_DSAP, static_cast<uint8_t>(i));
        NoteFilterTableChanged(traceFilters);
    };
    std::string downs;
    for (int i = 0; i < 14; ++i) downs += "{Down}";
    ASSERT_FALSE(Run("t" + downs));
    EXPECT_EQ(Cursor(), std::make_pair(18, 7));
    EXPECT_EQ(Text(18, 2, 4), "  12");
}

TEST_F(FilterEditorTest, EnterWithoutTypingMovesOneColumnAsTabDoes) {
    ASSERT_FALSE(Run("t{Enter}"));
    EXPECT_EQ(Cursor(), std::make_pair(6, 20));
    EXPECT_FALSE(Continue("{Tab}"));
    EXPECT_EQ(Cursor(), std::make_pair(6, 23));
    // ShiftTab goes from column 23 to 20, the first Left to 7, and the second Left has nowhere to
    // go: the cursor does not wrap to the last field.
    EXPECT_FALSE(Continue("{ShiftTab}{Left}{Left}"));
    EXPECT_EQ(Cursor(), std::make_pair(6, 7));
    EXPECT_FALSE(Continue(kRightTo6 + "{Right}"));
    EXPECT_EQ(Cursor(), std::make_pair(6, 54)) << "no colour column outside the highlight table";
}

TEST_F(FilterEditorTest, EscEscRestoresAll520Bytes) {
    // Static, so that the lambda can fill it without a capture.
    static FilterTable original;
    afterStartUp = [] {
        auto* bytes = reinterpret_cast<uint8_t*>(&traceFilters);
        // A step of 7 gives 256 different values before any repeats, so a shifted, cleared or
        // misplaced byte shows up in the comparison. It also fills the entries with values the
        // editor may mend while drawing, and the copy is taken before it opens: Esc Esc has to
        // undo the mending too.
        for (size_t i = 0; i < sizeof traceFilters; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        NoteFilterTableChanged(traceFilters);
        std::memcpy(&original, &traceFilters, sizeof original);
    };
    // The keys type a destination, purge an entry and undo a field. Edits go straight into the
    // live table, so leaving without changes means copying the old bytes back.
    ASSERT_FALSE(Run("t123456789ABC{Right}P{Right}{Right}u"));
    ASSERT_NE(std::memcmp(&original, &traceFilters, sizeof original), 0) << "the keys changed the table at once";
    ASSERT_FALSE(Continue("{Esc}x"));
    EXPECT_EQ(Line(20), Padded(kControlLine)) << "another key goes back to the editor";
    // Read after the edits have been counted, so that a difference can come only from the restore.
    // Without that count the matcher would go on using a plan built from the abandoned entries.
    uint32_t before = FilterTableChangeCount(traceFilters);
    ASSERT_FALSE(Continue("{Esc}{Esc}"));
    EXPECT_EQ(std::memcmp(&original, &traceFilters, sizeof original), 0);
    EXPECT_NE(FilterTableChangeCount(traceFilters), before) << "the restore is a change too";
    EXPECT_EQ(Line(2), Centred("Configuration Mode")) << "the editor has ended";
}

// The question reads an extended key whole: neither its scan code (80, the
// letter P) nor the key itself (Down, F3) acts in the editor.
TEST_F(FilterEditorTest, AnExtendedKeyAtTheEscQuestionOnlyReturnsToTheEditor) {
    afterStartUp = [] { DestinationOnlyThenDsap(); };
    ASSERT_FALSE(Run("t{Esc}{Down}"));
    EXPECT_EQ(Line(20), Padded(kControlLine));
    EXPECT_EQ(Cursor(), std::make_pair(6, 7)) << "Down did not move";
    EXPECT_EQ(Entry(0).criteria, CRIT_DEST) << "nothing purged";
    EXPECT_EQ(Entry(1).criteria, CRIT_DSAP);
    ASSERT_FALSE(Continue("{Esc}{F3}"));
    EXPECT_EQ(Line(2), Centred("Work with Trace Filters")) << "F3 did not leave";
    EXPECT_EQ(Line(20), Padded(kControlLine));
}

// The F3 comes with the pattern still open: the three characters must be stored with their length
// as Enter would do, and the editor must end on the same key and hide the cursor.
TEST_F(FilterEditorTest, F3WhileTypingAPatternStoresItAndLeaves) {
    ASSERT_FALSE(Run("l" + kRightTo5 + "apat{F3}"));
    EXPECT_EQ(PatternLength(locateFilters.entry[0]), 3);
    EXPECT_EQ(std::memcmp(locateFilters.entry[0].pattern, "pat", 3), 0);
    EXPECT_EQ(Line(2), Centred("Configuration Mode"));
    EXPECT_FALSE(consoleState.cursorVisible);
}

TEST_F(FilterEditorTest, EqualsNeverLeavesTheEditor) {
    ASSERT_FALSE(Run("a="));
    EXPECT_EQ(Line(2), Centred("Work with Appear Filters"));
    // The = comes once in an untouched field and once after a single digit, and the editor stays
    // open both times. The first Esc then asks and the second restores the table.
    ASSERT_FALSE(Continue("4={Esc}{Esc}"));
    EXPECT_EQ(Line(2), Centred("Configuration Mode"));
    EXPECT_EQ(appearFilters.entry[0].destination[0], 0) << "Esc Esc undid the digit";
}

struct PromptCase {
    const char* name;
    std::string script;
    int row;
    std::string text;
    std::string attributes;  // one a character: '0' 0x30, '?' 0x3F, 'g' 0x70, 'w' 0x7F, 'b' 0x17; blank: any
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

// Blank marks never get here, as the caller skips them. The default arm serves 'b' and would also
// take a mistyped mark, so a new colour needs its own case.
uint8_t AttributeOf(char mark) {
    switch (mark) {
    case '0': return 0x30;
    case '?': return 0x3F;
    case 'g': return 0x70;
    case 'w': return 0x7F;
    default: return 0x17;
    }
}

class EditorPromptTest : public FilterEditorTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(EditorPromptTest, DrawsItsTextAndColours) {
    const PromptCase& c = GetParam();
    ASSERT_FALSE(Run(c.script));
    EXPECT_EQ(Line(c.row), Padded(c.text));
    // Mark i belongs to screen column 2 + i. A string shorter than the row leaves the colours of
    // the remaining cells unchecked, though their text is still compared.
    for (size_t i = 0; i < c.attributes.size(); ++i)
        if (c.attributes[i] != ' ') {
            EXPECT_EQ(Attr(c.row, 2 + static_cast<int>(i)), AttributeOf(c.attributes[i])) << "column " << 2 + i;
        }
}

// The groups follow the text of the keys line: 15 cells of title, 6 of arrows, 10 for F3 and 20
// for Esc, with the key names in white. Purge and Undofield add 19 more where they are offered.
const std::string kKeysNavigating = "ggggggggggggggg" "wwwwww" "wwgggggggg" "wwwggggggggggggggggg";
const std::string kControlBase = "  Control Cmds ";

// The keys line depends on field and state. Typing a hex field blanks the arrows and F3, 6 + 10 =
// 16 cells. Typing a search string brings F3 back and ends with a drawn Enter arrow. The pattern
// and colour columns offer neither Purge nor Undofield: letters are text in the one, and P is a
// colour in the other.
const PromptCase kPromptCases[] = {
    {"CommandList", "t{Right}{Right}{Right}{Right}", 19,
     "   AI  BRR CRNR DREJ EXID FUI GUA HTEST ISIM JSABME KFRMR LDM MDISC NEnet",
     "000?000?000?0000?0000?0000?000?000?00000?0000?000000?00000?000?00000?0000"},
    {"SearchType", "t" + kRightTo5, 19, "  Enter Search Type  EBCIDIC     ASCII     Hex",
     "000000000000000000000?00000000000?000000000?00"},
    {"LocateString", "t" + kRightTo6, 19, "  Enter Locate String", "000000000000000000000"},
    {"NavigatingInTheDestination", "t", 20, kControlLine,
     kKeysNavigating + "wgggggggggwgggggggg"},
    {"TypingAHexField", "t4", 20, kControlBase + std::string(16, ' ') + "Esc Exit no change  Purge     Undofield",
     "ggggggggggggggg" "wwwwwwwwwwwwwwww" "wwwggggggggggggggggg" "wgggggggggwgggggggg"},
    {"TypingASearchString", "t" + kRightTo5 + "a{Enter}x", 20,
     kControlBase + "      F3 Exit   Esc Exit no change  \x11\xc4\xc4\xd9 to finish",
     "ggggggggggggggg" "wwwwww" "wwgggggggg" "wwwggggggggggggggggg" "wwwwgggggggggg"},
    {"NavigatingInThePattern", "t" + kRightTo6, 20, kControlBase + kArrows + "F3 Exit   Esc Exit no change  ",
     kKeysNavigating},
    {"NavigatingInTheColour", "h" + kRightTo7, 20, kControlBase + kArrows + "F3 Exit   Esc Exit no change  ",
     kKeysNavigating},
};

INSTANTIATE_TEST_SUITE_P(Prompts, EditorPromptTest, ::testing::ValuesIn(kPromptCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FilterEditorTest, TheColourPromptShowsEveryColour) {
    ASSERT_FALSE(Run("h" + kRightTo7));
    EXPECT_EQ(Line(19), Padded("  Color  A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  "));
    EXPECT_EQ(Attr(19, 2), 0x70);
    // The index is the value stored in the entry's colour byte, 0 for A to 16 for Q. Each letter
    // has three cells in its own pair: A fills columns 10 to 12 and Q, at 10 + 3 * 16, columns 58
    // to 60.
    const uint8_t pairs[17] = {0x07, 0x0F, 0x30, 0x20, 0x1F, 0x4F, 0x5F, 0x1E, 0x70,
                               0x71, 0x7E, 0x74, 0x75, 0x79, 0x7A, 0x7B, 0x7F};
    for (int i = 0; i < 17; ++i) EXPECT_TRUE(RowAttr(19, 10 + 3 * i, 12 + 3 * i, pairs[i])) << i;
    EXPECT_EQ(Attr(19, 61), 0x70);
}

// Entries a damaged filter set can hold, in entry 0 of the highlight table
// with entry 1 all marker bytes: drawn within the row, nothing read from
// beyond the entry, and only what cannot be shown is cleared.
struct DamagedCase {
    const char* name;
    void (*damage)(FilterEntry&);
    // Applied to a copy of the damaged entry to get the bytes expected after drawing. Null means
    // that the entry must come through unchanged, however odd its values.
    void (*mend)(FilterEntry&);  // what the drawing clears
    const char* shown;           // columns 7 to 72
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

// A visible character, so that a read running past the pattern or into the next entry would show
// up in the row.
constexpr uint8_t kMarker = '#';

// All 13 pattern bytes are filled whatever the length says, so only the length is wrong. -1 has to
// be drawn as an empty pattern and 14 cut to the 13 cells of the field.
void AsciiPattern(FilterEntry& entry, int16_t length) {
    entry.criteria = CRIT_DSAP | PATTERN_ASCII;
    std::memcpy(entry.pattern, "abcdefghijklm", 13);
    SetPatternLength(entry, length);
}

const DamagedCase kDamagedCases[] = {
    {"NegativeLength", [](FilterEntry& e) { AsciiPattern(e, -1); }, nullptr,
     "XXXXXXXXXXXX 00 XXXXXXXXXXXX XX X  <nodef> Asc ............. [ A ]"},
    {"Length14", [](FilterEntry& e) { AsciiPattern(e, 14); }, nullptr,
     "XXXXXXXXXXXX 00 XXXXXXXXXXXX XX X  <nodef> Asc abcdefghijklm [ A ]"},
    {"Length13OfKindHex",
     [](FilterEntry& e) {
         // Thirteen bytes would need 26 digits, but the field has 13 cells. The drawing stops in
         // the middle of the seventh byte: 10 11 12 13 14 15 and the 1 of 16.
         e.criteria = PATTERN_HEX;
         for (int i = 0; i < 13; ++i) e.pattern[i] = static_cast<uint8_t>(0x10 + i);
         SetPatternLength(e, 13);
     },
     nullptr, "XXXXXXXXXXXX XX XXXXXXXXXXXX XX X  <nodef> Hex 1011121314151 [ A ]"},
    {"Colour200",
     [](FilterEntry& e) {
         // The last colour is 16, so 200 has no pair. It is shown as A in pair 0x07 while the byte
         // itself stays 200.
         e.criteria = CRIT_DSAP;
         e.colour = 200;
     },
     nullptr, "XXXXXXXXXXXX 00 XXXXXXXXXXXX XX X  <nodef> off ............. [ A ]"},
    {"CommandZ",
     [](FilterEntry& e) {
         // The DSAP keeps this entry in the table once the command criterion is cleared; with the
         // command alone it would be removed. The command byte keeps its 'z'.
         e.criteria = CRIT_DSAP | CRIT_COMMAND;
         e.command = 'z';
     },
     [](FilterEntry& e) { e.criteria = CRIT_DSAP; },
     "XXXXXXXXXXXX 00 XXXXXXXXXXXX XX X  <nodef> off ............. [ A ]"},
    {"KindBits0x60",
     [](FilterEntry& e) {
         e.criteria = CRIT_DSAP | 0x60;
         SetPatternLength(e, 5);
     },
     [](FilterEntry& e) {
         e.criteria = CRIT_DSAP;
         SetPatternLength(e, 0);
     },
     "XXXXXXXXXXXX 00 XXXXXXXXXXXX XX X  <nodef> off ............. [ A ]"},
};

class DamagedEntryTest : public FilterEditorTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedEntryTest, IsDrawnWithinItsRow) {
    // Both are static because the lambda below captures nothing.
    static DamagedCase current;
    static FilterEntry expected;
    current = GetParam();
    afterStartUp = [] {
        FilterEntry& entry = highlightFilters.entry[0];
        current.damage(entry);
        entry.reserved39 = kMarker;
        std::memset(&highlightFilters.entry[1], kMarker, sizeof(FilterEntry));
        highlightFilters.entry[1].criteria = 0;  // the marker entry is not in use
        NoteFilterTableChanged(highlightFilters);
        // The copy is taken after the damage and the marker byte are in and before the editor
        // first draws, so later differences come from the drawing.
        expected = entry;
        if (current.mend != nullptr) current.mend(expected);
    };
    // Row 1 is reachable although its entry is not in use, being the first empty row. Moving there
    // gives row 0 its plain colours, which the check at column 68 relies on.
    ASSERT_FALSE(Run("h{Down}"));  // row 0 drawn without the cursor
    EXPECT_EQ(Text(6, 7, 66), current.shown);
    EXPECT_EQ(Text(6, 73, 7), std::string(7, ' '));
    EXPECT_EQ(Attr(6, 68), 0x07) << "colour pair 0";
    EXPECT_EQ(std::memcmp(&highlightFilters.entry[0], &expected, sizeof expected), 0)
        << "only what cannot be shown is cleared";
    FilterEntry marker;
    std::memset(&marker, kMarker, sizeof marker);
    marker.criteria = 0;
    SetPatternLength(marker, 0);  // the empty marker entry's drawing clears its length
    EXPECT_EQ(std::memcmp(&highlightFilters.entry[1], &marker, sizeof marker), 0);
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedEntryTest, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FilterEditorTest, TheModePickerSetsTheDecodeModeAndTheOutputTitle) {
    ASSERT_FALSE(Run("m"));
    EXPECT_EQ(FocusBar, &ModePicker);
    EXPECT_EQ(Row(22, 1, 30), "  LLC       TCP/IP    SNA     ");
    ASSERT_FALSE(Continue("s"));
    EXPECT_EQ(DecodeMode(), DECODE_SNA);
    EXPECT_EQ(FocusBar, &ConfigBar);
    // While the picker is open it has the focus in place of the Config bar. After a choice the
    // focus and the Config submenu entry must both be the bar again, or the next visit to Config
    // would land in the picker.
    EXPECT_EQ(SubmenuTable[TOP_CONFIG], &ConfigBar);
    ASSERT_FALSE(Continue("o"));
    EXPECT_EQ(Line(2), Centred("SNA Frame Display Mode"));
    ASSERT_FALSE(Continue("cmt"));
    EXPECT_EQ(DecodeMode(), DECODE_TCPIP);
    ASSERT_FALSE(Continue("o"));
    EXPECT_EQ(Line(2), Centred("TCP Frame Display Mode"));
    ASSERT_FALSE(Continue("cmlo"));
    EXPECT_EQ(DecodeMode(), DECODE_LLC);
    EXPECT_EQ(Line(2), Centred("LLC Frame Display Mode"));
}

// A frame from SAP 04 or F0 with four bytes of payload from frame byte 20.
std::vector<uint8_t> Frame(uint8_t dsap, uint32_t payload) {
    // An 802.3 frame of 60 bytes: addresses in bytes 0 to 11, the length 60 - 14 = 46 in bytes 12
    // and 13, then DSAP, SSAP and the control byte 03 for unnumbered information. The payload is
    // written high byte first, so 0x01020304 gives 01 02 03 04 in bytes 20 to 23.
    std::vector<uint8_t> frame(60, 0);
    frame[0] = 0x40;
    frame[6] = 0x40;
    frame[11] = 0x02;
    frame[13] = 46;
    frame[14] = dsap;
    frame[15] = dsap;
    frame[16] = 0x03;
    for (int i = 0; i < 4; ++i) frame[20 + i] = static_cast<uint8_t>(payload >> (24 - 8 * i));
    return frame;
}

// Replaces the adapter with a scripted source, so a test decides which frames arrive and when. The
// source is reset on both sides of a test and the driver deselected at the end, so queued frames
// do not carry over into the next one.
class EditorTraceTest : public FilterEditorTest {
protected:
    void SetUp() override {
        FilterEditorTest::SetUp();
        ScriptedReset();
        SelectAdapterDriver(&scriptedSourceDriver);
    }
    void TearDown() override {
        FilterEditorTest::TearDown();
        ScriptedReset();
        SelectAdapterDriver(nullptr);
    }

    // The frames stored by one trace of these frames.
    std::vector<std::vector<uint8_t>> Trace(const std::vector<std::vector<uint8_t>>& frames) {
        // Records of earlier traces stay in the pool, so the result is taken from this index on.
        // The loop below counts upward and relies on the index not wrapping during the trace.
        uint16_t first = bufferPool.nextIndex;
        // With the pause on, Continue returns while the trace is still active, which leaves room
        // to queue and deliver frames. The empty Continue then lets the program take them in, and
        // the pause goes off before Esc.
        PauseWhenPolled(true);
        EXPECT_FALSE(Continue("xt"));
        EXPECT_EQ(traceState, TRACE_ACTIVE);
        for (const auto& frame : frames) ScriptedQueueFrame(frame);
        ScriptedDeliver(frames.size());
        EXPECT_FALSE(Continue(""));
        PauseWhenPolled(false);
        EXPECT_FALSE(Continue("{Esc}"));
        std::vector<std::vector<uint8_t>> stored;
        for (uint16_t i = first; i < bufferPool.nextIndex; ++i) {
            const uint8_t* data = RecordData(FrameTable[i]);
            // 24 bytes reach just past the payload in bytes 20 to 23, enough to tell the frames
            // apart.
            stored.emplace_back(data, data + 24);
        }
        return stored;
    }
};

// The matcher compiles a table's patterns into a plan and keeps it until
// the table changes: the second trace must search for the new pattern.
TEST_F(EditorTraceTest, ATraceRightAfterF3UsesTheNewEntries) {
    // Frames 0 and 3 are identical. DSAP 04 with the pattern 01020304 accepts those two, frame 1
    // failing on its DSAP and frame 2 on its payload. With 0A0B0C0D only frame 2 passes, so a
    // stale plan would show as a wrong count.
    const std::vector<std::vector<uint8_t>> frames = {Frame(0x04, 0x01020304), Frame(0xF0, 0x01020304),
                                                      Frame(0x04, 0x0A0B0C0D), Frame(0x04, 0x01020304)};
    // The second digit of 04 completes the DSAP and moves on to the source by itself, so three
    // Rights are enough to reach the kind.
    ASSERT_FALSE(Run("t{Right}04" + std::string("{Right}{Right}{Right}h01020304{Enter}{F3}")));
    std::vector<std::vector<uint8_t>> stored = Trace(frames);
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& frame : stored) EXPECT_EQ(frame, std::vector<uint8_t>(frames[0].begin(), frames[0].begin() + 24));

    // The kind is still hex from the first visit, so the digits are typed straight into the
    // pattern field. They replace the old pattern instead of extending it, which the length of 4
    // confirms.
    ASSERT_FALSE(Continue("ct" + kRightTo6 + "0A0B0C0D{Enter}{F3}"));
    ASSERT_EQ(PatternLength(traceFilters.entry[0]), 4);
    stored = Trace(frames);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], std::vector<uint8_t>(frames[2].begin(), frames[2].begin() + 24));
}

}  // namespace
