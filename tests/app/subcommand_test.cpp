// The subcommands' command lines: what each refuses before it starts
// (status 2, one line on standard error, nothing written), what fails on
// the way (status 1, no file left behind), what --help lists, and what
// report's --detail writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/subcommand_files.h"

namespace {
// One command line that must fail. The first argument has to be the subcommand, since the test
// expects it in the prefix of the error line, and the name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string mention;  // the one line on standard error mentions it
};
// gtest finds this by the parameter's type and prints the case's name in its messages; without it
// a failure would show the bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// The inputs every case finds in its directory.
void MakeInputs() {
    // Names are relative, so a ScratchDirectory must exist before this is called. Some inputs are
    // whole and the rest each have one thing wrong, which lets a case tell by the message what
    // lens objected to.
    LogFile log;
    log.frameSize = 40;
    // A frame of 60 bytes at 10:00:00.00 of which the record holds the first 40, as the frame size
    // allows.
    log.records.push_back({10, 0, 0, 0, 60, 0, 0, Bytes(40, 0x11)});
    WriteBytes("good.log", LogBytes(log));
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    pcap.records.push_back({1700000000, 0, 60, 60, Bytes(60, 0x22)});
    WritePcap("good.pcap", pcap);
    // The same records under another link type, so that the link type is the one thing lens can
    // refuse in this file.
    pcap.linkType = 105;  // 802.11
    WritePcap("wireless.pcap", pcap);
    WriteBytes("empty.log", {});
    // Starts like a buffer-pool file but has 6 of the header's 16 bytes, so it should be called
    // damaged and not unknown.
    WriteBytes("short.log", {0xFF, 3, 1, 0, 40, 0});
    // A record size that is not the frame size and 8.
    WriteBytes("sizes.log", {0xFF, 3, 1, 0, 40, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // A pcap magic number and a header cut short.
    WriteBytes("cut.pcap", {0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 4, 0});
    // A first record cut short, and one whose captured length no frame has.
    Bytes header = ReadBytes("good.pcap");
    // A pcap file has a 24-byte file header and a 16-byte header before each frame. This keeps the
    // first whole and 10 bytes of the second, so the file opens and fails only when its first
    // frame is read.
    header.resize(24 + 10);
    WriteBytes("cutfirst.pcap", header);
    header.resize(24);
    // A record header of four little-endian words: both time fields 0, a captured length of
    // 0x7FFFFFFF (2147483647) and a frame length of 60. It follows the intact file header, so the
    // damage shows only on reading the first frame.
    Bytes huge = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 60, 0, 0, 0};
    header.insert(header.end(), huge.begin(), huge.end());
    WriteBytes("badfirst.pcap", header);
    Bytes cutFirst = LogBytes(log);
    // The whole 16-byte header and 30 of the 48 bytes of the only record: the sizes in the header
    // agree, but no complete record follows.
    cutFirst.resize(16 + 30);
    WriteBytes("cutfirst.log", cutFirst);
    // No capture and no buffer-pool file: text, of a size that is whole
    // 40-byte records or not, compressed files, and 40-byte records one of
    // which has no time of day or a length no frame has.
    std::string text = "ftp-data        20/tcp\nftp             21/tcp\nssh 22/tcp\n";
    WriteBytes("text.txt", Bytes(text.begin(), text.end()));
    // The text is longer than one 40-byte record and shorter than two, so this adds NUL bytes up
    // to exactly two. The old format has no header to tell it by, and a size that fits must not be
    // enough to take text for it.
    text.resize(80);
    WriteBytes("records.txt", Bytes(text.begin(), text.end()));
    // The gzip magic number, filled up with zeros to the size of one old record, so that the size
    // alone would let it pass as a buffer-pool file. The xz file below does the same with two
    // records.
    Bytes gzip = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
    gzip.resize(40, 0);
    WriteBytes("frames.pcap.gz", gzip);
    Bytes xz = {0xFD, '7', 'z', 'X', 'Z', 0, 0, 4};
    xz.resize(80, 0);
    WriteBytes("frames.pcap.xz", xz);
    // Two old records of zeros. In each the 32 data bytes come first, then the hour at 32 and the
    // length at 36 and 37; adding 40 reaches the second record. The first stays plausible, so the
    // refusal must come from looking past it.
    Bytes old(80, 0);
    old[32 + 40] = 24;  // the second record's hour
    WriteBytes("hour24.log", old);
    // The hour goes back to a valid one, leaving the length as the only fault: 0xEB and 0x05 are
    // 0x05EB, 1515, one more than the longest frame of 1514.
    old[32 + 40] = 23;
    old[36 + 40] = 0xEB;  // length 1515
    old[37 + 40] = 0x05;
    WriteBytes("long.log", old);
    WriteBytes("set.fil", Bytes(3120, 0));
    std::filesystem::create_directory("folder");
    // Opening a FIFO to read waits for a writer, so whatever goes through the directory has to
    // leave this one alone, as FileContents does.
    mkfifo("pipe.log", 0644);
    // Other names of inputs: a second link (written in place, not
    // replaced), a symbolic link, and a later file of a .log series.
    std::filesystem::create_hard_link("good.pcap", "twin.pcap");
    std::filesystem::create_symlink("good.log", "link.log");
    WriteBytes("series-2.log", LogBytes(log));
}

// The bytes of every ordinary file of the directory, by name.
std::vector<std::pair<std::string, Bytes>> FileContents(const std::filesystem::path& directory) {
    std::vector<std::pair<std::string, Bytes>> contents;
    // symlink_status does not follow links, so link.log is left out along with the folder and the
    // FIFO; the file it points to is compared under its own name. The hard link twin.pcap counts
    // as an ordinary file and is read.
    for (const std::string& name : DirectoryNames(directory))
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(directory / name)))
            contents.emplace_back(name, ReadBytes(directory / name));
    return contents;
}

// Adds nothing to the gtest base; the type is what ties the TEST_P body to its table of cases.
class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Runs one command line among the inputs of MakeInputs and compares the directory before and
// after. The names show an output or a temporary left behind; the contents show an input that was
// overwritten or truncated, which the names alone would miss. The few cases that end with status 1
// go through the same checks, so they too must leave everything as it was.
TEST_P(RefusalTest, OneLineStatusAndNothingWritten) {
    ScratchDirectory scratch;
    MakeInputs();
    std::vector<std::string> before = DirectoryNames(scratch.path());
    std::vector<std::pair<std::string, Bytes>> contents = FileContents(scratch.path());
    ChildResult result = RunLens(GetParam().arguments);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_TRUE(IsOneLineMentioning(result.err, GetParam().mention));
    EXPECT_TRUE(result.err.starts_with("lens " + GetParam().arguments[0] + ": ")) << result.err;
    // Holds for report without -o as well, whose output would go here: an input that is refused
    // must not leave the start of a report on standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(DirectoryNames(scratch.path()), before) << "no output file, no temporary";
    EXPECT_TRUE(FileContents(scratch.path()) == contents) << "every file as it was";
}

// The mention should be narrow enough to show the reason, since many faults share status 2: a
// quoted value such as '1515' shows that this argument was refused and not the file. Numbers sit
// just outside a limit where there is one, as 4294967296 is one more than 32 bits hold. File names
// are those of MakeInputs, or names it does not make, such as gone.log and nowhere.
const RefusalCase kRefusals[] = {
    {"ReportNoInput", {"report"}, 2, "IN"},
    {"ReportTwoInputs", {"report", "good.log", "good.pcap"}, 2, "'good.pcap'"},
    {"ReportUnknownOption", {"report", "--bogus", "good.log"}, 2, "'--bogus'"},
    {"ReportDumpNotANumber", {"report", "--dump", "lots", "good.log"}, 2, "'lots'"},
    {"ReportDumpBeyond32Bits", {"report", "--dump=4294967296", "good.log"}, 2, "'4294967296'"},
    {"ReportDumpMissing", {"report", "good.log", "--dump"}, 2, "--dump"},
    {"ReportBadDecode", {"report", "--decode", "ipx", "good.log"}, 2, "'ipx'"},
    {"ReportMarkedTime", {"report", "--time", "marked", "good.log"}, 2, "'marked'"},
    {"ReportFlagWithValue", {"report", "--ascii=yes", "good.log"}, 2, "ascii"},
    {"ReportMissingInput", {"report", "gone.log"}, 2, "gone.log"},
    {"ReportDirectory", {"report", "folder", "-o", "out.asc"}, 2, "folder"},
    {"ReportEmptyFile", {"report", "empty.log", "-o", "out.asc"}, 2, "empty.log"},
    {"ReportShortHeader", {"report", "short.log", "-o", "out.asc"}, 2, "damaged"},
    {"ReportImpossibleSizes", {"report", "sizes.log", "-o", "out.asc"}, 2, "damaged"},
    {"ReportCutPcap", {"report", "cut.pcap", "-o", "out.asc"}, 2, "cut.pcap"},
    {"ReportNotEthernet", {"report", "wireless.pcap", "-o", "out.asc"}, 2, "not Ethernet"},
    {"ReportMissingFilterSet", {"report", "good.log", "--filters", "gone.fil", "-o", "out.asc"}, 2, "gone.fil"},
    {"ReportFilterSetDirectory", {"report", "good.log", "--filters", "folder", "-o", "out.asc"}, 2, "folder"},
    {"ConvertNoOutput", {"convert", "good.log"}, 2, "IN... OUT"},
    {"ConvertLaterInputMissing", {"convert", "good.log", "gone.pcap", "out.pcap"}, 2, "gone.pcap"},
    {"ConvertLaterInputDamaged", {"convert", "good.pcap", "good.log", "short.log", "out.log"}, 2, "damaged"},
    {"ConvertUnknownOption", {"convert", "-x", "good.log", "out.pcap"}, 2, "'-x'"},
    {"ConvertFrameSizeTooSmall", {"convert", "--frame-size", "19", "good.pcap", "out.log"}, 2, "'19'"},
    {"ConvertFrameSizeTooLarge", {"convert", "--frame-size", "1515", "good.pcap", "out.log"}, 2, "'1515'"},
    {"ConvertRecordsZero", {"convert", "--records", "0", "good.pcap", "out.log"}, 2, "'0'"},
    {"ConvertRecordsTooMany", {"convert", "--records", "10001", "good.pcap", "out.log"}, 2, "'10001'"},
    {"ConvertRecordsIntoPcap", {"convert", "--records", "5", "good.log", "out.pcap"}, 2, ".log"},
    {"ConvertMissingInput", {"convert", "gone.pcap", "out.log"}, 2, "gone.pcap"},
    {"ConvertDirectory", {"convert", "folder", "out.pcap"}, 2, "folder"},
    {"ConvertEmptyFile", {"convert", "empty.log", "out.pcap"}, 2, "empty.log"},
    {"ConvertShortHeader", {"convert", "short.log", "out.pcap"}, 2, "damaged"},
    {"ConvertImpossibleSizes", {"convert", "sizes.log", "out.log"}, 2, "damaged"},
    {"ConvertCutPcap", {"convert", "cut.pcap", "out.log"}, 2, "cut.pcap"},
    {"ConvertNotEthernet", {"convert", "wireless.pcap", "out.log"}, 2, "not Ethernet"},
    {"ConvertFirstFrameCutShort", {"convert", "cutfirst.pcap", "out.pcap"}, 2, "cutfirst.pcap"},
    {"ConvertFirstFrameDamaged", {"convert", "good.pcap", "badfirst.pcap", "out.log"}, 2, "badfirst.pcap"},
    {"ConvertFirstRecordCutShort", {"convert", "cutfirst.log", "out.pcap"}, 2, "first record"},
    {"ConvertText", {"convert", "text.txt", "out.pcap"}, 2, "neither a capture"},
    {"ConvertTextOfWholeRecords", {"convert", "records.txt", "out.pcap"}, 2, "neither a capture"},
    {"ConvertGzip", {"convert", "frames.pcap.gz", "out.pcap"}, 2, "gzip"},
    {"ConvertXz", {"convert", "good.log", "frames.pcap.xz", "out.log"}, 2, "xz"},
    {"ConvertOldRecordWithoutTimeOfDay", {"convert", "hour24.log", "out.pcap"}, 2, "neither a capture"},
    {"ConvertOldRecordTooLong", {"convert", "long.log", "out.pcap"}, 2, "neither a capture"},
    {"ReportFirstFrameCutShort", {"report", "cutfirst.pcap", "-o", "out.asc"}, 2, "cutfirst.pcap"},
    {"ReportFirstRecordCutShort", {"report", "cutfirst.log", "-o", "out.asc"}, 2, "first record"},
    {"ReportText", {"report", "text.txt", "-o", "out.asc"}, 2, "neither a capture"},
    {"ReportGzip", {"report", "frames.pcap.gz"}, 2, "gzip"},
    {"RecordNoOutput", {"record", "-c", "5"}, 2, "-w OUT.log"},
    // The words after the options are an expression, compiled before
    // anything opens: libpcap's message.
    {"RecordBadExpressionWords", {"record", "-w", "out.log", "extra"}, 2, "can't parse filter expression"},
    {"RecordExpressionNeedsNetmask", {"record", "-r", "good.pcap", "-w", "out.log", "ip", "broadcast"}, 2,
     "netmask not known"},
    {"RecordTwoExpressions", {"record", "-f", "ip", "-w", "out.log", "tcp"}, 2, "give the expression once"},
    {"RecordExpressionFileAndOption", {"record", "-F", "good.log", "-f", "ip", "-w", "out.log"}, 2,
     "give the expression once"},
    {"RecordExpressionFileMissing", {"record", "-F", "gone.filter", "-w", "out.log"}, 2, "gone.filter"},
    {"ReportBadExpression", {"report", "-f", "port 99999", "good.log", "-o", "out.asc"}, 2, "illegal port number"},
    {"ConvertBadExpression", {"convert", "--expression", "tcp[", "good.pcap", "out.pcap"}, 2, "filter expression"},
    {"RecordUnknownOption", {"record", "--bogus", "-w", "out.log"}, 2, "'--bogus'"},
    {"RecordCountZero", {"record", "-c", "0", "-w", "out.log"}, 2, "'0'"},
    {"RecordCountNotANumber", {"record", "-c", "lots", "-w", "out.log"}, 2, "'lots'"},
    {"RecordCountBeyond32Bits", {"record", "--count=4294967296", "-w", "out.log"}, 2, "'4294967296'"},
    {"RecordDurationNotANumber", {"record", "--duration", "soon", "-w", "out.log"}, 2, "'soon'"},
    {"RecordDurationZero", {"record", "--duration", "0", "-w", "out.log"}, 2, "'0'"},
    {"RecordDurationBeyondTheClock", {"record", "--duration", "1e300", "-w", "out.log"}, 2, "'1e300'"},
    {"RecordFrameSizeNotANumber", {"record", "--frame-size", "big", "-w", "out.log"}, 2, "'big'"},
    {"RecordSnapshotLengthNotANumber", {"record", "-sbig", "-w", "out.log"}, 2, "-s (--frame-size) needs a number"},
    {"RecordSnapshotLengthNegative", {"record", "-s", "-5", "-w", "out.log"}, 2, "'-5'"},
    {"RecordSnapshotLengthEmpty", {"record", "--frame-size=", "-w", "out.log"}, 2, "''"},
    // Values attached to a short option's letter; flags are not grouped.
    {"RecordCountAttachedNotANumber", {"record", "-clots", "-w", "out.log"}, 2, "'lots'"},
    {"RecordFlagWithLetters", {"record", "-hx", "-w", "out.log"}, 2, "unknown option '-hx'"},
    {"RecordUnknownUserAttached", {"record", "-Zno-such-user-here", "-wout.log"}, 2, "'no-such-user-here'"},
    {"RecordUserNumberOfNoUser", {"record", "-Z", "4321", "-w", "out.log"}, 2, "'4321' (a number must be the uid"},
    {"RecordUnknownInterfaceAttached", {"record", "-inosuch0", "-w", "out.log"}, 2, "'nosuch0'"},
    {"RecordInterfaceNotEthernet", {"record", "-i", "any", "-w", "out.log"}, 2, "any is not an Ethernet interface"},
    {"RecordInterfaceNumberBeyondTheList", {"record", "-i", "999999", "-w", "out.log"}, 2, "numbered '999999'"},
    {"ReportIntoMissingDirectoryAttached", {"report", "good.log", "-onowhere/out.asc"}, 2, "nowhere/out.asc"},
    // Standard input: once among the inputs, and a capture or a
    // buffer-pool file (standard input here is /dev/null).
    {"ConvertStandardInputTwice", {"convert", "-", "good.log", "-", "out.pcap"}, 2, "only one of the inputs"},
    {"ReportEmptyStandardInput", {"report", "-"}, 2, "cannot read standard input: damaged header"},
    {"ConvertEmptyStandardInput", {"convert", "-", "out.log"}, 2, "cannot read standard input: damaged header"},
    {"RecordFarMemoryZero", {"record", "--far-memory", "0", "-w", "out.log"}, 2, "'0'"},
    {"RecordBadAdapter", {"record", "--adapter", "card", "-w", "out.log"}, 2, "'card'"},
    {"RecordBadCardFault", {"record", "--card-fault", "bogus", "-w", "out.log"}, 2, "'bogus'"},
    {"RecordCardFaultOnTheHost", {"record", "--card-fault", "absent", "--adapter", "host", "-r", "good.pcap", "-w",
                                  "out.log"}, 2, "--card-fault needs the emulated card"},
    {"RecordTwoSources", {"record", "-r", "good.pcap", "-r", "good.pcap", "-w", "out.log"}, 2, "one frame source"},
    {"RecordTopspeedWithoutRead", {"record", "--topspeed", "-w", "out.log"}, 2, "--topspeed"},
    {"RecordMissingReplay", {"record", "-r", "gone.pcap", "-w", "out.log"}, 2, "gone.pcap"},
    {"RecordCutReplay", {"record", "-r", "cut.pcap", "-w", "out.log"}, 2, "cut.pcap"},
    {"RecordFirstFrameDamaged", {"record", "-r", "badfirst.pcap", "-w", "out.log"}, 2, "badfirst.pcap"},
    {"RecordReplayDirectory", {"record", "-r", "folder", "-w", "out.log"}, 2, "folder"},
    {"RecordUnknownInterface", {"record", "-i", "nosuch0", "-w", "out.log"}, 2, "nosuch0"},
    {"RecordUnknownUser", {"record", "-Z", "no-such-user-here", "-w", "out.log"}, 2, "no-such-user-here"},
    {"RecordMissingFilterSet", {"record", "--filters", "gone.fil", "-w", "out.log"}, 2, "gone.fil"},
    {"RecordFilterSetDirectory", {"record", "--filters", "folder", "-w", "out.log"}, 2, "folder"},
    {"RecordIntoMissingDirectory", {"record", "-c", "5", "-w", "nowhere/out.log"}, 2, "nowhere/out.log"},
    {"ConvertIntoMissingDirectory", {"convert", "good.pcap", "nowhere/out.log"}, 2, "nowhere/out.log"},
    {"ConvertIntoMissingDirectoryAfterManyInputs", {"convert", "good.pcap", "good.log", "nowhere/o.pcap"}, 2,
     "nowhere/o.pcap"},
    {"ReportIntoMissingDirectory", {"report", "good.log", "-o", "nowhere/out.asc"}, 2, "nowhere/out.asc"},
    // An output that is one of the inputs, by any of its names.
    {"ConvertOverItsInput", {"convert", "good.pcap", "good.pcap"}, 2, "good.pcap over its input good.pcap"},
    {"ConvertOverALaterInputsOtherLink", {"convert", "good.log", "good.pcap", "twin.pcap"}, 2,
     "twin.pcap over its input good.pcap"},
    {"ConvertThroughALinkOverItsInput", {"convert", "good.log", "link.log"}, 2, "link.log over its input good.log"},
    {"ConvertSeriesOverAnInput", {"convert", "--records", "1", "good.pcap", "series-2.log", "series.log"}, 2,
     "series-2.log over its input series-2.log"},
    {"RecordOverItsReplay", {"record", "-r", "twin.pcap", "--topspeed", "-w", "good.pcap"}, 2,
     "good.pcap over its input twin.pcap"},
    {"ReportOverItsInput", {"report", "good.log", "-o", "good.log"}, 2, "good.log over its input good.log"},
    {"ReportOverItsInputsOtherLink", {"report", "twin.pcap", "-o", "good.pcap"}, 2,
     "good.pcap over its input twin.pcap"},
    // Failed on the way: the output cannot be written.
    {"RecordOverADirectory", {"record", "-c", "5", "-w", "folder"}, 1, "folder"},
    // On standard error, not standard output as the screen's start-up writes it.
    {"RecordOutOfMemory", {"record", "--far-memory", "1000", "-w", "out.log"}, 1, "Ran Out of MEMORY"},
    {"ConvertOverADirectory", {"convert", "good.log", "folder"}, 1, "folder: Is a directory"},
    // A series of buffer-pool files cannot go into one stream.
    {"ConvertLogsIntoAFifo", {"convert", "good.log", "pipe.log"}, 1, "pipe.log: Invalid argument"},
};

INSTANTIATE_TEST_SUITE_P(Subcommands, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

// A filter set of another size than 3120 bytes is read as far as it goes,
// with the warning the screen gives, on standard error.
TEST(SubcommandFilterSetTest, AFileOfAnotherSizeIsWarnedOf) {
    ScratchDirectory scratch;
    MakeInputs();
    // All zeros and 100 bytes long; the warning below quotes this size, so the two have to change
    // together.
    WriteBytes("short.fil", Bytes(100, 0));
    // Both subcommands that take --filters here write to a file of their own, so the second run
    // does not meet the output of the first. The record run replays a capture and so needs no
    // interface.
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"report", "good.log", "--filters", "short.fil", "-o", "out.asc"},
          std::vector<std::string>{"record", "-r", "good.pcap", "--topspeed", "--filters", "short.fil", "-w", "out.log"}}) {
        ChildResult result = RunLens(arguments);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.status, 0) << result.err;
        // The text is compared from the first byte through its newline, but only as the beginning
        // of standard error, which leaves room for lines a command writes after it.
        std::string warning = "lens " + arguments[0] + ": Filter set file of 100 bytes, not 3120: loaded as far as it goes\n";
        EXPECT_TRUE(result.err.starts_with(warning)) << result.err;
    }
}

// A write that fails on the way (the file-size limit): status 1, one line,
// and neither the output nor its temporary is left.
struct WriteFailureCase {
    // The output is the name the error line must mention. Each command has to write more than the
    // limit set in the test, or it would succeed and the case would fail.
    const char* name;
    std::vector<std::string> arguments;
    const char* output;
};
void PrintTo(const WriteFailureCase& c, std::ostream* out) { *out << c.name; }
class WriteFailureTest : public ::testing::TestWithParam<WriteFailureCase> {};

// Lets lens run into a file-size limit in the middle of its output. The input takes 24 + 200 * (16
// + 1514) = 306024 bytes and is written before the limit of 100000 is set. Both passes use one
// directory, which works because the first must leave nothing behind.
TEST_P(WriteFailureTest, StatusOneAndNoFileLeft) {
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < 200; ++i) pcap.records.push_back({1700000000 + i, 0, 1514, 1514, Bytes(1514, 0x33)});
    WritePcap("big.pcap", pcap);
    std::vector<std::string> before = DirectoryNames(scratch.path());
    // SIGXFSZ ignored by whoever started it, or as a shell leaves it.
    for (bool ignored : {true, false}) {
        SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
        ChildResult result;
        {
            // The inner block ends the limit before the results are checked, so that it covers the
            // run of lens and not the rest of the test.
            FileSizeLimit limit(100000);
            // lens inherits how the signal is handled. Ignored, a write past the limit fails with
            // EFBIG and can be reported; at the default the signal kills the process. Status 1 in
            // this pass therefore requires lens to deal with the signal itself.
            if (!ignored) std::signal(SIGXFSZ, SIG_DFL);
            result = RunLens(GetParam().arguments);
            // Put back while the limit may still be in force, so that a write by the test process
            // itself would fail and not kill it.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(IsOneLineMentioning(result.err, GetParam().output));
        // The directory held big.pcap alone before the run, so a partial output shows here, and so
        // does a temporary under any name.
        EXPECT_EQ(DirectoryNames(scratch.path()), before);
    }
}

// The report needs --dump 1514 to grow past the limit: with one line for each of 200 frames it
// would stay far below it.
const WriteFailureCase kWriteFailures[] = {
    {"ToPcap", {"convert", "big.pcap", "out.pcap"}, "out.pcap"},
    {"ToLog", {"convert", "big.pcap", "out.log"}, "out.log"},
    {"Report", {"report", "big.pcap", "--dump", "1514", "-o", "out.asc"}, "out.asc"},
};
INSTANTIATE_TEST_SUITE_P(FileSizeLimit, WriteFailureTest, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// Looks for pieces of the help and not for its whole text, so the wording and layout can change
// freely while the usage lines and options stay. A subcommand's own --help must also end with
// status 0 and leave standard error empty, since it was asked for.
TEST(SubcommandHelpTest, LensHelpListsTheSubcommandsAndTheirOptions) {
    ChildResult result = RunLens({"--help"});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0);
    for (const char* text : {"lens report [OPTION]... IN", "lens convert [OPTION]... IN... OUT",
                             "lens record [OPTION]... -w OUT.log", "--dump N", "--ebcdic", "--no-ebcdic", "--ascii", "--detail",
                             "--decode MODE", "--time MODE", "--filters SET.fil", "--wrap", "--output OUT.asc",
                             "--frame-size N", "--records N", "--write OUT.log", "--count COUNT",
                             "--duration SECONDS"})
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    ChildResult own = RunLens({"convert", "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_NE(own.out.find("Usage: lens convert"), std::string::npos) << own.out;
    EXPECT_EQ(own.err, "");
}
}  // namespace

// Every long option that --help lists, the main ones and the subcommands',
// is in the manual page too.
TEST(SubcommandHelpTest, TheManualPageCoversEveryOptionOfTheHelp) {
    ChildResult result = RunLens({"--help"});
    ASSERT_EQ(result.status, 0);
    Bytes page = ReadBytes(LENS_MAN_PAGE);
    std::string manual(page.begin(), page.end());
    // Stops here if the page is missing or empty; otherwise every option would be reported as
    // missing from it.
    ASSERT_FALSE(manual.empty()) << LENS_MAN_PAGE;
    size_t options = 0;
    // Takes each "--" in the help as the start of an option and reads its name up to a space, a
    // newline or '=': "--dump N" gives "dump". The search goes on 2 characters later, so the
    // single hyphen in "--no-ebcdic" does not start another. An option listed twice is looked up
    // and counted twice.
    for (size_t at = result.out.find("--"); at != std::string::npos; at = result.out.find("--", at + 2)) {
        size_t end = result.out.find_first_of(" \n=", at);
        std::string name = result.out.substr(at + 2, end - at - 2);
        std::string escaped;
        // Manual pages write a literal hyphen as \-, so "no-ebcdic" has to be looked for as
        // "no\-ebcdic", after the two escaped hyphens in front.
        for (char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find("\\-\\-" + escaped), std::string::npos) << "--" << name;
        ++options;
    }
    // Without a lower bound the test would pass on a help text in which the loop found no option
    // at all.
    EXPECT_GE(options, 18u);
    for (const char* subcommand : {".SS lens record", ".SS lens report", ".SS lens convert"})
        EXPECT_NE(manual.find(subcommand), std::string::npos) << subcommand;
}

namespace {
// An input cut short part way keeps its intact frames: they are written,
// and the command ends with status 1 and one warning line naming the
// input. A file that was there is replaced.
struct CutShortCase {
    // The input is the name expected in the warning, "cut.pcap is cut short". The frames are
    // counted over all outputs, so a case that splits them into a series still gives one number.
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    std::vector<std::string> outputs;
    size_t frames;  // in the outputs together
};
void PrintTo(const CutShortCase& c, std::ostream* out) { *out << c.name; }
class CutShortTest : public ::testing::TestWithParam<CutShortCase> {};

// Counts frames by the output's extension, and anything other than .pcap and .log is taken for a
// report. An output that cannot be read fails the running test here and still returns what was
// counted. The report count holds only for reports with one line a frame, so not with --dump or
// --detail.
size_t FramesIn(const std::string& output) {
    if (output.ends_with(".pcap")) {
        PcapFile pcap;
        std::string error;
        EXPECT_TRUE(ReadPcap(output, &pcap, &error)) << error;
        return pcap.records.size();
    }
    Bytes bytes = ReadBytes(output);
    if (output.ends_with(".log")) {
        LogFile log;
        EXPECT_TRUE(ParseLog(bytes, &log));
        return log.records.size();
    }
    // The report: the rule, an empty line and the column header, then a
    // line a frame.
    std::string text(bytes.begin(), bytes.end());
    // Counts line ends, so 4 frames after the 3 lines at the top make 7 and give 4. With fewer
    // than 3 the subtraction would wrap around to a huge size_t, hence the 0.
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines >= 3 ? lines - 3 : 0;
}

TEST_P(CutShortTest, KeepsTheIntactFramesWithStatusOneAndOneLine) {
    // Makes one cut input of each format, runs the case and counts what reached the outputs. The
    // inputs are damaged only at the end, so lens accepts them at the start and meets the damage
    // after it has begun to write, unlike the files the refusal cases use.
    ScratchDirectory scratch;
    PcapFile pcap;
    pcap.snapshot = 1514;
    pcap.linkType = 1;
    for (int i = 0; i < 5; ++i) pcap.records.push_back({1700000000 + i, 0, 100, 100, Bytes(100, 0x44)});
    WritePcap("whole.pcap", pcap);
    Bytes bytes = ReadBytes("whole.pcap");
    // The file is 24 + 5 * 116 = 604 bytes, and 554 are left: the last record keeps its header and
    // 50 of its 100 bytes. Four frames are intact, which is the count the capture cases expect.
    bytes.resize(bytes.size() - 50);  // the last record cut short
    WriteBytes("cut.pcap", bytes);
    std::filesystem::remove("whole.pcap");
    LogFile log;
    log.frameSize = 40;
    for (int i = 0; i < 5; ++i) log.records.push_back({10, 0, static_cast<uint8_t>(i), 0, 60, 0, 0, Bytes(40, 0x11)});
    bytes = LogBytes(log);
    // Five whole records of 48 bytes and then 20 bytes of a sixth, so here five frames are intact
    // and the buffer-pool cases expect 5.
    bytes.resize(bytes.size() + 20, 0x11);  // half a record more
    WriteBytes("cut.log", bytes);
    // An existing output that is no buffer-pool file: if lens left it alone or appended to it,
    // ParseLog would fail on its first byte.
    WriteBytes("out.log", {'o', 'l', 'd'});
    ChildResult result = RunLens(GetParam().arguments);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(IsOneLineMentioning(result.err, std::string(GetParam().input) + " is cut short"));
    size_t frames = 0;
    for (const std::string& output : GetParam().outputs) frames += FramesIn(output);
    EXPECT_EQ(frames, GetParam().frames);
}

// With --records 2 the four intact frames fill two files, which shows that the cut input does not
// stop a series from being finished.
const CutShortCase kCutShort[] = {
    {"CaptureIntoBufferPoolFiles", {"convert", "--records", "2", "cut.pcap", "out.log"}, "cut.pcap",
     {"out.log", "out-2.log"}, 4},
    {"CaptureIntoPcap", {"convert", "cut.pcap", "out.pcap"}, "cut.pcap", {"out.pcap"}, 4},
    {"CaptureReport", {"report", "cut.pcap", "-o", "out.asc"}, "cut.pcap", {"out.asc"}, 4},
    {"BufferPoolFileIntoBufferPoolFiles", {"convert", "cut.log", "out.log"}, "cut.log", {"out.log"}, 5},
    {"BufferPoolFileIntoPcap", {"convert", "cut.log", "out.pcap"}, "cut.log", {"out.pcap"}, 5},
    {"BufferPoolFileReport", {"report", "cut.log", "-o", "out.asc"}, "cut.log", {"out.asc"}, 5},
};
INSTANTIATE_TEST_SUITE_P(Subcommands, CutShortTest, ::testing::ValuesIn(kCutShort),
                         [](const auto& test) { return std::string(test.param.name); });
}  // namespace

namespace {
// Of more than 10000 frames the pool keeps the first 10000, or with
// --wrap the last 10000, from a buffer-pool file as from a capture; at
// frame size 128 the pool is large enough to have its pages made while
// it fills.
struct KeptCase {
    // The input names one of the two files the test makes, both with the same frames at the same
    // local times, so both formats are held to one expected result.
    const char* name;
    const char* input;
    bool wrap;
};
void PrintTo(const KeptCase& c, std::ostream* out) { *out << c.name; }
class KeptFramesTest : public ::testing::TestWithParam<KeptCase> {};

// Splits at CR LF and leaves the line ends out. Empty lines are kept, as the second line of a
// report is one and counts in the expected total; text after the last line end is dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_P(KeptFramesTest, TheFirstOrTheLast10000) {
    ScratchDirectory scratch;
    // Seven more than the pool keeps, so the first and the last 10000 differ at both ends: frames
    // 0 to 9999 against 7 to 10006.
    constexpr int kFrames = 10007;
    LogFile log;
    log.frameSize = 128;
    PcapFile pcap;
    pcap.snapshot = 128;
    pcap.linkType = 1;
    for (int i = 0; i < kFrames; ++i) {
        // Frame i at 10:00:00 plus i seconds, local time.
        int second = 10 * 3600 + i;
        // Splits the seconds of the day into the stamp: frame 3661 is at second 39661, which is
        // 11:01:01. The last, frame 10006, is at 12:46:46, so the times do not pass midnight,
        // which a record without a date could not show.
        log.records.push_back({static_cast<uint8_t>(second / 3600), static_cast<uint8_t>(second / 60 % 60),
                               static_cast<uint8_t>(second % 60), 0, 160, 0, 0, Bytes(128, 0x55)});
        // The same moment as the record above, through the zone lens runs in, and the same 128
        // bytes held of a frame of 160, so the expected times below serve both inputs.
        pcap.records.push_back({ZoneMoment(2026, 2, 2, 10, 0, 0) + i, 0, 128, 160, Bytes(128, 0x55)});
    }
    WriteBytes("many.log", LogBytes(log));
    WritePcap("many.pcap", pcap);
    std::vector<std::string> arguments = {"report", GetParam().input};
    if (GetParam().wrap) arguments.push_back("--wrap");
    ChildResult result = RunLens(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(IsOneLineMentioning(result.err, std::string("the report takes the ") +
                                                    (GetParam().wrap ? "last" : "first") + " 10000"));
    std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u + 10000u) << "the rule, an empty line, the column header and 10000 frames";
    // The number of the first frame kept, and also its time in seconds, since the frames are a
    // second apart: 7 with --wrap, otherwise 0.
    int first = GetParam().wrap ? kFrames - 10000 : 0;
    // Absolute times count from the first frame stored, frame 0 either way.
    char time[16];
    // Gives 11 characters, the width cut from the end of the line below: frame 7 is " 0 00 07.00".
    // For the last line, frame 9999 gives " 2 46 39.00" and frame 10006 gives " 2 46 46.00".
    std::snprintf(time, sizeof time, "%2d %02d %02d.00", first / 3600, first / 60 % 60, first % 60);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 11), time) << lines[3];
    int last = first + 9999;
    std::snprintf(time, sizeof time, "%2d %02d %02d.00", last / 3600, last / 60 % 60, last % 60);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 11), time) << lines.back();
}

// Both inputs with and without --wrap. The four cases are written out because the names have to
// tell them apart.
INSTANTIATE_TEST_SUITE_P(Report, KeptFramesTest,
                         ::testing::Values(KeptCase{"BufferPoolFile", "many.log", false},
                                           KeptCase{"BufferPoolFileWrapped", "many.log", true},
                                           KeptCase{"Capture", "many.pcap", false},
                                           KeptCase{"CaptureWrapped", "many.pcap", true}),
                         [](const auto& test) { return std::string(test.param.name); });
}  // namespace

namespace {
// --detail through the binary: in TCP/IP mode every frame's decoded
// headers in place of its dump's rows; in LLC mode the dump of every held
// byte, as --dump at the frame size gives it.
TEST(ReportDetailTest, DecodesTheHeadersInTcpipModeAndDumpsInLlcMode) {
    // Runs report three times on one capture: decoded in TCP/IP mode, then with --detail alone and
    // with --dump 1514, whose outputs are compared with each other. The capture is opened where it
    // lies and the reports go to standard output, so nothing is written in the directory.
    ScratchDirectory scratch;
    const std::string capture = std::string(LENS_CAPTURES_DIR) + "/kday4.pcap";
    ChildResult decoded = RunLens({"report", capture, "--decode", "tcpip", "--detail", "--ascii"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    std::vector<std::string> lines = Lines(decoded.out);
    // Compares whole lines, so the spacing between the columns is part of what is tested, and a
    // longer line that only contains the text does not count.
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("IPv4      Src 212.9.51.132  Dst 204.9.54.80  Version 4  Header 20 bytes (5)")) << decoded.out;
    EXPECT_TRUE(has("TCP       Src port 50079  Dst port 22  Seq 1238485076  Ack 1819218606")) << decoded.out;
    EXPECT_TRUE(has("The held bytes end at frame byte 66: 48 of the 508 bytes are held")) << decoded.out;
    size_t heads = 0;
    // Adds 1 for each line that begins with these 11 characters. The count shows that every frame
    // got its head line, where the lines looked for above cover only a few.
    for (const std::string& line : lines) heads += line.compare(0, 11, "Frame Size ") == 0;
    EXPECT_EQ(heads, 13u) << "a head line for each frame";

    ChildResult dumped = RunLens({"report", capture, "--detail"});
    ChildResult sized = RunLens({"report", capture, "--dump", "1514"});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    ASSERT_EQ(sized.status, 0) << sized.err;
    // Compares from the end of the first line, because the title there tells when the report was
    // written and the two runs may differ in it. No Ethernet frame here is longer than 1514 bytes,
    // so that dump size leaves out no held byte.
    EXPECT_EQ(dumped.out.substr(dumped.out.find('\n')), sized.out.substr(sized.out.find('\n')))
        << "LLC mode: the dump, of every byte held";
}
}  // namespace
