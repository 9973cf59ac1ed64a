// The LLC and SNA columns of the summary line, the SNA detail view, and
// the TCP/IP columns and detail view, against an independent dissector,
// tshark, frame by frame: on every real capture beside the project, on a
// file of the simulated segment's traffic, which holds the LLC kinds the
// captures lack (0x80D5 framing, SNA, XID, TEST, REJ, RNR, DISC, DM,
// FRMR), and on generated files of the SNA headers and the TCP/IP cases
// that traffic lacks (IPv6 extension headers, double tags, IPv4 fragments
// and options, ARP replies, neighbour discovery, every TCP option, frames
// cut at every length). Everything is compared as numbers or addresses
// read back from the lens text, never as names.
#include <gtest/gtest.h>
#include <pcap/pcap.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display/sna_detail.h"
#include "filters/frame_kind.h"
#include "tests/display/tcpip_frames.h"
#include "tests/display/test_pool.h"
#include "tests/display/tshark_tcpip.h"
#include "tests/support/child_process.h"

#ifndef LENS_CAPTURES_DIR
#error "LENS_CAPTURES_DIR names the folder of real captures"
#endif

namespace {

struct CapturedFrame {
    Bytes bytes;        // what the file holds, zero-filled up to the kept length
    uint16_t length;    // on the wire
    uint16_t captured;  // of the kept bytes, those the file holds
};

// Every frame of an Ethernet capture; an empty text, or why it cannot be read.
std::string ReadCapture(const std::string& path, std::vector<CapturedFrame>* frames) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_t* file = pcap_open_offline(path.c_str(), error);
    if (file == nullptr) return std::string("libpcap cannot read it: ") + error;
    int linkType = pcap_datalink(file);
    if (linkType != DLT_EN10MB) {
        pcap_close(file);
        return "link type " + std::to_string(linkType) + ", not Ethernet";
    }
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    while (pcap_next_ex(file, &header, &data) == 1) {
        uint32_t kept = std::min<uint32_t>(header->len, kMaxFrameSize);
        uint32_t captured = std::min(header->caplen, kept);
        CapturedFrame frame{Bytes(data, data + captured), static_cast<uint16_t>(std::min<uint32_t>(header->len, 0xFFFF)),
                            static_cast<uint16_t>(captured)};
        frame.bytes.resize(kept, 0);
        frames->push_back(std::move(frame));
    }
    pcap_close(file);
    return "";
}

// The fields asked of tshark, in its column order.
const char* const kFields[] = {
    "frame.number", "frame.protocols",
    "llc.dsap", "llc.ssap", "llc.ssap.cr",
    "llc.control", "llc.control.ftype", "llc.control.u_modifier_cmd", "llc.control.u_modifier_resp",
    "llc.control.s_ftype", "llc.control.n_s", "llc.control.n_r", "llc.control.p", "llc.control.f",
    "sna.th.fid", "sna.th.mpf", "sna.th.odai", "sna.th.efi", "sna.th.daf", "sna.th.oaf", "sna.th.snf",
    "sna.rh.rri", "sna.rh.ru_category", "sna.rh.fi", "sna.rh.sdi", "sna.rh.bci", "sna.rh.eci",
    "sna.rh.dr1", "sna.rh.lcci", "sna.rh.dr2", "sna.rh.eri", "sna.rh.rti", "sna.rh.rlwi", "sna.rh.qri", "sna.rh.pi",
    "sna.rh.bbi", "sna.rh.ebi", "sna.rh.cdi", "sna.rh.csi", "sna.rh.edi", "sna.rh.pdi", "sna.rh.cebi",
    "data.len",
};

using Dissection = std::map<std::string, std::string>;  // field to value; absent fields left out

std::vector<std::string> Split(const std::string& row) {
    std::vector<std::string> parts(1);
    for (char c : row) {
        if (c == ',') parts.emplace_back();
        else if (c != '\n') parts.back() += c;
    }
    return parts;
}

// One dissection per frame, or nothing when tshark cannot read the file.
std::optional<std::vector<Dissection>> RunTshark(const std::string& path) {
    std::string command = "tshark -n -r '" + path + "' -T fields -E separator=, -E occurrence=f";
    for (const char* field : kFields) command += std::string(" -e ") + field;
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::vector<Dissection> rows;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::vector<std::string> values = Split(buffer);
        Dissection row;
        for (size_t i = 0; i < values.size() && i < std::size(kFields); ++i) {
            if (!values[i].empty()) row[kFields[i]] = values[i];
        }
        rows.push_back(row);
    }
    int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return rows;
}

std::vector<std::string> SplitOn(const std::string& text, char mark) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == mark) parts.emplace_back();
        else if (c != '\n') parts.back() += c;
    }
    return parts;
}

// The TCP/IP fields, every occurrence of each; nothing when tshark cannot
// read the file.
std::optional<std::vector<TcpipDissection>> RunTcpipTshark(const std::string& path) {
    std::string command = std::string("tshark -n ") + TcpipTsharkOptions() + " -r '" + path +
                          "' -T fields -E separator=/t -E occurrence=a -E aggregator='|'";
    for (const std::string& field : TcpipTsharkFields()) command += " -e " + field;
    command += " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::vector<TcpipDissection> rows;
    std::string line;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line += buffer;
        if (line.empty() || line.back() != '\n') continue;
        std::vector<std::string> values = SplitOn(line, '\t');
        TcpipDissection row;
        for (size_t i = 0; i < values.size() && i < TcpipTsharkFields().size(); ++i) {
            if (!values[i].empty()) row[TcpipTsharkFields()[i]] = SplitOn(values[i], '|');
        }
        rows.push_back(row);
        line.clear();
    }
    int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return rows;
}

std::optional<long> Number(const Dissection& row, const char* field) {
    auto found = row.find(field);
    if (found == row.end()) return std::nullopt;
    if (found->second == "True") return 1;
    if (found->second == "False") return 0;
    return std::strtol(found->second.c_str(), nullptr, 0);
}

long Hex(const std::string& digits) { return std::strtol(digits.c_str(), nullptr, 16); }

// tshark's top-level dissection is 802.2: straight after the Ethernet
// header, or after the 0x80D5 header. A VLAN tag or a raw IPX frame is not.
bool DissectedAsLlc(const Dissection& row) {
    auto found = row.find("frame.protocols");
    if (found == row.end()) return false;
    for (const char* prefix : {"eth:llc", "eth:ethertype:snaeth:llc"}) {
        const std::string& protocols = found->second;
        size_t n = std::string(prefix).size();
        if (protocols.compare(0, n, prefix) == 0 && (protocols.size() == n || protocols[n] == ':')) return true;
    }
    return false;
}

enum Format { kInformation = 0, kSupervisory = 1, kUnnumbered = 3 };

// What an LLC-mode line shows of the 802.2 header, read back from its columns.
struct LlcColumns {
    long dsap, ssap;
    std::string label;  // "I", "RR", ... or "" for Bad[..]
    long badByte = -1;
    bool response, pollFinal;
    long ns = -1, nr = -1;
};

LlcColumns ReadLlcColumns(const std::string& line) {
    LlcColumns shown{Hex(line.substr(18, 2)), Hex(line.substr(34, 2)), "", -1, false, false};
    size_t at = 42;
    if (line.compare(at, 4, "Bad[") == 0) {
        shown.badByte = Hex(line.substr(at + 4, 2));
        at += 8;
    } else {
        size_t close = line.find('>', at);
        shown.label = line.substr(at + 1, close - at - 1);
        at += 7;
    }
    shown.response = line.compare(at, 3, "rsp") == 0;
    EXPECT_TRUE(shown.response || line.compare(at, 3, "cmd") == 0) << line;
    shown.pollFinal = line[at + 3] == '+';
    at += 5;
    if (line.compare(at, 2, "Ns") == 0) {
        shown.ns = std::atol(line.substr(at + 2, 3).c_str());
        shown.nr = std::atol(line.substr(at + 9, 3).c_str());
    } else if (line.compare(at, 2, "Nr") == 0) {
        shown.nr = std::atol(line.substr(at + 2, 3).c_str());
    }
    return shown;
}

// The 802.2 numbering of the named commands: the supervisory function and
// the unnumbered modifier bits as tshark gives them.
struct LabelCode {
    const char* label;
    Format format;
    long code;
};

const LabelCode kLabelCodes[] = {
    {"I", kInformation, 0},   {"RR", kSupervisory, 0}, {"RNR", kSupervisory, 1}, {"REJ", kSupervisory, 2},
    {"UI", kUnnumbered, 0x00}, {"SIM", kUnnumbered, 0x01}, {"DM", kUnnumbered, 0x03}, {"DISC", kUnnumbered, 0x10},
    {"UA", kUnnumbered, 0x18}, {"SABME", kUnnumbered, 0x1B}, {"FRMR", kUnnumbered, 0x21},
    {"XID", kUnnumbered, 0x2B}, {"TEST", kUnnumbered, 0x38},
};

const LabelCode* FindLabel(const std::string& label) {
    for (const LabelCode& code : kLabelCodes) {
        if (label == code.label) return &code;
    }
    return nullptr;
}

void ExpectSame(std::optional<long> dissected, long shown, const char* what, const std::string& context) {
    if (dissected) {
        EXPECT_EQ(*dissected, shown) << what << "\n" << context;
    }
}

void CompareControl(const Dissection& row, const LlcColumns& shown, const std::string& context) {
    std::optional<long> control = Number(row, "llc.control");
    std::optional<long> format = Number(row, "llc.control.ftype");
    if (!control || !format) return;
    if (shown.label.empty()) {
        EXPECT_EQ(shown.badByte, *control & 0xFF) << "Bad[..] shows the control byte\n" << context;
        EXPECT_EQ(*format, (shown.badByte & 0x03) == 0x01 ? kSupervisory : kUnnumbered) << context;
    } else {
        const LabelCode* code = FindLabel(shown.label);
        ASSERT_NE(code, nullptr) << "unknown label " << shown.label << "\n" << context;
        EXPECT_EQ(*format, code->format) << context;
        if (code->format == kSupervisory) {
            ExpectSame(Number(row, "llc.control.s_ftype"), code->code, "S function", context);
        }
        if (code->format == kUnnumbered) {
            std::optional<long> modifier = Number(row, shown.response ? "llc.control.u_modifier_resp"
                                                                      : "llc.control.u_modifier_cmd");
            ExpectSame(modifier, code->code, "U modifier", context);
        }
    }
    if (*format == kInformation) ExpectSame(Number(row, "llc.control.n_s"), shown.ns, "Ns", context);
    if (*format != kUnnumbered) ExpectSame(Number(row, "llc.control.n_r"), shown.nr, "Nr", context);
    // tshark calls the bit Final in S and U responses and Poll everywhere
    // else, I-frame responses included: it gives one of the two.
    long pollFinal = Number(row, "llc.control.p").value_or(0) | Number(row, "llc.control.f").value_or(0);
    EXPECT_EQ(pollFinal, shown.pollFinal ? 1 : 0) << "poll/final\n" << context;
}

const char* const kMappingWords[] = {"middle ", "last   ", "first  ", "whole  "};

// FID2 headers in I frames, with addresses of one hex digit: FID, mapping,
// ODAI, EFI, OAF, DAF and the sequence number as the SNA line shows them.
bool CompareSna(const Dissection& row, const std::string& line, const std::string& context) {
    if (Number(row, "sna.th.fid") != 2 || Number(row, "llc.control.ftype") != kInformation) return false;
    std::optional<long> daf = Number(row, "sna.th.daf");
    std::optional<long> oaf = Number(row, "sna.th.oaf");
    if (!daf || !oaf || *daf >= 0x10 || *oaf >= 0x10) return false;
    EXPECT_EQ(Hex(line.substr(38, 1)), 2) << context;
    long mapping = std::find(std::begin(kMappingWords), std::end(kMappingWords), line.substr(41, 7)) -
                   std::begin(kMappingWords);
    ExpectSame(Number(row, "sna.th.mpf"), mapping, "mapping", context);
    ExpectSame(Number(row, "sna.th.odai"), line[48] - '0', "ODAI", context);
    ExpectSame(Number(row, "sna.th.efi"), line[51] - '0', "EFI", context);
    EXPECT_EQ(*oaf, Hex(line.substr(55, 1))) << "OAF\n" << context;
    EXPECT_EQ(*daf, Hex(line.substr(59, 1))) << "DAF\n" << context;
    ExpectSame(Number(row, "sna.th.snf"), Hex(line.substr(62, 4)), "sequence number", context);
    return true;
}

// The SNA detail view's fields, by the name tshark gives them and the name
// the detail shows them under, with the base their value is written in.
struct DetailField {
    const char* dissected;
    const char* shown;
    int base;
};

const DetailField kTransmissionHeaderFields[] = {
    {"sna.th.fid", "FID", 16},  {"sna.th.mpf", "MPF", 2},  {"sna.th.odai", "ODAI", 2}, {"sna.th.efi", "EFI", 2},
    {"sna.th.daf", "DAF", 16},  {"sna.th.oaf", "OAF", 16}, {"sna.th.snf", "SNF", 16},
};

const DetailField kRequestResponseFields[] = {
    {"sna.rh.rri", "RRI", 2},   {"sna.rh.ru_category", "RU category", 2}, {"sna.rh.fi", "FI", 2},
    {"sna.rh.sdi", "SDI", 2},   {"sna.rh.bci", "BCI", 2},   {"sna.rh.eci", "ECI", 2},   {"sna.rh.dr1", "DR1", 2},
    {"sna.rh.lcci", "LCCI", 2}, {"sna.rh.dr2", "DR2", 2},   {"sna.rh.eri", "ERI", 2},   {"sna.rh.rti", "RTI", 2},
    {"sna.rh.rlwi", "RLWI", 2}, {"sna.rh.qri", "QRI", 2},   {"sna.rh.pi", "PI", 2},     {"sna.rh.bbi", "BBI", 2},
    {"sna.rh.ebi", "EBI", 2},   {"sna.rh.cdi", "CDI", 2},   {"sna.rh.csi", "CSI", 2},   {"sna.rh.edi", "EDI", 2},
    {"sna.rh.pdi", "PDI", 2},   {"sna.rh.cebi", "CEBI", 2},
};

// The detail's two cells a line start at these columns of its text.
constexpr size_t kDetailCells[] = {3, 41};

std::vector<std::string> DetailLines(const DecodedDetail& detail) {
    std::vector<std::string> lines;
    for (uint16_t i = 0; i < detail.count; ++i) lines.emplace_back(detail.lines[i].text);
    return lines;
}

// The value in the cell of that name, as a number: its first word after
// the name.
std::optional<long> ShownValue(const std::vector<std::string>& lines, const std::string& name, int base) {
    for (const std::string& line : lines) {
        for (size_t cell : kDetailCells) {
            if (line.compare(cell, name.size(), name) != 0 || line[cell + name.size()] != ' ') continue;
            size_t value = line.find_first_not_of(' ', cell + name.size());
            size_t end = line.find(' ', value);
            return std::strtol(line.substr(value, end - value).c_str(), nullptr, base);
        }
    }
    return std::nullopt;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(start); });
}

// "Request unit, 8 bytes": the unit's length by its 802.2 length.
std::optional<long> ShownUnitLength(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        for (const char* title : {" Request unit, ", " Response unit, "}) {
            if (line.starts_with(title)) return std::atol(line.c_str() + std::strlen(title));
        }
    }
    return std::nullopt;
}

// Every field the detail shows, tshark must show with the same value; every
// field tshark shows, the detail must show where it decodes that header.
// Returns how many fields were compared.
int CompareFields(const Dissection& row, const std::vector<std::string>& lines, const DetailField* fields,
                  size_t count, bool decoded, const std::string& context) {
    int compared = 0;
    for (size_t i = 0; i < count; ++i) {
        std::optional<long> shown = ShownValue(lines, fields[i].shown, fields[i].base);
        std::optional<long> dissected = Number(row, fields[i].dissected);
        if (shown) {
            EXPECT_TRUE(dissected.has_value()) << fields[i].shown << " shown, tshark has no " << fields[i].dissected
                                               << "\n" << context;
        } else if (decoded) {
            EXPECT_FALSE(dissected.has_value()) << fields[i].dissected << " " << *dissected << " not shown\n"
                                                << context;
        }
        if (!shown || !dissected) continue;
        EXPECT_EQ(*shown, *dissected) << fields[i].shown << "\n" << context;
        ++compared;
    }
    return compared;
}

std::string DetailContext(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = name;
    for (const std::string& line : lines) text += "\n|" + line;
    return text;
}

bool DissectedAsSna(const Dissection& row) {
    auto found = row.find("frame.protocols");
    return found != row.end() && found->second.find(":llc:sna") != std::string::npos;
}

// The SNA detail of an I frame against tshark: whether it carries a
// transmission header (the SAPs), and the header's fields. A middle or last
// segment carries no request/response header, but tshark decodes one from
// the unit's bytes all the same: there only the transmission header is
// compared. Returns the number of fields compared.
int CompareSnaDetail(const FrameView& frame, const Dissection& row, const std::string& name) {
    if (Number(row, "llc.control.ftype") != kInformation) return 0;
    static DecodedDetail detail;
    DecodeSnaDetail(frame, DumpCharset::Ebcdic, &detail);
    const std::vector<std::string> lines = DetailLines(detail);
    const std::string context = DetailContext(name, lines);
    const bool shownAsSna = HasLineStarting(lines, " Transmission header, format");
    if (!LlcHolds(frame, kControlOffset + 2)) return 0;  // tshark has nothing to say where lens stops
    EXPECT_EQ(shownAsSna, DissectedAsSna(row)) << "whether it carries SNA\n" << context;
    if (!shownAsSna) return 0;
    const bool format2 = HasLineStarting(lines, " Transmission header, format 2");
    int compared = CompareFields(row, lines, kTransmissionHeaderFields,
                                 format2 ? std::size(kTransmissionHeaderFields) : 1, format2, context);
    const bool firstSegment = format2 && ShownValue(lines, "MPF", 2).value_or(0) >= 2;
    if (!firstSegment) return compared;
    compared += CompareFields(row, lines, kRequestResponseFields, std::size(kRequestResponseFields), true, context);
    // tshark's data is the sense data and the unit; it joins a BIU's
    // segments, so only a whole one is compared.
    std::optional<long> unit = ShownUnitLength(lines);
    std::optional<long> data = Number(row, "data.len");
    const bool whole = ShownValue(lines, "MPF", 2) == 3;
    if (whole && unit && data && frame.held >= RecordLength(reinterpret_cast<const FrameRecord*>(frame.record))) {
        const long sense = ShownValue(lines, "SDI", 2) == 1 ? 4 : 0;
        EXPECT_EQ(*unit + sense, *data) << "the unit's length\n" << context;
    }
    return compared;
}

// The frame as the file holds it: only its captured bytes.
FrameView CapturedView(uint16_t index, uint16_t captured) {
    FrameView view = ViewPoolRecord(index);
    view.held = std::min(view.held, captured);
    view.frameClass = ClassifyFrame(view.record, view.held);
    return view;
}

struct Tally {
    int frames = 0;
    int llc = 0;  // frames whose LLC columns were compared
    int sna = 0;  // of those, FID2 headers compared in SNA mode
    int dix = 0;  // of those, 0x80D5 frames
    int snaDetails = 0;   // SNA detail views compared field by field
    int detailFields = 0;  // the fields compared in them
    std::map<std::string, int> labels;
    std::vector<int> fieldsByFrame;  // detail fields compared, frame by frame
    TcpipTally tcpip;
};

uint16_t OuterTypeField(const Bytes& frame) {
    return frame.size() >= 14 ? static_cast<uint16_t>(frame[12] << 8 | frame[13]) : 0;
}

// The frames the decode reads as 802.2, by the rule it shares with
// matching: an 802.3 length (up to 0x05DC, where tshark too takes the field
// for a length) or the 0x80D5 framing.
bool CarriesLlcHere(const Bytes& frame) {
    uint16_t field = OuterTypeField(frame);
    return ClassifyTypeField(static_cast<uint8_t>(field >> 8), static_cast<uint8_t>(field)).kind != FrameKind::Typed;
}

void CompareFrame(const TestPool& pool, uint16_t index, const CapturedFrame& frame, const Dissection& row,
                  const std::string& name, Tally* tally) {
    if (!CarriesLlcHere(frame.bytes) || !DissectedAsLlc(row)) return;
    // A header the capture cut before the control byte: tshark still names
    // the layer, and the line leaves its fields blank.
    size_t controlEnd = REC_CONTROL - kRecordHeader + 1 + (OuterTypeField(frame.bytes) == 0x80D5 ? kDix80D5Shift : 0);
    if (frame.captured < controlEnd) return;
    std::string line = pool.Line(index, Context(DECODE_LLC));
    std::string context = name + " frame " + std::to_string(index + 1) + ":\n" + line;
    LlcColumns shown = ReadLlcColumns(line);
    ExpectSame(Number(row, "llc.dsap"), shown.dsap, "DSAP", context);
    std::optional<long> ssap = Number(row, "llc.ssap");
    if (ssap) {
        EXPECT_EQ(*ssap & 0xFE, shown.ssap) << "SSAP\n" << context;
    }
    ExpectSame(Number(row, "llc.ssap.cr"), shown.response ? 1 : 0, "command/response", context);
    CompareControl(row, shown, context);
    ++tally->llc;
    ++tally->labels[shown.label.empty() ? "Bad" : shown.label];
    if (OuterTypeField(frame.bytes) == 0x80D5) ++tally->dix;
    std::string snaLine = pool.Line(index, Context(DECODE_SNA));
    if (CompareSna(row, snaLine, name + " frame " + std::to_string(index + 1) + ":\n" + snaLine)) ++tally->sna;
    int fields = CompareSnaDetail(CapturedView(index, frame.captured), row, name + " frame " + std::to_string(index + 1));
    tally->fieldsByFrame[index] = fields;
    tally->detailFields += fields;
    if (fields != 0) ++tally->snaDetails;
}

// Compares every frame of the file; false with the reason when it is skipped.
bool CrossCheckFile(const std::string& path, Tally* tally, std::string* skipped) {
    std::vector<CapturedFrame> frames;
    *skipped = ReadCapture(path, &frames);
    if (!skipped->empty()) return false;
    std::optional<std::vector<Dissection>> rows = RunTshark(path);
    std::optional<std::vector<TcpipDissection>> tcpipRows = RunTcpipTshark(path);
    if (!rows || !tcpipRows) {
        *skipped = "tshark cannot read it";
        return false;
    }
    EXPECT_EQ(rows->size(), frames.size()) << path;
    EXPECT_EQ(tcpipRows->size(), frames.size()) << path;
    size_t count = std::min({rows->size(), tcpipRows->size(), frames.size(), static_cast<size_t>(kMaxFrames)});
    tally->frames = static_cast<int>(count);
    tally->fieldsByFrame.assign(count, 0);
    if (count == 0) return true;
    TestPool pool(static_cast<uint16_t>(count), kMaxFrameSize);
    std::string name = std::filesystem::path(path).filename().string();
    for (size_t i = 0; i < count; ++i) {
        auto index = static_cast<uint16_t>(i);
        pool.Store(index, frames[i].bytes, {}, 0, frames[i].length, frames[i].captured);
        CompareFrame(pool, index, frames[i], (*rows)[i], name, tally);
        CompareTcpipFrame(index, (*tcpipRows)[i], name + " frame " + std::to_string(i + 1), &tally->tcpip);
    }
    return true;
}

std::string Describe(const Tally& tally) {
    std::string text = std::to_string(tally.frames) + " frames, " + std::to_string(tally.llc) + " compared (" +
                       std::to_string(tally.dix) + " of them 0x80D5), " + std::to_string(tally.sna) +
                       " SNA headers, " + std::to_string(tally.snaDetails) + " SNA details (" +
                       std::to_string(tally.detailFields) + " fields);";
    for (const auto& [label, count] : tally.labels) text += " " + label + " " + std::to_string(count);
    return text + "; " + DescribeTcpip(tally.tcpip);
}

bool TsharkRuns() { return std::system("tshark -v >/dev/null 2>&1") == 0; }

TEST(TsharkCrossCheck, RealCaptures) {
    ASSERT_TRUE(TsharkRuns()) << "tshark is needed: apt-get install tshark";
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(LENS_CAPTURES_DIR)) {
        std::string extension = entry.path().extension().string();
        if (extension == ".pcap" || extension == ".pcapng") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_FALSE(paths.empty()) << "no captures in " << LENS_CAPTURES_DIR;
    int compared = 0, tcpipCompared = 0;
    for (const std::string& path : paths) {
        Tally tally;
        std::string skipped;
        std::string name = std::filesystem::path(path).filename().string();
        if (CrossCheckFile(path, &tally, &skipped)) {
            std::printf("%-40s %s\n", name.c_str(), Describe(tally).c_str());
        } else {
            std::printf("%-40s skipped: %s\n", name.c_str(), skipped.c_str());
        }
        compared += tally.llc;
        tcpipCompared += tally.tcpip.chains;
    }
    std::printf("compared %d frames in all, %d in TCP/IP\n", compared, tcpipCompared);
    EXPECT_GT(compared, 0) << "no frame was compared";
    EXPECT_GT(tcpipCompared, 0) << "no frame was compared in TCP/IP";
}

// The TCP/IP cases the captures lack, whole, and the frames of several
// layers cut at every length (captured short, their length on the wire
// kept), in a file of their own.
TEST(TsharkCrossCheck, GeneratedTcpipCases) {
    ASSERT_TRUE(TsharkRuns()) << "tshark is needed: apt-get install tshark";
    std::string path = ::testing::TempDir() + "lens_crosscheck_tcpip_" + std::to_string(getpid()) + ".pcap";
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    ASSERT_NE(dead, nullptr);
    pcap_dumper_t* out = pcap_dump_open(dead, path.c_str());
    ASSERT_NE(out, nullptr) << pcap_geterr(dead);
    auto write = [&](const Bytes& frame, size_t captured) {
        pcap_pkthdr header{};
        header.caplen = static_cast<bpf_u_int32>(captured);
        header.len = static_cast<bpf_u_int32>(frame.size());
        pcap_dump(reinterpret_cast<u_char*>(out), &header, frame.data());
    };
    size_t count = 0;
    for (const tcpip::NamedFrame& frame : tcpip::GeneratedFrames()) write(frame.frame, frame.frame.size()), ++count;
    for (const tcpip::NamedFrame& frame : tcpip::FramesToCut())
        for (size_t captured = 1; captured < frame.frame.size(); ++captured) write(frame.frame, captured), ++count;
    pcap_dump_close(out);
    pcap_close(dead);
    Tally tally;
    std::string skipped;
    bool read = CrossCheckFile(path, &tally, &skipped);
    std::remove(path.c_str());
    ASSERT_TRUE(read) << skipped;
    std::printf("%-40s %s\n", "generated TCP/IP cases", Describe(tally).c_str());
    EXPECT_EQ(tally.frames, static_cast<int>(count));
    EXPECT_EQ(tally.tcpip.chains, tally.tcpip.frames) << "every frame's layers agree";
    // Every field the decode shows was compared somewhere in the file.
    for (const std::string& field : TcpipTsharkFields()) {
        if (field == "frame.protocols" || field == "eth.len" || field == "llc.pid") continue;
        EXPECT_GT(tally.tcpip.fields[field], 0) << "no frame compared " << field;
    }
    for (const char* field : {"columns: addresses", "columns: ports", "columns: tcp flags", "columns: udp length"})
        EXPECT_GT(tally.tcpip.fields[field], 0) << "no frame compared " << field;
}

#ifdef LENS_SIMULATE
constexpr int kSimulatedFrames = 3000;

TEST(TsharkCrossCheck, SimulatedSegment) {
    ASSERT_TRUE(TsharkRuns()) << "tshark is needed: apt-get install tshark";
    std::string path = ::testing::TempDir() + "lens_crosscheck_simulated.pcap";
    ChildResult made = RunChild({LENS_SIMULATE, "--count", std::to_string(kSimulatedFrames), "--output", path});
    ASSERT_EQ(made.status, 0) << made.err;
    Tally tally;
    std::string skipped;
    bool read = CrossCheckFile(path, &tally, &skipped);
    std::remove(path.c_str());
    ASSERT_TRUE(read) << skipped;
    std::printf("%-40s %s\n", "simulated segment", Describe(tally).c_str());
    EXPECT_EQ(tally.frames, kSimulatedFrames);
    EXPECT_GT(tally.dix, 0) << "no 0x80D5 frame was compared";
    EXPECT_EQ(tally.tcpip.chains, tally.tcpip.frames) << "every frame's layers agree";
    for (const char* field : {"tcp.flags", "udp.length", "arp.opcode", "ip.src", "columns: addresses"})
        EXPECT_GT(tally.tcpip.fields[field], 0) << "no frame compared " << field;
    EXPECT_GT(tally.sna, 0) << "no SNA header was compared";
    EXPECT_GT(tally.snaDetails, 0) << "no SNA detail was compared";
    // The kinds the real captures lack must each have been compared.
    for (const char* label : {"I", "RR", "RNR", "REJ", "UI", "DM", "DISC", "UA", "SABME", "FRMR", "XID", "TEST"}) {
        EXPECT_GT(tally.labels[label], 0) << "no " << label << " frame was compared";
    }
}
#else
TEST(TsharkCrossCheck, SimulatedSegment) {
    GTEST_SKIP() << "lens-simulate is not part of this build: no file of simulated traffic to compare";
}
#endif

// ---------------------------------------------------------------------------
// SNA headers the simulated segment never sends: every RU category as a
// request and as a response, every chaining and indicator bit, sense data,
// every transmission header field value that has a name, the other SNA
// SAPs and two that are not, and frames whose capture stops at each
// boundary of the headers.

const Bytes kRu = {0xC8, 0xC5, 0xD3, 0xD3, 0xD6};  // "HELLO" in EBCDIC

// A transmission header (DAF 01, OAF 02, SNF 0007 unless given), then
// `rest`: the request/response header, sense data and the unit.
Bytes Piu(uint8_t th0, const Bytes& rest, uint8_t daf = 0x01, uint8_t oaf = 0x02) {
    Bytes piu = {th0, 0x00, daf, oaf, 0x00, 0x07};
    piu.insert(piu.end(), rest.begin(), rest.end());
    return piu;
}

Bytes Rh(uint8_t byte0, uint8_t byte1, uint8_t byte2, const Bytes& sense = {}) {
    Bytes rh = {byte0, byte1, byte2};
    rh.insert(rh.end(), sense.begin(), sense.end());
    rh.insert(rh.end(), kRu.begin(), kRu.end());
    return rh;
}

struct SnaCase {
    const char* name;
    Bytes piu;                            // after the 802.2 header of an I frame
    bool sna = true;                      // whether a transmission header is there to compare
    uint16_t captured = 0xFFFF;           // frame bytes in the file
    uint8_t dsap = 0x04;
    bool dix = false;
};

constexpr uint8_t kWhole = 0x2C;  // FID2, whole BIU
constexpr uint8_t kRequest = 0x0B, kResponse = 0x83;  // FMD, FI set for the request, begin and end of chain

const SnaCase kSnaCases[] = {
    // RU categories, request and response.
    {"FmdRequest", Piu(kWhole, Rh(0x0B, 0x80, 0x00))},
    {"NcRequest", Piu(kWhole, Rh(0x2B, 0x80, 0x00))},
    {"DfcRequest", Piu(kWhole, Rh(0x4B, 0x80, 0x00))},
    {"ScRequest", Piu(kWhole, Rh(0x6B, 0x80, 0x00))},
    {"FmdResponse", Piu(kWhole, Rh(0x83, 0x80, 0x00))},
    {"NcResponse", Piu(kWhole, Rh(0xA3, 0x80, 0x00))},
    {"DfcResponse", Piu(kWhole, Rh(0xC3, 0x80, 0x00))},
    {"ScResponse", Piu(kWhole, Rh(0xE3, 0x80, 0x00))},
    // Chains.
    {"FirstInChain", Piu(kWhole, Rh(0x0A, 0x00, 0x00))},
    {"MiddleOfChain", Piu(kWhole, Rh(0x08, 0x00, 0x00))},
    {"LastInChain", Piu(kWhole, Rh(0x09, 0x80, 0x00))},
    {"UnformattedRequest", Piu(kWhole, Rh(0x03, 0x80, 0x00))},
    // Byte 1 of a request, a bit at a time, and the forms of response asked.
    {"Dr1", Piu(kWhole, Rh(kRequest, 0x80, 0x00))},
    {"Lcci", Piu(kWhole, Rh(kRequest, 0x40, 0x00))},
    {"Dr2", Piu(kWhole, Rh(kRequest, 0x20, 0x00))},
    {"EriAlone", Piu(kWhole, Rh(kRequest, 0x10, 0x00))},
    {"Rlwi", Piu(kWhole, Rh(kRequest, 0x04, 0x00))},
    {"Qri", Piu(kWhole, Rh(kRequest, 0x02, 0x00))},
    {"Pi", Piu(kWhole, Rh(kRequest, 0x01, 0x00))},
    {"RequestByte1Reserved", Piu(kWhole, Rh(kRequest, 0x08, 0x00))},
    {"RequestByte1All", Piu(kWhole, Rh(kRequest, 0xFF, 0x00))},
    {"Rqn", Piu(kWhole, Rh(kRequest, 0x00, 0x00))},
    {"Rqe1", Piu(kWhole, Rh(kRequest, 0x90, 0x00))},
    {"Rqe2", Piu(kWhole, Rh(kRequest, 0x30, 0x00))},
    {"Rqd3", Piu(kWhole, Rh(kRequest, 0xA0, 0x00))},
    {"Rqe3", Piu(kWhole, Rh(kRequest, 0xB0, 0x00))},
    // Byte 2 of a request, a bit at a time.
    {"Bbi", Piu(kWhole, Rh(kRequest, 0x80, 0x80))},
    {"Ebi", Piu(kWhole, Rh(kRequest, 0x80, 0x40))},
    {"Cdi", Piu(kWhole, Rh(kRequest, 0x80, 0x20))},
    {"RequestByte2Reserved", Piu(kWhole, Rh(kRequest, 0x80, 0x10))},
    {"Csi", Piu(kWhole, Rh(kRequest, 0x80, 0x08))},
    {"Edi", Piu(kWhole, Rh(kRequest, 0x80, 0x04))},
    {"Pdi", Piu(kWhole, Rh(kRequest, 0x80, 0x02))},
    {"Cebi", Piu(kWhole, Rh(kRequest, 0x80, 0x01))},
    {"RequestByte2All", Piu(kWhole, Rh(kRequest, 0x80, 0xFF))},
    // Responses: positive and negative, the echoed DR bits, QRI and PI, a
    // reserved byte 2 with bits set.
    {"PositiveDr1Dr2", Piu(kWhole, Rh(kResponse, 0xA0, 0x00))},
    {"NegativeWithSense", Piu(kWhole, Rh(0x87, 0x90, 0x00, {0x08, 0x01, 0x00, 0x00}))},
    {"ResponseQriPi", Piu(kWhole, Rh(kResponse, 0x83, 0x00))},
    {"ResponseByte1All", Piu(kWhole, Rh(kResponse, 0xFF, 0xFF))},
    {"ExceptionRequestWithSense", Piu(kWhole, Rh(0x0F, 0x90, 0x00, {0x10, 0x03, 0x00, 0x00}))},
    // Every field of the transmission header that has named values.
    {"MiddleSegment", Piu(0x20, kRu)},
    {"LastSegment", Piu(0x24, kRu)},
    {"FirstSegment", Piu(0x28, Rh(0x0A, 0x80, 0x00))},
    {"Odai", Piu(0x2E, Rh(kRequest, 0x80, 0x00))},
    {"ExpeditedFlow", Piu(0x2D, Rh(0x6B, 0x80, 0x00))},
    {"WideAddresses", Piu(kWhole, Rh(kRequest, 0x80, 0x00), 0x10, 0xFF)},
    {"Fid0", Piu(0x0C, Rh(kRequest, 0x80, 0x00))},
    {"Fid1", Piu(0x1C, Rh(kRequest, 0x80, 0x00))},
    {"Fid3", Piu(0x3C, Rh(kRequest, 0x80, 0x00))},
    {"Fid4", Piu(0x4C, Bytes(40, 0x00))},
    {"Fid5", Piu(0x5C, Bytes(40, 0x00))},
    {"FidF", Piu(0xFC, Bytes(40, 0x00))},
    // The SNA SAPs, two that are not, and the 0x80D5 framing.
    {"Sap08", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 0xFFFF, 0x08},
    {"Sap0C", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 0xFFFF, 0x0C},
    {"Sap40", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 0xFFFF, 0x40},
    {"GroupSap05", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), false, 0xFFFF, 0x05},
    {"NetBiosSap", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), false, 0xFFFF, 0xF0},
    {"Dix80D5Request", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 0xFFFF, 0x04, true},
    {"Dix80D5Response", Piu(kWhole, Rh(0x87, 0x90, 0x00, {0x08, 0x01, 0x00, 0x00})), true, 0xFFFF, 0x04, true},
    // Captures that stop at each boundary of the headers, and inside them.
    {"CutBeforeTh", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), false, 18},
    {"CutInTh", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 21},
    {"CutBeforeRh", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 24},
    {"CutInRh", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 25},
    {"CutBeforeRhByte2", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 26},
    {"CutBeforeRu", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 27},
    {"CutInSense", Piu(kWhole, Rh(0x87, 0x90, 0x00, {0x08, 0x01, 0x00, 0x00})), true, 29},
    {"CutInRu", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 29},
    {"Dix80D5CutInRh", Piu(kWhole, Rh(kRequest, 0x80, 0x00)), true, 28, 0x04, true},
};

Bytes SnaCaseFrame(const SnaCase& c) {
    const auto length = static_cast<uint16_t>(4 + c.piu.size());
    return c.dix ? DixFrame(length, c.dsap, c.dsap, 0x0E, 0x10, c.piu) : LlcFrame(length, c.dsap, c.dsap, 0x0E, 0x10, c.piu);
}

// The cases as a pcap file, each frame captured as far as its case says.
bool WriteSnaCases(const std::string& path) {
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    if (dead == nullptr) return false;
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    if (dumper == nullptr) {
        pcap_close(dead);
        return false;
    }
    for (size_t i = 0; i < std::size(kSnaCases); ++i) {
        const Bytes frame = SnaCaseFrame(kSnaCases[i]);
        pcap_pkthdr header{};
        header.ts.tv_sec = static_cast<time_t>(i);
        header.len = static_cast<bpf_u_int32>(frame.size());
        header.caplen = std::min<bpf_u_int32>(header.len, kSnaCases[i].captured);
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.data());
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
    return true;
}

TEST(TsharkCrossCheck, GeneratedSnaHeaders) {
    ASSERT_TRUE(TsharkRuns()) << "tshark is needed: apt-get install tshark";
    std::string path = ::testing::TempDir() + "lens_crosscheck_sna_" + std::to_string(getpid()) + ".pcap";
    ASSERT_TRUE(WriteSnaCases(path)) << path;
    Tally tally;
    std::string skipped;
    bool read = CrossCheckFile(path, &tally, &skipped);
    std::remove(path.c_str());
    ASSERT_TRUE(read) << skipped;
    std::printf("%-40s %s\n", "generated SNA headers", Describe(tally).c_str());
    ASSERT_EQ(tally.fieldsByFrame.size(), std::size(kSnaCases));
    for (size_t i = 0; i < std::size(kSnaCases); ++i) {
        EXPECT_EQ(tally.fieldsByFrame[i] != 0, kSnaCases[i].sna) << kSnaCases[i].name << ": fields compared";
    }
}

}  // namespace
