// The SNA detail view's lines, screen-free: whole frames of each kind line
// by line, frames whose held bytes end at each boundary of the headers,
// that nothing beyond the held bytes is read, that every value's meaning
// fits its cell, and the colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/sna_detail.h"
#include "display/sna_fields.h"
#include "tests/display/test_pool.h"

namespace {

using Lines = std::vector<std::string>;

// "HELLO " in EBCDIC.
const Bytes kHello = {0xC8, 0xC5, 0xD3, 0xD3, 0xD6, 0x40};

// Joins the parts in the order given, so a caller lists a frame's payload as it stands on the
// wire: transmission header, request or response header, sense data if there is any, then the
// unit.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first byte packs four fields: 0x2C is 0010 1100, so the high four bits give FID 2, the next
// two give MPF 11, and the last two leave ODAI and EFI at 0. The destination address comes before
// the origin.
const Bytes kTh = {0x2C, 0x00, 0x01, 0x02, 0x00, 0x07};  // FID2, whole BIU, DAF 01, OAF 02, SNF 0007

// For a text of blanks alone find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
// text is erased and the result is empty.
std::string RightTrimmed(const char* text) {
    std::string line = text;
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The lines the view shows for the frame, without their trailing blanks.
class SnaDetailTest : public ::testing::Test {
protected:
    // Stores the frame in record 0, over the one from any earlier call, and decodes it from there
    // into detail. A captured count below the frame's size makes the held bytes end early, while
    // the wire length stays as it is; a length of -1 takes the frame's own byte count.
    void Decode(const Bytes& frame, uint16_t captured = kAllCaptured, DumpCharset charset = DumpCharset::Ebcdic,
                int length = -1) {
        pool.Store(0, frame, {}, 0, length, captured);
        // The view is asked for by index alone, so the frame must already be in record 0 at this
        // point.
        DecodeSnaDetail(ViewPoolRecord(0), charset, &detail);
    }
    Lines Shown() const {
        Lines lines;
        // Only the first detail.count rows belong to the latest decode. Several tests decode more
        // than once into the same detail, so rows past the count must not be read.
        for (uint16_t i = 0; i < detail.count; ++i) lines.push_back(RightTrimmed(detail.lines[i].text));
        return lines;
    }
    // The row whose text begins so.
    const DecodedLine* LineStarting(const std::string& start) const {
        // The first match from the top wins. The pointer leads into detail itself, so the next
        // Decode may change the row behind it.
        for (uint16_t i = 0; i < detail.count; ++i)
            if (std::string(detail.lines[i].text).starts_with(start)) return &detail.lines[i];
        // Callers assert that the result is not null before they read through it.
        return nullptr;
    }

    // With records of the largest frame size, even the 1000-byte unit is stored whole, so a frame
    // is cut short only where a test asks for it through the captured count or the frame's own
    // size.
    TestPool pool{1, kMaxFrameSize};
    DecodedDetail detail{};
};

// ---------------------------------------------------------------------------
// Whole frames.

struct FrameCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* name;
    Bytes frame;
    // The complete output in order, without trailing blanks: a row too many or too few fails the
    // case as surely as a wrong text.
    Lines lines;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const Lines kLlcRequestLines = {
    " 802.2 header                      04 04 0E 11",
    "   DSAP  04  SNA                         SSAP  04  command",
    "   Control 0E 11  I: Ns 7, Nr 8, poll",
};

// What kTh decodes to. Cases whose header differs in any bit spell out their own lines instead.
const Lines kWholeThLines = {
    " Transmission header, format 2     2C 00 01 02 00 07",
    "   FID   2   to a PU2 or T2.1 node       MPF   11  whole BIU",
    "   ODAI  0   assigned by primary side    EFI   0   normal flow",
    "   DAF   01  destination address         OAF   02  origin address",
    "   SNF   0007  sequence number           Byte 1 00  reserved",
};

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first argument of LlcFrame and DixFrame is the 802.2 length, counted from the DSAP, and it
// must match the parts for the unit's size to come out right. Request has 4 bytes of 802.2 header,
// 6 of transmission header, 3 of request header and 6 of text, which makes 19; MiddleSegment has 4
// + 6 + 3 = 13. Change a payload and its length together.
const FrameCase kFrames[] = {
    {"Request", LlcFrame(19, 0x04, 0x04, 0x0E, 0x11, Concat({kTh, {0x0B, 0x80, 0x00}, kHello})),
     Join({kLlcRequestLines, kWholeThLines,
           {
               " Request header                    0B 80 00",
               "   RRI   0   request                     RU category 00  FMD: FM data",
               "   FI    1   FM header / formatted       SDI   0   no sense data",
               "   BCI   1   first in chain              ECI   1   last in chain",
               "   DR1   1   definite response 1         DR2   0   no definite response 2",
               "   ERI   0   RQD1: definite response     LCCI  0   not compressed",
               "   RLWI  0   no larger window            QRI   0   bypasses TC queues",
               "   PI    0   no pacing",
               "   BBI   0   no begin bracket            EBI   0   no end bracket",
               "   CDI   0   no change of direction      CSI   0   code 0 (EBCDIC)",
               "   EDI   0   not enciphered              PDI   0   not padded",
               "   CEBI  0   no conditional EB",
               " Request unit, 6 bytes                                    EBCDIC",
               "   000  C8 C5 D3 D3 D6 40                                 HELLO",
           }})},
    // Every indicator set, in a request of another category whose FID2
    // header has its ODAI and EFI bits and addresses of two digits.
    {"RequestAllBitsSet",
     LlcFrame(19, 0x0C, 0x0C, 0x0E, 0x11, Concat({{0x2F, 0x00, 0x10, 0xFF, 0xAB, 0xCD}, {0x6B, 0xFF, 0xFF}, kHello})),
     {
         " 802.2 header                      0C 0C 0E 11",
         "   DSAP  0C  SNA                         SSAP  0C  command",
         "   Control 0E 11  I: Ns 7, Nr 8, poll",
         " Transmission header, format 2     2F 00 10 FF AB CD",
         "   FID   2   to a PU2 or T2.1 node       MPF   11  whole BIU",
         "   ODAI  1   assigned by secondary side  EFI   1   expedited flow",
         "   DAF   10  destination address         OAF   FF  origin address",
         "   SNF   ABCD  sequence number           Byte 1 00  reserved",
         " Request header                    6B FF FF",
         "   RRI   0   request                     RU category 11  SC: session control",
         "   FI    1   FM header / formatted       SDI   0   no sense data",
         "   BCI   1   first in chain              ECI   1   last in chain",
         "   DR1   1   definite response 1         DR2   1   definite response 2",
         "   ERI   1   RQE3: exception response    LCCI  1   compressed",
         "   RLWI  1   larger window asked         QRI   1   queued in TC",
         "   PI    1   pacing",
         "   BBI   1   begin bracket               EBI   1   end bracket",
         "   CDI   1   change direction            CSI   1   code 1 (ASCII)",
         "   EDI   1   enciphered                  PDI   1   padded",
         "   CEBI  1   conditional end bracket",
         " Request unit, 6 bytes                                    EBCDIC",
         "   000  C8 C5 D3 D3 D6 40                                 HELLO",
     }},
    // A negative response with its sense data, in an 0x80D5 frame: the
    // response's byte 1 has RTI in ERI's place, its byte 2 is reserved.
    {"NegativeResponse80D5",
     DixFrame(18, 0x04, 0x05, 0x0E, 0x11, Concat({kTh, {0x97, 0x90, 0x00}, {0x08, 0x01, 0x00, 0x00}, {0xC8}})),
     Join({{
               " 802.2 header (80D5 frame)         04 05 0E 11",
               "   DSAP  04  SNA                         SSAP  04  response",
               "   Control 0E 11  I: Ns 7, Nr 8, final",
           },
           kWholeThLines,
           {
               " Response header                   97 90 00",
               "   RRI   1   response                    RU category 00  FMD: FM data",
               "   FI    0   no FM header                SDI   1   sense data included",
               "   BCI   1   first in chain              ECI   1   last in chain",
               "   DR1   1   definite response 1         DR2   0   no definite response 2",
               "   RTI   1   negative response           QRI   0   bypasses TC queues",
               "   PI    0   no pacing",
               "   Byte 2 00  reserved in a response",
               "   Sense data 08010000  request reject",
               " Response unit, 1 byte                                    EBCDIC",
               "   000  C8                                                H",
           }})},
    // A later segment of a BIU goes on with the unit: no request header.
    // The 802.2 length ends the unit before the frame's padding.
    {"MiddleSegment", LlcFrame(13, 0x04, 0x04, 0x0E, 0x11, Concat({{0x20, 0x00, 0x01, 0x02, 0x00, 0x07}, {0xC1, 0xC2, 0xC3}})),
     Join({kLlcRequestLines,
           {
               " Transmission header, format 2     20 00 01 02 00 07",
               "   FID   2   to a PU2 or T2.1 node       MPF   00  middle segment of a BIU",
               "   ODAI  0   assigned by primary side    EFI   0   normal flow",
               "   DAF   01  destination address         OAF   02  origin address",
               "   SNF   0007  sequence number           Byte 1 00  reserved",
               " No request/response header: this segment goes on with the unit.",
               " Segment of a request/response unit, 3 bytes              EBCDIC",
               "   000  C1 C2 C3                                          ABC",
           }})},
    {"Format4", LlcFrame(12, 0x04, 0x04, 0x0E, 0x11, {0x4C, 0x00, 0x00, 0x01, 0x00, 0x02, 0xC1, 0xC2}),
     Join({kLlcRequestLines,
           {
               " Transmission header, format 4     4C",
               "   FID   4   subarea nodes, ER and VR",
               " Only format 2 headers are decoded: the unit's bytes follow.",
               " Path information unit, 8 bytes                           EBCDIC",
               "   000  4C 00 00 01 00 02 C1 C2                           ......AB",
           }})},
    {"Typed", EthernetFrame(kStationA, kStationB, 0x0800, {0x45, 0x00}),
     {" No SNA transmission header: a frame of type 0800 has no 802.2 header."}},
    {"AnotherSap", LlcFrame(0x0040, 0xF0, 0xF1, 0x03, 0x00, kTh),
     {
         " 802.2 header                      F0 F1 03",
         "   DSAP  F0  not an SNA SAP              SSAP  F0  response",
         "   Control 03  UI",
         " No SNA transmission header: DSAP F0 is not an SNA SAP.",
     }},
    {"UnnumberedOnTheSnaSap", LlcFrame(0x0003, 0x04, 0x05, 0x73, 0x00),
     {
         " 802.2 header                      04 05 73",
         "   DSAP  04  SNA                         SSAP  04  response",
         "   Control 73  UA, final",
         " No SNA transmission header: only I frames carry one.",
     }},
    {"SupervisoryOnTheSnaSap", LlcFrame(0x0004, 0x04, 0x04, 0x01, 0x0B),
     {
         " 802.2 header                      04 04 01 0B",
         "   DSAP  04  SNA                         SSAP  04  command",
         "   Control 01 0B  RR: Nr 5, poll",
         " No SNA transmission header: only I frames carry one.",
     }},
    {"UnnamedControlByte", LlcFrame(0x0003, 0x40, 0x40, 0x13, 0x00),
     {
         " 802.2 header                      40 40 13",
         "   DSAP  40  SNA                         SSAP  40  command",
         "   Control 13  no command, poll",
         " No SNA transmission header: only I frames carry one.",
     }},
};

// Takes Decode and Shown from the fixture and adds only the parameter, through WithParamInterface,
// because TestWithParam would bring in a second ::testing::Test base.
class SnaDetailFrameTest : public SnaDetailTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SnaDetailFrameTest, ShowsEveryHeaderLineByLine) {
    const FrameCase& c = GetParam();
    Decode(c.frame);
    // Compares the whole list at once, so the order of the headers is checked along with their
    // texts.
    EXPECT_EQ(Shown(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Frames, SnaDetailFrameTest, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.name); });

// The bytes are chosen around the edges of printable ASCII: 7E is the last character shown as
// itself, while 00, 7F and C8 become dots. In the EBCDIC column C8 would be an H.
TEST_F(SnaDetailTest, TheAsciiColumnShowsTheUnitAsAscii) {
    Decode(LlcFrame(19, 0x04, 0x04, 0x0E, 0x11, Concat({kTh, {0x0B, 0x80, 0x00}, {'H', 'i', 0x00, 0xC8, '~', 0x7F}})),
           kAllCaptured, DumpCharset::Ascii);
    const Lines lines = Shown();
    // Stops the test before size() - 2 could wrap around on a list of fewer than two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], " Request unit, 6 bytes                                    ASCII");
    EXPECT_EQ(lines.back(), "   000  48 69 00 C8 7E 7F                                 Hi..~.");
}

// A long unit shows its first kSnaUnitBytesShown bytes and says how many
// more the frame holds.
TEST_F(SnaDetailTest, ALongUnitShowsItsFirstBytesAndCountsTheRest) {
    // The length passed below is 4 + 6 + 3 + 1000 = 1013. The byte values repeat every 256, so
    // within the first 256 bytes each value equals its own offset and a misplaced row shows at
    // once.
    Bytes unit(1000);
    for (size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<uint8_t>(i);
    Decode(LlcFrame(1013, 0x04, 0x04, 0x0E, 0x11, Concat({kTh, {0x0B, 0x80, 0x00}, unit})));
    const Lines lines = Shown();
    const auto title = std::find(lines.begin(), lines.end(),
                                 " Request unit, 1000 bytes                                 EBCDIC");
    // The checks below index forward from this iterator, which is only valid if the title was
    // found.
    ASSERT_NE(title, lines.end());
    // Counts from the title to the end: the title, one row for each 16 bytes shown, and the
    // closing line. With 744 of 1000 bytes left over, 256 are shown, so this is 1 + 16 + 1 = 18
    // lines.
    ASSERT_EQ(lines.end() - title, 1 + kSnaUnitBytesShown / 16 + 1);
    EXPECT_EQ(title[1].substr(0, 20), "   000  00 01 02 03 ");
    // The title is element 0, so element 16 is the last dump row, which starts at offset 15 * 16 =
    // 0F0.
    EXPECT_EQ(title[16].substr(0, 20), "   0F0  F0 F1 F2 F3 ");
    EXPECT_EQ(lines.back(), "   and 744 bytes more: the LLC mode's dump shows every byte.");
}

// ---------------------------------------------------------------------------
// Held bytes that end in the headers: the fields they hold, then where they
// end. A negative response with sense data crosses every boundary.

const Bytes kCutFrame = LlcFrame(22, 0x04, 0x05, 0x0E, 0x11,
                                 Concat({kTh, {0x87, 0x90, 0x00}, {0x08, 0x01, 0x00, 0x00}, {0xC8, 0xC5, 0xD3, 0xD3, 0xD6}}));

// One cut: the number of bytes held, the number of lines expected with the closing one included,
// and the text of that last line.
struct CutCase {
    uint16_t held;
    size_t lines;
    const char* last;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.held << " bytes held"; }

// In this frame the 802.2 header starts at byte 14, the transmission header at 18, the response
// header at 24, the sense data at 27 and the unit at 31, and the unit ends at 14 + 22 = 36. The
// sense data gets its line only once all four bytes are held, so 27 and 30 give the same count. At
// 31 the unit has a title but no row yet. At 36 only padding is missing, so no line tells of an
// end.
const CutCase kCuts[] = {
    {0, 1, " No byte of this frame is held."},
    {10, 1, " Held bytes end after byte 10 of 60, before the type/length field ends."},
    {14, 1, " Held bytes end after byte 14 of 60, before the 802.2 header."},
    {15, 3, " Held bytes end after byte 15 of 60, in the 802.2 header."},
    {16, 3, " Held bytes end after byte 16 of 60, in the 802.2 header."},
    {17, 4, " Held bytes end after byte 17 of 60, in the 802.2 header."},
    {18, 4, " Held bytes end after byte 18 of 60, before the transmission header."},
    {19, 7, " Held bytes end after byte 19 of 60, in the transmission header."},
    {21, 9, " Held bytes end after byte 21 of 60, in the transmission header."},
    {23, 9, " Held bytes end after byte 23 of 60, in the transmission header."},
    {24, 9, " Held bytes end after byte 24 of 60, before the request/response header."},
    {25, 13, " Held bytes end after byte 25 of 60, in the response header."},
    {26, 16, " Held bytes end after byte 26 of 60, in the response header."},
    {27, 17, " Held bytes end after byte 27 of 60, in the sense data."},
    {30, 17, " Held bytes end after byte 30 of 60, in the sense data."},
    {31, 19, " Held bytes end after byte 31 of 60, in the response unit."},
    {33, 20, " Held bytes end after byte 33 of 60, in the response unit."},
    {36, 19, "   000  C8 C5 D3 D3 D6                                    HELLO"},
};

class SnaDetailCutTest : public SnaDetailTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(SnaDetailCutTest, EndsWithWhereTheHeldBytesEnd) {
    const CutCase& c = GetParam();
    Decode(kCutFrame, c.held);
    const Lines lines = Shown();
    // The count is asserted before back() is called, which needs a list that is not empty; a
    // mismatch prints all the lines.
    ASSERT_EQ(lines.size(), c.lines) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), c.last);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, SnaDetailCutTest, ::testing::ValuesIn(kCuts));

TEST_F(SnaDetailTest, FieldsHeldBeforeTheEndAreShownEvenAfterOneThatIsNot) {
    // Byte 1 of the transmission header is held, DAF and OAF are not.
    Decode(kCutFrame, 20);
    // Three lines for the 802.2 header, then the transmission header's title, its FID and ODAI
    // rows, the row with Byte 1, and the line that tells where the bytes end make 8. The left half
    // of the Byte 1 row stays blank because the sequence number is not held.
    const Lines lines = Shown();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], " Transmission header, format 2     2C 00");
    EXPECT_EQ(lines[6], "                                         Byte 1 00  reserved");
}

TEST_F(SnaDetailTest, TheUnitsTitleCountsTheBytesHeld) {
    Decode(kCutFrame, 33);
    EXPECT_EQ(Shown()[17], " Response unit, 5 bytes (2 held)                          EBCDIC");
}

// A runt and an 802.2 length beyond the frame: the frame itself ends.
TEST_F(SnaDetailTest, AFrameThatEndsInItsHeadersSaysSo) {
    // Here the frame itself is 25 bytes long and wholly captured, so the last line speaks of the
    // frame's end and not of the held bytes, unlike the cut at 25 in kCuts.
    Decode(Bytes(kCutFrame.begin(), kCutFrame.begin() + 25));
    EXPECT_EQ(Shown().back(), " The frame ends after byte 25, in the response header.");
    Bytes longer = kCutFrame;
    longer[13] = 100;  // the 802.2 length: 100 bytes, of which the 60-byte frame holds 46
    Decode(longer);
    EXPECT_EQ(Shown().back(), " The frame ends after byte 60, 54 bytes short of its 802.2 length.");
}

// What the record holds beyond the held bytes, an earlier frame's bytes,
// never changes a line: each held count decodes the same with any bytes
// after it.
TEST_F(SnaDetailTest, ReadsNothingBeyondTheHeldBytes) {
    // Runs up to and including the full size; in that last round nothing is left to change, and
    // both decodes see the same frame.
    for (uint16_t held = 0; held <= kCutFrame.size(); ++held) {
        Bytes other = kCutFrame;
        // The complement differs from the original in every bit, so a decode that used even one
        // bit from beyond the held bytes could not see the same value twice.
        for (size_t i = held; i < other.size(); ++i) other[i] = static_cast<uint8_t>(~kCutFrame[i]);
        Decode(kCutFrame, held, DumpCharset::Ebcdic, 60);
        const Lines expected = Shown();
        Decode(other, held, DumpCharset::Ebcdic, 60);
        EXPECT_EQ(Shown(), expected) << held << " bytes held";
    }
}

// ---------------------------------------------------------------------------
// Every value of every field: its meaning whole in its cell, never cut, and
// the left cell clear of the right one.

struct FieldSpot {
    size_t frameOffset;  // of the field's byte in a request frame
    // An inclusive range in the order of the SnaField enumeration. The test steps through it by
    // integer, so the fields of one header byte must stay next to each other there.
    SnaField first, last;
};

// 14 bytes of addresses and type/length plus 4 of 802.2 header give 18; the 6 bytes of the
// transmission header then give 24.
constexpr size_t kThAt = 18, kRhAt = 24;

// The cell of `name`: its text from the name to the cell's end.
std::string Cell(const DecodedDetail& detail, const std::string& name) {
    for (uint16_t i = 0; i < detail.count; ++i) {
        const std::string line = detail.lines[i].text;
        // A row holds two cells, whose names start at columns 3 and 41.
        for (size_t start : {size_t{3}, size_t{41}}) {
            // The blank after the name keeps FI from matching FID. compare throws if start lies
            // past the end of the line, so this relies on rows being padded to at least 41
            // characters.
            if (line.compare(start, name.size() + 1, name + " ") != 0) continue;
            // The left cell stops before column 40, the gap ahead of the right one. A meaning that
            // ran into that gap would lose its tail here and fail the comparison.
            const size_t end = start == 3 ? 40 : line.size();
            return RightTrimmed(line.substr(start, end - start).c_str());
        }
    }
    return "";
}

TEST_F(SnaDetailTest, EveryMeaningOfEveryFieldFitsItsCell) {
    // Each spot ties one header byte to the fields packed in it. Byte 1 of the transmission
    // header, the addresses and the sequence number are left out, as they have no set of meanings
    // to run through.
    const FieldSpot spots[] = {
        {kThAt, SnaField::Fid, SnaField::Efi},
        {kRhAt, SnaField::Rri, SnaField::Eci},
        {kRhAt + 1, SnaField::Dr1, SnaField::Pi},
        {kRhAt + 2, SnaField::Bbi, SnaField::Cebi},
    };
    for (bool response : {false, true}) {
        for (const FieldSpot& spot : spots) {
            for (int value = 0; value < 256; ++value) {
                // Both base headers leave the sense data bit clear: 0B is a request and 83 a
                // response. Writing all 256 values into a byte may turn the frame into another
                // kind, such as another format or the other of request and response, and some
                // cells then vanish.
                Bytes frame = LlcFrame(19, 0x04, 0x04, 0x0E, 0x11,
                                       Concat({kTh, {static_cast<uint8_t>(response ? 0x83 : 0x0B), 0x80, 0x00}, kHello}));
                frame[spot.frameOffset] = static_cast<uint8_t>(value);
                Decode(frame);
                for (auto field = static_cast<int>(spot.first); field <= static_cast<int>(spot.last); ++field) {
                    const auto f = static_cast<SnaField>(field);
                    const std::string name = SnaFieldOf(f).name;
                    const std::string cell = Cell(detail, name);
                    if (cell.empty()) continue;  // not a field of this kind of header
                    const uint16_t shown = SnaFieldValue(ViewPoolRecord(0), f);
                    // The expected text comes from the field functions themselves, so this test
                    // shows that a meaning arrives whole, not that it is the right one; kFrames
                    // pins the wording. ERI is special because its meaning depends on DR1 (80),
                    // DR2 (20) and its own bit (10) together: 80 alone gives RQD1, all three give
                    // RQE3.
                    const std::string meaning =
                        f == SnaField::Eri ? SnaRequestedResponse((frame[kRhAt + 1] & 0x80) != 0,
                                                                  (frame[kRhAt + 1] & 0x20) != 0,
                                                                  (frame[kRhAt + 1] & 0x10) != 0)
                                           : SnaFieldMeaning(f, shown);
                    // The two blanks asked for before the meaning show that it stands clear of the
                    // value, and matching at the end of the cell shows that nothing is cut off or
                    // added after it.
                    EXPECT_TRUE(cell.ends_with("  " + meaning)) << name << " = " << shown << ": " << cell;
                }
            }
        }
    }
}

// The fields a request and a response show, by their names.
TEST_F(SnaDetailTest, RequestsAndResponsesShowTheirOwnFields) {
    const std::vector<std::string> requestOnly = {"LCCI", "ERI", "RLWI", "BBI", "EBI", "CDI", "CSI", "EDI", "PDI", "CEBI"};
    const std::vector<std::string> both = {"RRI", "RU category", "FI", "SDI", "BCI", "ECI", "DR1", "DR2", "QRI", "PI"};
    for (bool response : {false, true}) {
        Decode(LlcFrame(19, 0x04, 0x04, 0x0E, 0x11,
                        Concat({kTh, {static_cast<uint8_t>(response ? 0x83 : 0x0B), 0x80, 0x00}, kHello})));
        for (const std::string& name : both) EXPECT_NE(Cell(detail, name), "") << name;
        // A request-only field must be missing exactly when the header is a response, so one
        // comparison covers both directions. RTI and Byte 2 below are the reverse.
        for (const std::string& name : requestOnly) EXPECT_EQ(Cell(detail, name).empty(), response) << name;
        EXPECT_EQ(Cell(detail, "RTI").empty(), !response);
        EXPECT_EQ(Cell(detail, "Byte 2").empty(), !response);
    }
}

// ---------------------------------------------------------------------------
// Colours: titles white, names cyan, values light cyan, meanings grey, the
// unit's offsets grey, notes yellow, the end of the held bytes light red.

std::vector<uint8_t> Colours(const DecodedLine& line, size_t first, size_t count) {
    // The attributes run parallel to the text, one for each character, so columns counted in the
    // text apply here too. Nothing checks the range: first + count must stay within the row.
    return std::vector<uint8_t>(line.attributes + first, line.attributes + first + count);
}

// The numbers are text attributes: 15 is white, 3 cyan, 11 light cyan, 7 grey, 14 yellow and 12
// light red.
TEST_F(SnaDetailTest, ColoursTellTitlesNamesValuesAndMeaningsApart) {
    Decode(LlcFrame(19, 0x04, 0x04, 0x0E, 0x11, Concat({kTh, {0x0B, 0x80, 0x00}, kHello})));
    const DecodedLine* title = LineStarting(" Request header");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Colours(*title, 1, 14), std::vector<uint8_t>(14, 15));
    EXPECT_EQ(Colours(*title, 35, 8), std::vector<uint8_t>(8, 15)) << "0B 80 00";
    const DecodedLine* cells = LineStarting("   DR1");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(Colours(*cells, 3, 3), std::vector<uint8_t>(3, 3)) << "DR1";
    EXPECT_EQ(cells->attributes[9], 11) << "its value";
    EXPECT_EQ(Colours(*cells, 13, 19), std::vector<uint8_t>(19, 7)) << "definite response 1";
    EXPECT_EQ(Colours(*cells, 41, 3), std::vector<uint8_t>(3, 3)) << "DR2";
    EXPECT_EQ(cells->attributes[47], 11);
    // The unit's rows in the LLC mode's dump columns.
    const DecodedLine* row = LineStarting("   000");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Colours(*row, 3, 3), std::vector<uint8_t>(3, 7));
    // Six bytes of two digits with a blank between them take 6 * 3 - 1 = 17 columns, and the
    // blanks between them carry the value colour too.
    EXPECT_EQ(Colours(*row, kDetailHexColumn, 17), std::vector<uint8_t>(17, 11)) << "C8 C5 D3 D3 D6 40";
    // The sixth character is the blank that 0x40 stands for. It is part of the unit and not
    // padding, so it is coloured like the letters.
    EXPECT_EQ(Colours(*row, kDetailCharsColumn, 6), std::vector<uint8_t>(6, 11)) << "HELLO ";

    // A line of text alone: its text in its colour, the blanks after it grey.
    const auto expectText = [&](uint8_t colour) {
        const DecodedLine& last = detail.lines[detail.count - 1];
        const size_t length = RightTrimmed(last.text).size();
        std::vector<uint8_t> expected(76, 7);
        // Column 0 is the margin and stays grey. The trimmed length is also the column just after
        // the text, so the fill ends there.
        std::fill(expected.begin() + 1, expected.begin() + static_cast<long>(length), colour);
        EXPECT_EQ(Colours(last, 0, 76), expected) << last.text;
    };
    // The cut inside the transmission header closes with the line that tells where the held bytes
    // end.
    Decode(kCutFrame, 20);
    expectText(12);
    // A UA frame carries no transmission header, so the view closes with a note instead.
    Decode(LlcFrame(0x0003, 0x04, 0x05, 0x73, 0x00));
    expectText(14);
}

}  // namespace
