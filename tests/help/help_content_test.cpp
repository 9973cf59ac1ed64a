// The shipped help file, read the way the help viewer reads it: a topic is
// found by the first line that begins with the label asked for, its title is
// the rest of that line, and its text runs to the next line that begins with
// a colon. Every label the menus build must lead to a topic worth showing.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxLineWidth = 78;  // between the work frame's borders
constexpr std::size_t kPageLines = 16;     // work-area rows 5 to 20

struct HelpText {
    std::string bytes;
    std::vector<std::string> lines;  // without their line feeds
};

const HelpText& Help() {
    static const HelpText help = [] {
        HelpText text;
        std::ifstream in(LENS_HELP_FILE, std::ios::binary);
        text.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < text.bytes.size()) {
            std::size_t end = text.bytes.find('\n', start);
            if (end == std::string::npos) end = text.bytes.size();
            text.lines.push_back(text.bytes.substr(start, end - start));
            start = end + 1;
        }
        return text;
    }();
    return help;
}

bool IsLabelLine(std::string_view line) { return !line.empty() && line.front() == ':'; }
bool IsCommentLine(std::string_view line) { return !line.empty() && line.front() == '*'; }

// The label a label line carries: everything up to its first blank.
std::string_view LabelOf(std::string_view line) { return line.substr(0, line.find(' ')); }

// The viewer's search: the first line that begins with the label wins.
std::optional<std::size_t> FindTopic(std::string_view label) {
    const auto& lines = Help().lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (std::string_view(lines[i]).starts_with(label)) return i;
    }
    return std::nullopt;
}

std::string_view TitleOf(std::size_t labelLine, std::string_view label) {
    std::string_view rest = std::string_view(Help().lines[labelLine]).substr(label.size());
    const std::size_t first = rest.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : rest.substr(first);
}

// The lines the viewer counts for a topic: up to the next label line,
// comment lines left out.
std::vector<std::string_view> TextOf(std::size_t labelLine) {
    const auto& lines = Help().lines;
    std::vector<std::string_view> text;
    for (std::size_t i = labelLine + 1; i < lines.size() && !IsLabelLine(lines[i]); ++i) {
        if (!IsCommentLine(lines[i])) text.emplace_back(lines[i]);
    }
    return text;
}

bool HasVisibleText(const std::vector<std::string_view>& text) {
    for (std::string_view line : text) {
        if (line.find_first_not_of(' ') != std::string_view::npos) return true;
    }
    return false;
}

struct RequestedLabel {
    const char* name;  // test name
    const char* label;
};

// Every label the program asks for: the opening page, the Help menu, the top
// items in help mode, and each submenu and picker item as ":top.item. ".
// Output's extended items use the letters of their scan codes; a, l, t, s
// are shared by an item and a picker choice and so by one topic each.
const RequestedLabel kRequested[] = {
    {"head_doc", ":head_doc"},
    {"help_menu", ":h."},
    {"top_o", ":o. "},
    {"top_x", ":x. "},
    {"top_c", ":c. "},
    {"top_f", ":f. "},
    {"top_r", ":r. "},
    {"top_h", ":h. "},
    {"o_n_Number", ":o.n. "},
    {"o_l_Locate", ":o.l. "},
    {"o_t_Time", ":o.t. "},
    {"o_d_Detail", ":o.d. "},
    {"o_I_PgUp", ":o.I. "},
    {"o_Q_PgDn", ":o.Q. "},
    {"o_G_Home", ":o.G. "},
    {"o_O_End", ":o.O. "},
    {"o_H_Up", ":o.H. "},
    {"o_P_Down", ":o.P. "},
    {"o_a_Ascii_Absolute", ":o.a. "},
    {"o_e_Ebcdic", ":o.e. "},
    {"o_r_Relative", ":o.r. "},
    {"o_m_Marked", ":o.m. "},
    {"x_t_Trace", ":x.t. "},
    {"x_w_Wrap", ":x.w. "},
    {"x_u_Update", ":x.u. "},
    {"x_b_Bufclear", ":x.b. "},
    {"c_a_Appear", ":c.a. "},
    {"c_h_Hilite", ":c.h. "},
    {"c_l_Locate_Llc", ":c.l. "},
    {"c_t_Trace_TcpIp", ":c.t. "},
    {"c_s_Start_Sna", ":c.s. "},
    {"c_e_End", ":c.e. "},
    {"c_m_Mode", ":c.m. "},
    {"f_g_Get", ":f.g. "},
    {"f_p_Put", ":f.p. "},
    {"f_f_Fetch", ":f.f. "},
    {"f_s_Store", ":f.s. "},
    {"f_a_Ascii", ":f.a. "},
    {"f_d_Dir", ":f.d. "},
    {"f_e_Erase", ":f.e. "},
    {"r_a_Appear", ":r.a. "},
    {"r_h_Hilite", ":r.h. "},
    {"r_l_Locate", ":r.l. "},
    {"r_t_Trace", ":r.t. "},
    {"r_s_Start", ":r.s. "},
    {"r_e_End", ":r.e. "},
    {"r_g_Global", ":r.g. "},
    {"r_b_Buf", ":r.b. "},
    {"h_l_LpduDef", ":h.l. "},
};

void PrintTo(const RequestedLabel& requested, std::ostream* out) {
    *out << '[' << requested.label << ']';
}

class RequestedLabelTest : public testing::TestWithParam<RequestedLabel> {};

TEST_P(RequestedLabelTest, LeadsToATopicWithTitleAndText) {
    const std::string_view label = GetParam().label;
    const std::optional<std::size_t> found = FindTopic(label);
    ASSERT_TRUE(found.has_value()) << "no line begins with [" << label << "]";
    EXPECT_FALSE(TitleOf(*found, label).empty())
        << "line " << *found + 1 << ": [" << label << "] has no title";
    EXPECT_TRUE(HasVisibleText(TextOf(*found)))
        << "line " << *found + 1 << ": [" << label << "] shows a blank page";
}

INSTANTIATE_TEST_SUITE_P(AllLabels, RequestedLabelTest, testing::ValuesIn(kRequested),
                         [](const testing::TestParamInfo<RequestedLabel>& param) {
                             return std::string(param.param.name);
                         });

TEST(HelpFileTest, IsPresentAndEndsWithALineEnd) {
    const std::string& bytes = Help().bytes;
    ASSERT_FALSE(bytes.empty()) << LENS_HELP_FILE << " is missing or empty";
    // The viewer drops the last character of every line it reads, taking it
    // for the line end; a last line without one would lose a letter.
    EXPECT_EQ(bytes.back(), '\n');
}

TEST(HelpFileTest, EveryLineIsPlainAsciiAndFitsBetweenTheBorders) {
    const auto& lines = Help().lines;
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kMaxLineWidth) << "line " << i + 1 << ": " << lines[i];
        for (char c : lines[i]) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 32 || byte > 126) {
                ADD_FAILURE() << "line " << i + 1 << ": byte " << static_cast<int>(byte)
                              << " is not printable ASCII (tab, CR or beyond 126)";
                break;
            }
        }
    }
}

TEST(HelpFileTest, HelpMenuTopicIsTheFirstLabelBeginningWithHDot) {
    const std::optional<std::size_t> menu = FindTopic(":h.");
    const std::optional<std::size_t> topItem = FindTopic(":h. ");
    const std::optional<std::size_t> lpduDef = FindTopic(":h.l. ");
    ASSERT_TRUE(menu && topItem && lpduDef);
    // ":h." matches any label beginning so; the Help topic must come first.
    EXPECT_EQ(*menu, *topItem) << "line " << *menu + 1 << " is taken for the Help menu";
    EXPECT_LT(*menu, *lpduDef);
}

TEST(HelpFileTest, OpeningPageFitsOnOnePage) {
    const std::optional<std::size_t> opening = FindTopic(":head_doc");
    ASSERT_TRUE(opening.has_value());
    // A second page would make start-up wait for a key before the menus exist.
    EXPECT_LE(TextOf(*opening).size(), kPageLines);
}

TEST(HelpFileTest, EveryLabelLineCarriesARequestedLabelOnce) {
    std::set<std::string_view> requested;
    for (const RequestedLabel& r : kRequested) {
        std::string_view label = r.label;
        if (label.ends_with(' ')) label.remove_suffix(1);
        requested.insert(label);
    }
    std::set<std::string_view> seen;
    const auto& lines = Help().lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsLabelLine(lines[i])) continue;
        const std::string_view label = LabelOf(lines[i]);
        // An unknown label is a stray topic, or a text line that begins with
        // a colon and so cuts the topic above it short.
        EXPECT_TRUE(requested.contains(label)) << "line " << i + 1 << ": unknown label " << label;
        // The viewer never reaches a second line with the same label.
        EXPECT_TRUE(seen.insert(label).second) << "line " << i + 1 << ": " << label << " again";
    }
}

TEST(HelpFileTest, EveryTopicHasText) {
    const auto& lines = Help().lines;
    std::size_t topics = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!IsLabelLine(lines[i])) continue;
        ++topics;
        EXPECT_TRUE(HasVisibleText(TextOf(i))) << "line " << i + 1 << ": " << lines[i];
    }
    EXPECT_GT(topics, 0u);
}

}  // namespace
