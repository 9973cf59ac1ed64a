// The frame-source options of the real binary, without a terminal: a file
// or an interface that cannot be used, or options that do not go together,
// end it with status 2 and one line on standard error before any screen is
// taken; files it can replay are accepted; -D lists the interfaces.
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/card_faults.h"
#include "tests/adapter/pcap_test_files.h"
#include "tests/support/child_process.h"

namespace {
// Placeholders in the arguments: the real captures, the test's own files.
const std::string kCaptures = "@captures/";
const std::string kMade = "@made/";

std::string madeDirectory;

class SourceFiles : public ::testing::Environment {
public:
    void SetUp() override {
        madeDirectory = MakeTemporaryDirectory();
        ASSERT_FALSE(madeDirectory.empty());
        std::vector<FileFrame> frames = {NumberedFrame(1, 60, 0), NumberedFrame(2, 200, 1000)};
        ASSERT_TRUE(WritePcapng(madeDirectory + "/good.pcapng", frames));
        ASSERT_TRUE(WritePcap(madeDirectory + "/raw-ip.pcap", DLT_RAW, frames));
        // llc.pcap cut in the middle of its last record, and in the header
        // of its first (the file header takes 24 bytes).
        std::string bytes = ReadBytes(CapturePath("llc.pcap"));
        ASSERT_GT(bytes.size(), 40u);
        ASSERT_TRUE(WriteBytes(madeDirectory + "/truncated.pcap", bytes.substr(0, bytes.size() - 30)));
        ASSERT_TRUE(WriteBytes(madeDirectory + "/first-record-cut.pcap", bytes.substr(0, 24 + 8)));
        std::filesystem::create_directory(madeDirectory + "/a-directory.pcap");
        // A comment runs to the end of its line: what it holds is no part
        // of the expression.
        ASSERT_TRUE(WriteBytes(madeDirectory + "/web.filter", "# the web (\ntcp port 80 # and\n  or tcp port 443\n"));
        ASSERT_TRUE(WriteBytes(madeDirectory + "/bad.filter", "tcp port 80 and\n# or tcp port 443\n"));
    }
    void TearDown() override { RemoveDirectory(madeDirectory); }
};
const ::testing::Environment* const kSourceFiles = ::testing::AddGlobalTestEnvironment(new SourceFiles);

// A placeholder starts the argument, or follows a short option's letter.
std::string Expand(const std::string& argument) {
    size_t at = argument.rfind("-", 0) == 0 && argument.size() > 2 && argument[2] == '@' ? 2 : 0;
    std::string head = argument.substr(0, at), rest = argument.substr(at);
    if (rest.rfind(kCaptures, 0) == 0) return head + CapturePath(rest.substr(kCaptures.size()));
    if (rest.rfind(kMade, 0) == 0) return head + madeDirectory + "/" + rest.substr(kMade.size());
    return argument;
}


struct SourceCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string errMentions;  // empty: nothing on standard error
    std::string outMentions;  // empty: nothing on standard output
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class SourceOptionTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceOptionTest, RefusesWithOneLineOrAccepts) {
    const SourceCase& c = GetParam();
    std::vector<std::string> argv = {LENS_BINARY};
    for (const std::string& argument : c.arguments) argv.push_back(Expand(argument));
    ChildResult result = RunChild(argv);
    ASSERT_TRUE(result.started) << LENS_BINARY;
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.outMentions.empty()) {
        EXPECT_EQ(result.out, "");
    } else {
        EXPECT_NE(result.out.find(c.outMentions), std::string::npos) << result.out;
    }
    if (c.errMentions.empty()) {
        EXPECT_EQ(result.err, "");
        return;
    }
    EXPECT_TRUE(IsOneLineMentioning(result.err, c.errMentions));
}

// The accepted ones end with --version, which answers once the whole line
// has been applied and found good, so the program never takes the screen.
INSTANTIATE_TEST_SUITE_P(
    Options, SourceOptionTest,
    ::testing::Values(
        SourceCase{"MissingFile", {"-r", "@made/no-such.pcap"}, 2, "no-such.pcap", ""},
        SourceCase{"ArchaicVersion", {"-r", "@captures/pcap-invalid-version-1.pcap"}, 2, "pcap-invalid-version-1", ""},
        SourceCase{"UnsupportedVersion", {"-r", "@captures/pcap-invalid-version-2.pcap"}, 2, "version", ""},
        SourceCase{"ReservedLinkTypeBits", {"-r", "@captures/linktype-reserved-field-not-zero.pcap"}, 2,
                   "not Ethernet", ""},
        SourceCase{"NotEthernet", {"-r", "@made/raw-ip.pcap"}, 2, "not Ethernet", ""},
        SourceCase{"FirstRecordCut", {"-r", "@made/first-record-cut.pcap"}, 2, "first-record-cut.pcap", ""},
        SourceCase{"Directory", {"-r", "@made/a-directory.pcap"}, 2, "a-directory.pcap", ""},
        SourceCase{"ReadWithoutFile", {"-r"}, 2, "FILE", ""},
        SourceCase{"UnknownInterface", {"-i", "nosuchif0"}, 2, "nosuchif0", ""},
        SourceCase{"InterfaceWithoutName", {"--interface"}, 2, "IFACE", ""},
        SourceCase{"InterfaceThenFile", {"-i", "lo", "-r", "@captures/llc.pcap"}, 2, "only one", ""},
        SourceCase{"FileThenInterface", {"-r", "@captures/llc.pcap", "-i", "lo"}, 2, "only one", ""},
        SourceCase{"TwoFiles", {"-r", "@captures/llc.pcap", "--read=@captures/ipx.pcap"}, 2, "only one", ""},
        SourceCase{"TopSpeedAlone", {"--topspeed"}, 2, "--topspeed", ""},
        SourceCase{"TopSpeedLive", {"--topspeed", "-i", "lo"}, 2, "--topspeed", ""},
        SourceCase{"TopSpeedWithValue", {"--topspeed=yes", "-r", "@captures/llc.pcap"}, 2, "topspeed", ""},
        SourceCase{"FileAccepted", {"-r", "@captures/llc.pcap", "--version"}, 0, "", "3."},
        SourceCase{"TopSpeedBeforeFile", {"--topspeed", "-r", "@captures/ipx.pcap", "--version"}, 0, "", "3."},
        SourceCase{"SnapshotOf19Accepted", {"--read", "@captures/stp-heapoverflow-1.pcap", "--version"}, 0, "", "3."},
        // Only the first record is read before the screen: the damage
        // further on is for the trace that reaches it.
        SourceCase{"LaterRecordCutAccepted", {"-r", "@made/truncated.pcap", "--version"}, 0, "", "3."},
        SourceCase{"PcapngAccepted", {"-r", "@made/good.pcapng", "--topspeed", "--version"}, 0, "", "3."},
        SourceCase{"InterfaceAccepted", {"-i", "lo", "--version"}, 0, "", "3."},
        // The value attached to the option's letter, as tcpdump takes it.
        SourceCase{"FileAttached", {"-r@captures/llc.pcap", "--version"}, 0, "", "3."},
        SourceCase{"MissingFileAttached", {"-r@made/no-such.pcap"}, 2, "no-such.pcap", ""},
        SourceCase{"InterfaceAttached", {"-ilo", "--version"}, 0, "", "3."},
        SourceCase{"UnknownInterfaceAttached", {"-inosuchif0"}, 2, "'nosuchif0'", ""},
        // Only an Ethernet link, by its name or by its number in -D's list.
        SourceCase{"InterfaceNotEthernet", {"-i", "any"}, 2, "any is not an Ethernet interface", ""},
        SourceCase{"InterfaceByNumber", {"-i", "1", "--version"}, 0, "", "3."},
        SourceCase{"InterfaceNumberBeyondTheList", {"-i", "999999"}, 2, "no interface numbered '999999'", ""},
        SourceCase{"InterfaceNumberZero", {"-i", "0"}, 2, "no interface '0'", ""},
        SourceCase{"ListInterfaces", {"-D"}, 0, "", "lo"},
        SourceCase{"ListInterfacesGrouped", {"-Dn"}, 2, "unknown option '-Dn'", ""},
        SourceCase{"ListInterfacesLong", {"--list-interfaces"}, 0, "", "lo"},
        // Nothing is answered while any part of the line is wrong.
        SourceCase{"ListInterfacesThenABadExpression", {"-D", "extra"}, 2, "can't parse filter expression", ""},
        // The capture filter expression: the words after the options, -f or
        // -F, compiled by libpcap before anything answers.
        SourceCase{"ExpressionWordsAccepted", {"-r", "@captures/llc.pcap", "not", "port", "22", "--version"}, 0, "", "3."},
        SourceCase{"ExpressionWordsAroundOptions", {"not", "-r", "@captures/llc.pcap", "llc", "--version"}, 0, "", "3."},
        SourceCase{"ExpressionAfterTheOptionsEnd", {"--version", "--", "len", ">", "-1"}, 0, "", "3."},
        SourceCase{"ExpressionOptionAccepted", {"-f", "ip and not tcp", "--version"}, 0, "", "3."},
        SourceCase{"ExpressionFileWithCommentsAccepted", {"-F", "@made/web.filter", "--version"}, 0, "", "3."},
        SourceCase{"BadExpressionWords", {"-r", "@captures/llc.pcap", "port", "99999"}, 2, "illegal port number 99999",
                   ""},
        SourceCase{"BadExpressionOption", {"--expression=ip broadcast", "--version"}, 2, "netmask not known", ""},
        SourceCase{"BadExpressionFile", {"-F", "@made/bad.filter", "--version"}, 2, "can't parse filter expression", ""},
        SourceCase{"MissingExpressionFile", {"-F", "@made/no-such.filter"}, 2, "no-such.filter", ""},
        SourceCase{"WordsAndExpressionFile", {"-F", "@made/web.filter", "ip"}, 2, "give the expression once", ""},
        SourceCase{"ExpressionFileAndOption", {"-F", "@made/web.filter", "-f", "ip"}, 2, "give the expression once", ""},
        SourceCase{"WordsAndExpressionOption", {"ip", "-f", "tcp"}, 2, "give the expression once", ""},
        SourceCase{"TwoExpressionOptions", {"-f", "ip", "-f", "tcp", "--version"}, 2, "give the expression once", ""},
        SourceCase{"ListInterfacesThenMissingFile", {"-D", "-r", "@made/no-such.pcap"}, 2, "no-such.pcap", ""},
        SourceCase{"VersionThenTopSpeedAlone", {"--version", "--topspeed"}, 2, "--topspeed", ""},
        // Where the frames arrive: on the emulated card's wire or straight from the host.
        SourceCase{"AdapterUnknown", {"--adapter", "card"}, 2, "'card'", ""},
        SourceCase{"AdapterWithoutKind", {"--adapter"}, 2, "KIND", ""},
        SourceCase{"AdapterHostAccepted", {"--adapter=host", "--version"}, 0, "", "3."},
        SourceCase{"AdapterEmulatedFileAccepted", {"-r", "@captures/llc.pcap", "--adapter", "emulated", "--version"}, 0,
                   "", "3."},
        // A fault of the emulated card: a kind of the list, and only where the card is.
        SourceCase{"CardFaultUnknown", {"--card-fault", "melted"}, 2, "'melted'", ""},
        SourceCase{"CardFaultWithoutKind", {"--card-fault"}, 2, "KIND", ""},
        SourceCase{"CardFaultOnTheHost", {"--card-fault", "absent", "--adapter", "host"}, 2, "--card-fault", ""},
        SourceCase{"CardFaultLiveOnTheHost", {"-i", "lo", "--card-fault", "memory"}, 2, "--card-fault", ""},
        SourceCase{"CardFaultAccepted", {"--card-fault=not-enabled", "--version"}, 0, "", "3."},
        SourceCase{"CardFaultOnTheCardsWireAccepted",
                   {"-i", "lo", "--adapter", "emulated", "--card-fault", "address", "--version"}, 0, "", "3."},
        // Accepted, but a replay needs a terminal (standard input is /dev/null).
        SourceCase{"FileWithoutATerminal", {"-r", "@captures/llc.pcap"}, 2, "standard input is not a terminal", ""}),
    [](const ::testing::TestParamInfo<SourceCase>& test) { return test.param.name; });

// Streams: standard input with -r -, a process substitution (/dev/fd/N of
// a pipe) and a FIFO are read as they come, not refused after their
// header; only the header is read before the screen. The keys of -r -
// come from /dev/tty: without a controlling terminal (setsid) it is
// refused before the screen. $0 is the binary, $1 a capture, $2 the
// test's own directory.
struct StreamOptionCase {
    const char* name;
    const char* script;  // for bash -c
    int status;
    std::string errMentions;  // empty: nothing on standard error
    std::string outMentions;  // empty: nothing on standard output
};
void PrintTo(const StreamOptionCase& c, std::ostream* os) { *os << c.name; }

class StreamOptionTest : public ::testing::TestWithParam<StreamOptionCase> {};

TEST_P(StreamOptionTest, RefusesWithOneLineOrAccepts) {
    const StreamOptionCase& c = GetParam();
    std::string fifo = madeDirectory + "/feed-" + c.name;
    ChildResult result = RunChild({"bash", "-c", c.script, LENS_BINARY, CapturePath("llc.pcap"), fifo});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.outMentions.empty()) EXPECT_EQ(result.out, "");
    else EXPECT_NE(result.out.find(c.outMentions), std::string::npos) << result.out;
    if (c.errMentions.empty()) EXPECT_EQ(result.err, "");
    else EXPECT_TRUE(IsOneLineMentioning(result.err, c.errMentions));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StreamOptionTest,
    ::testing::Values(
        StreamOptionCase{"StandardInputAccepted", "exec \"$0\" -r - --version < \"$1\"", 0, "", "3."},
        StreamOptionCase{"StandardInputFromAPipeAccepted", "cat \"$1\" | \"$0\" --read=- --version", 0, "", "3."},
        StreamOptionCase{"ProcessSubstitutionAccepted", "exec \"$0\" -r <(cat \"$1\") --version", 0, "", "3."},
        StreamOptionCase{"FifoAccepted", "mkfifo \"$2\" && { cat \"$1\" > \"$2\" & } && exec \"$0\" -r \"$2\" --version",
                         0, "", "3."},
        StreamOptionCase{"StandardInputNotACapture", "echo no capture | exec \"$0\" -r - --version", 2,
                         "cannot replay standard input: unknown file format", ""},
        StreamOptionCase{"ProcessSubstitutionOfRawIp", "exec \"$0\" -r <(cat \"$(dirname \"$2\")/raw-ip.pcap\") --version",
                         2, "is not Ethernet", ""},
        StreamOptionCase{"StreamOnTheCardsWire", "exec \"$0\" -r - --adapter emulated --version < \"$1\"", 2,
                         "--adapter emulated", ""},
        StreamOptionCase{"NoTerminalForTheKeys", "exec setsid -w \"$0\" -r - < \"$1\"", 2,
                         "there is no terminal at /dev/tty for the keys", ""}),
    [](const ::testing::TestParamInfo<StreamOptionCase>& test) { return test.param.name; });

TEST(SourceOptionHelp, ListsEveryFrameSourceOption) {
    ChildResult result = RunChild({LENS_BINARY, "--help"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0);
    for (const char* text : {"-i, --interface IFACE", "-r, --read FILE", "--topspeed", "--adapter KIND", "--card-fault KIND",
                             "-D, --list-interfaces"})
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    // Every kind of card fault, each on a line of its own below the option.
    size_t option = result.out.find("--card-fault KIND");
    ASSERT_NE(option, std::string::npos);
    for (const CardFaultKind* kind = kCardFaultKinds; kind->name != nullptr; ++kind)
        EXPECT_NE(result.out.find("\n      " + std::string(kind->name) + " ", option), std::string::npos)
            << kind->name << "\n" << result.out;
}

// The system's word on a link: /sys/class/net/NAME/type is its ARPHRD
// type, Ethernet 1 and the loopback 772, which libpcap gives as Ethernet.
bool EthernetLink(const std::string& name) {
    std::ifstream file("/sys/class/net/" + name + "/type");
    int type = -1;
    file >> type;
    return type == 1 || type == 772;
}

// The interfaces libpcap knows: those of an Ethernet link, or the
// pseudo-devices that are no link of the system at all (any, nflog).
std::vector<std::string> LibpcapInterfaces(bool ethernet) {
    char error[PCAP_ERRBUF_SIZE];
    pcap_if_t* all = nullptr;
    std::vector<std::string> names;
    EXPECT_EQ(pcap_findalldevs(&all, error), 0) << error;
    for (pcap_if_t* device = all; device != nullptr; device = device->next) {
        bool link = std::filesystem::exists("/sys/class/net/" + std::string(device->name));
        if (ethernet ? EthernetLink(device->name) : !link) names.push_back(device->name);
    }
    if (all != nullptr) pcap_freealldevs(all);
    std::sort(names.begin(), names.end());
    return names;
}

// Each line is "N.NAME", with the description after it, N counting from 1.
// Other tests may add or remove interfaces meanwhile, so the list is held
// against what libpcap knows both before and after it: every Ethernet link
// there all along, none but Ethernet links, and no pseudo-device.
TEST(SourceOptionList, NumbersTheEthernetInterfacesLibpcapKnows) {
    std::vector<std::string> pseudo = LibpcapInterfaces(false);
    std::vector<std::string> before = LibpcapInterfaces(true);
    ChildResult result = RunChild({LENS_BINARY, "-D"});
    std::vector<std::string> after = LibpcapInterfaces(true);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> listed;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find_last_not_of(' '), line.size() - 1) << "no trailing blanks: '" << line << "'";
        std::string number = std::to_string(listed.size() + 1) + ".";
        EXPECT_TRUE(line.starts_with(number)) << number << " first: '" << line << "'";
        std::string name = line.substr(0, line.find(' '));
        listed.push_back(name.substr(std::min(number.size(), name.size())));
    }
    EXPECT_FALSE(pseudo.empty()) << "libpcap lists its pseudo-devices (any)";
    for (const std::string& name : pseudo)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << name << " is no Ethernet link";
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> always, ever;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(always));
    std::set_union(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(ever));
    EXPECT_FALSE(always.empty());
    EXPECT_TRUE(std::includes(listed.begin(), listed.end(), always.begin(), always.end())) << result.out;
    EXPECT_TRUE(std::includes(ever.begin(), ever.end(), listed.begin(), listed.end())) << result.out;
    EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end()) << "each once: " << result.out;
}
}  // namespace
