// The help viewer on the virtual console: pages, footers, paging keys, label
// matching, and a topic replacing the one that waits.
#include <gtest/gtest.h>

#include <string>

#include "shell/menus.h"
#include "tests/support/screen_fixture.h"

namespace {
// Each test writes its own help file, starts the shell on it, sends keys and then reads the screen
// back by row and column. Topic builds the text of one topic, and ShowHelpMenuTopic puts an
// opening topic in front of it before the start. The checks share one layout: the title on row 2,
// sixteen text rows from 5 to 20, and row 21 holding either the plain border or a footer set into
// it. The paging cases come from a table, while the other tests cover label matching, closing,
// replacing and unusual text.
const std::string kBorder(78, '\xCD');

// A topic of n numbered text lines, "<name> 1" to "<name> n".
std::string Topic(const std::string& label, const std::string& name, int lines, bool comments = false) {
    // The label, a blank and the title share one line, so ":h." and "Ten" give ":h. Ten title";
    // the viewer shows what follows the label on row 2.
    std::string text = label + " " + name + " title\n";
    for (int i = 1; i <= lines; ++i) {
        // One comment goes before each text line, so 17 text lines become 34 in the file and any
        // comment that was counted would move the page break.
        if (comments) text += "* a comment that is never shown\n";
        text += name + " " + std::to_string(i) + "\n";
    }
    return text;
}

class HelpViewerTest : public ScreenTest {
protected:
    // Shows the Help menu's topic, the first label that begins with ":h.".
    void ShowHelpMenuTopic(const std::string& helpText) {
        WriteHelpFile(":head_doc Opening\nWelcome\n" + helpText);
        EXPECT_FALSE(Run("xh"));
    }

    std::string Line(int row) const {
        std::string text = RowBetweenBorders(row);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
        // empty string.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    void ExpectLines(int firstRow, const std::string& name, int first, int last) {
        for (int i = first; i <= last; ++i)
            EXPECT_EQ(Line(firstRow + i - first), name + " " + std::to_string(i)) << "row " << firstRow + i - first;
    }

    // Row 20 is the last text row. After a full page the caller passes 21 and the loop checks
    // nothing.
    void ExpectBlankFrom(int row) {
        for (; row <= 20; ++row) EXPECT_EQ(RowBetweenBorders(row), std::string(78, ' ')) << "row " << row;
    }

    // Row 21 from column 3: the footer, then the border goes on.
    void ExpectFooter(const std::string& footer) {
        // Row takes inclusive columns. A footer of 30 characters covers columns 3 to 32, and the
        // border is then checked from 33 to 44.
        EXPECT_EQ(Row(21, 3, 2 + static_cast<int>(footer.size())), footer);
        // The footer is bright cyan (11) on black and the border after it plain cyan (3), so a
        // colour that runs on past the footer fails.
        EXPECT_TRUE(RowAttr(21, 3, 2 + static_cast<int>(footer.size()), 11));
        EXPECT_EQ(Row(21, 3 + static_cast<int>(footer.size()), 14 + static_cast<int>(footer.size())),
                  std::string(12, '\xCD'));
        EXPECT_EQ(Attr(21, 3 + static_cast<int>(footer.size())), 3);
    }

    void ExpectPlainBorder() { EXPECT_EQ(Row(21, 2, 79), kBorder); }
};

TEST_F(HelpViewerTest, AShortTopicStaysWithoutFooterAndWithoutWaiting) {
    // Ten lines fill rows 5 to 14, so the blank part starts at row 15.
    ShowHelpMenuTopic(Topic(":h.", "Ten", 10));
    ExpectLines(5, "Ten", 1, 10);
    ExpectBlankFrom(15);
    ExpectPlainBorder();
    EXPECT_TRUE(RowAttr(5, 2, 79, 48));
}

struct PagingCase {
    const char* what;
    // Text lines only; comment lines are not counted.
    int lines;
    bool comments;
    const char* keys;  // pressed while the topic waits
    int firstLine, lastLine;  // the lines on rows 5 onwards
    const char* footer;
};

class HelpPagingTest : public HelpViewerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(HelpPagingTest, PagesSixteenLinesAtATime) {
    const PagingCase& c = GetParam();
    ShowHelpMenuTopic(Topic(":h.", "Line", c.lines, c.comments));
    EXPECT_FALSE(Continue(c.keys));
    ExpectLines(5, "Line", c.firstLine, c.lastLine);
    ExpectBlankFrom(5 + c.lastLine - c.firstLine + 1);
    ExpectFooter(c.footer);
}

// Seventeen lines are the fewest that need a second page, 32 fill two pages exactly and must not
// open a third, and 40 make pages of 16, 16 and 8. PgDn on the last page and PgUp on the first
// stay where they are.
INSTANTIATE_TEST_SUITE_P(
    Topics, HelpPagingTest,
    ::testing::Values(
        PagingCase{"17 lines", 17, false, "", 1, 16, " [Page  1 of  2]   PgDn  End  "},
        PagingCase{"17 lines, PgDn", 17, false, "{PgDn}", 17, 17, " [Page  2 of  2]   PgUp  Home "},
        PagingCase{"17 lines, End", 17, false, "{End}", 17, 17, " [Page  2 of  2]   PgUp  Home "},
        PagingCase{"17 lines, End Home", 17, false, "{End}{Home}", 1, 16, " [Page  1 of  2]   PgDn  End  "},
        PagingCase{"17 lines, PgDn PgDn", 17, false, "{PgDn}{PgDn}", 17, 17, " [Page  2 of  2]   PgUp  Home "},
        PagingCase{"17 lines, PgUp on page 1", 17, false, "{PgUp}", 1, 16, " [Page  1 of  2]   PgDn  End  "},
        PagingCase{"comments shift nothing", 17, true, "{PgDn}", 17, 17, " [Page  2 of  2]   PgUp  Home "},
        PagingCase{"32 lines, End", 32, false, "{End}", 17, 32, " [Page  2 of  2]   PgUp  Home "},
        PagingCase{"40 lines, middle page", 40, false, "{PgDn}", 17, 32,
                   " [Page  2 of  3]   PgUp  PgDn  Home  End  "},
        PagingCase{"40 lines, back to the first", 40, false, "{PgDn}{PgDn}{PgUp}{PgUp}", 1, 16,
                   " [Page  1 of  3]   PgDn  End  "}));

TEST_F(HelpViewerTest, ALetterClosesTheViewerAndIsProcessedAsUsual) {
    // Seventeen lines make the viewer wait; a topic of one page would leave nothing for the letter
    // to close.
    ShowHelpMenuTopic(Topic(":h.", "Line", 17));
    EXPECT_FALSE(Continue("x"));
    EXPECT_EQ(TopBar.current, TOP_XECUTE);
    ExpectPlainBorder();
    EXPECT_EQ(Row(7, 9, 28), " Frames    Received ") << "the Xecute menu shows the status screen";
}

TEST_F(HelpViewerTest, TheHelpMenuShowsTheFirstTopicBeginningWithItsLabel) {
    // Both labels begin with ":h.", so the order in the file decides.
    ShowHelpMenuTopic(Topic(":h.", "First", 2) + Topic(":h.l.", "Second", 2));
    ExpectLines(5, "First", 1, 2);
}

TEST_F(HelpViewerTest, LabelsMatchOnlyWhatTheyPrefix) {
    // The wrong candidates stand first in the file, so a looser match would find them before the
    // right ones.
    WriteHelpFile(":head Short\nwrong page\n:head_doc Opening\nright page\n" + Topic(":o.n.x.", "Wrong", 1) +
                  Topic(":o.n.", "Number", 1));
    StartOnly("");  // the frame-size prompt waits under the opening page
    EXPECT_EQ(Line(5), "right page") << ":head_doc does not match a line holding only :head";
    EXPECT_FALSE(Continue("{Enter}"));
    EXPECT_FALSE(Continue("?on"));
    EXPECT_EQ(Line(5), "Number 1") << ":o.n. with its blank does not match :o.n.x.";
    EXPECT_EQ(RowBetweenBorders(2), Centred("Number title"));
}

TEST_F(HelpViewerTest, ANewerTopicReplacesTheWaitingOne) {
    // Twenty lines make pages of 16 and 4, so Config and Xecute both wait for keys, while Files
    // fits on one page.
    WriteHelpFile(":head_doc Opening\nWelcome\n" + Topic(":c.", "Config", 20) + Topic(":x.", "Xecute", 20) +
                  Topic(":f.", "Files", 3));
    StartOnly();
    EXPECT_FALSE(Continue("?"));
    ExpectLines(5, "Config", 1, 16);
    EXPECT_FALSE(Continue("x{PgDn}"));
    ExpectLines(5, "Xecute", 17, 20);
    ExpectFooter(" [Page  2 of  2]   PgUp  Home ");
    EXPECT_EQ(RowBetweenBorders(2), Centred("Xecute title"));
    // A one-page topic ends the waiting: the border comes back.
    EXPECT_FALSE(Continue("f{PgDn}"));
    ExpectLines(5, "Files", 1, 3);
    ExpectPlainBorder();
}

TEST_F(HelpViewerTest, ManyTopicsInARowLeaveOneViewerWaiting) {
    WriteHelpFile(":head_doc Opening\nWelcome\n" + Topic(":c.", "Config", 20) + Topic(":f.", "Files", 20));
    StartOnly();
    std::string moves = "?";
    // Rights and Lefts alternate and 2000 is even, so the moves end on the menu they started from,
    // Config.
    for (int i = 0; i < 2000; ++i) moves += i % 2 == 0 ? "{Right}" : "{Left}";
    EXPECT_FALSE(Continue(moves));
    ExpectLines(5, "Config", 1, 16);
    // Esc asks to quit; the answer that declines closes the one waiting viewer.
    EXPECT_FALSE(Continue("{Esc}"));
    EXPECT_EQ(Row(24, 1, 7), "  <ESC>");
    EXPECT_FALSE(Continue("a"));
    ExpectPlainBorder();
    EXPECT_FALSE(Continue("{PgDn}"));
    ExpectLines(5, "Config", 1, 16);
}

TEST_F(HelpViewerTest, LongLinesAreShownInPiecesWithoutLosingACharacter) {
    // The line has 110 characters: 98 a's, X as the 99th, Y as the 100th and ten b's.
    std::string longLine = std::string(98, 'a') + "XY" + std::string(10, 'b');
    ShowHelpMenuTopic(":h. Long\n" + longLine + "\n");
    // Only the 79 characters that fit columns 2 to 80 can be compared on this row.
    EXPECT_EQ(Row(5, 2, 80), longLine.substr(0, 79));
    EXPECT_EQ(Row(6, 2, 12), std::string("Y").append(10, 'b')) << "the 100th character opens the next line";
}

TEST_F(HelpViewerTest, LinesEndingInCarriageReturnReadAsPlainLines) {
    // Line trims blanks only, so a carriage return kept at the end of a text line would fail the
    // comparison.
    ShowHelpMenuTopic(":h. Crlf\r\nfirst\r\nsecond\r\n");
    EXPECT_EQ(Line(5), "first");
    EXPECT_EQ(Line(6), "second");
}

TEST_F(HelpViewerTest, AnEmptyTopicShowsABlankWorkArea) {
    // The next label follows at once, so the topic has no lines, and "next text" must not be drawn
    // as its own.
    ShowHelpMenuTopic(":h. Empty\n:h.l. Next\nnext text\n");
    ExpectBlankFrom(5);
}
}  // namespace
