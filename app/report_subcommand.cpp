/*
 * Turns the frames of one capture or buffer-pool file into a text report without the screen.
 * ReadReportLine resets the shared options and lets the setters in kOptions fill them;
 * RunReportCommand then has FillPool load the frames into the global buffer pool, and WriteReport
 * prints them from there. The input is closed before the output is opened, so the two halves meet
 * only in the pool and the other global state. Each step gives a SUBCOMMAND_ status, and the next
 * one runs only when the last succeeded.
 */
#include "app/report_subcommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapter/expression/capture_expression.h"
#include "app/expression_options.h"
#include "app/pool_input.h"
#include "app/subcommands.h"
#include "capture/buffer_pool.h"
#include "capture/pool_header.h"
#include "display/frame_list.h"
#include "files/data_file.h"
#include "files/pool_file.h"
#include "files/report.h"
#include "files/report_command.h"
#include "filters/filter_table.h"
#include "platform/os.h"
#include "shell/menus.h"
#include "shell/options.h"

namespace {
constexpr const char* kCommand = "report";

struct ReportOptions {
    const char* inPath;
    const char* outPath;      // nullptr: standard output
    const char* filtersPath;  // nullptr: no filters
    unsigned long dump;       // read at 32 bits; the smaller of it and the frame size is used
    bool dumpGiven;
    bool detail;
    bool ebcdic;
    bool ascii;
    int16_t decodeMode;
    int16_t timeMode;
    bool wrap;
};
// The setters get nothing but the option's word, so what they read is kept here. ReadReportLine
// clears it first, which makes decodeMode and timeMode 0, that is llc and absolute.
ReportOptions options = {};
// The input was cut short part way: its intact frames are reported, and
// the report ends with status 1.
bool inputCutShort = false;

// Of more than the pool holds, the report takes the first or the last.
void NoteFramesLeftOut(const char* path) {
    std::fprintf(stderr, "lens report: %s holds more than %d frames: the report takes the %s %d\n", path, kMaxFrames,
                 options.wrap ? "last" : "first", kMaxFrames);
}

// "-" becomes nullptr here, so the code below has a single test for standard output.
bool SetOut(const char* value) {
    options.outPath = IsStandardOutput(value) ? nullptr : value;
    return true;
}
bool SetFilters(const char* value) {
    options.filtersPath = value;
    return true;
}
// dumpGiven tells an explicit --dump 0 from no --dump: both leave dump at 0, but with --detail
// only the second means the whole frame.
bool SetDump(const char* value) {
    options.dumpGiven = true;
    if (ReadNumber32(value, &options.dump)) return true;
    std::fprintf(stderr, "lens report: --dump needs a number of bytes, not '%s'\n", value);
    return false;
}
bool SetEbcdic(const char*) {
    options.ebcdic = true;
    return true;
}
// Undoes an earlier --ebcdic and is undone by a later one: the last on the line counts.
bool SetNoEbcdic(const char*) {
    options.ebcdic = false;
    return true;
}
bool SetAscii(const char*) {
    options.ascii = true;
    return true;
}
bool SetDetail(const char*) {
    options.detail = true;
    return true;
}
bool SetWrap(const char*) {
    options.wrap = true;
    return true;
}

// A word of a picker: its item number, or -1.
int16_t PickItem(const char* value, const char* const* words, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(value, words[i]) == 0) return static_cast<int16_t>(i);
    return -1;
}

// The word's position is the mode number later put in ModePicker, so the words must keep the order
// of the DECODE_ constants: "tcpip" gives 1. The -1 of an unknown word never gets that far, as
// false ends the parse.
bool SetDecode(const char* value) {
    static const char* const kWords[] = {"llc", "tcpip", "sna"};  // DECODE_LLC, DECODE_TCPIP, DECODE_SNA
    options.decodeMode = PickItem(value, kWords, 3);
    if (options.decodeMode >= 0) return true;
    std::fprintf(stderr, "lens report: --decode needs llc, tcpip or sna, not '%s'\n", value);
    return false;
}

bool SetTime(const char* value) {
    static const char* const kWords[] = {"absolute", "relative"};  // TIME_ABSOLUTE, TIME_RELATIVE
    options.timeMode = PickItem(value, kWords, 2);
    if (options.timeMode >= 0) return true;
    std::fprintf(stderr, "lens report: --time needs absolute or relative, not '%s'\n", value);
    return false;
}

// A letter of 0 means there is no short form. A null value name makes the row a flag, and its
// setter is then called with nullptr.
const SubcommandOption kOptions[] = {
    {"output", 'o', "OUT.asc", "write to OUT.asc, not to standard output (-)", SetOut},
    {"dump", 0, "N", "dump N bytes of each frame (0: summary lines)", SetDump},
    {"ebcdic", 0, nullptr, "dumps with an EBCDIC column (the default)", SetEbcdic},
    {"no-ebcdic", 0, nullptr, "dumps without the EBCDIC column", SetNoEbcdic},
    {"ascii", 0, nullptr, "dumps with an ASCII column", SetAscii},
    {"detail", 0, nullptr, "each frame's detail view: tcpip and sna decode its headers, llc dumps it", SetDetail},
    {"decode", 0, "MODE", "llc (the default), tcpip or sna columns", SetDecode},
    {"time", 0, "MODE", "absolute (the default) or relative times", SetTime},
    {"filters", 0, "SET.fil", "only the frames its appear filters pass", SetFilters},
    {"wrap", 0, nullptr, "the last 10000 frames, not the first", SetWrap},
    {"expression", 'f', "EXPR", "only the frames the capture filter EXPR passes", TakeExpressionOption},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// FindSubcommand gives nullptr for a name it does not hold, so kCommand must stay equal to the
// name in kSubcommands.
const Subcommand& Self() { return *FindSubcommand(kCommand); }

// A buffer-pool file's record is a frame as a capture's is: its held
// bytes of its length.
bool RecordPassesExpression(const FrameRecord* record, uint16_t held) {
    return FrameBytesPassExpression(RecordBytes(record) + REC_DATA, held, RecordLength(record), 0);
}

// The pool as Get leaves it, or as a trace of the capture would: its
// frame size, up to 10000 records, the first ones or with --wrap the last.
int FillPool(InputFile* input) {
    bool poolFile = input->kind == InputKind::PoolFile;
    uint16_t frameSize = poolFile ? input->layout.frameSize : CaptureFrameSize(input->capture, 0);
    // A file's pool is no larger than it needs: one more record than the
    // file holds never wraps, as 10000 would not.
    uint16_t records = poolFile ? PoolFileRecords(*input, 1) : kMaxFrames;
    if (!SizeHeadlessPool(kCommand, frameSize, records, options.wrap)) return SUBCOMMAND_FAILED;
    if (poolFile) {
        ReadInputDate(*input, &CaptureDate);
        RecordTest keep = captureExpression.inForce ? RecordPassesExpression : nullptr;
        if (LoadPoolRecords(input->poolFile, input->layout, [](uint16_t) { return true; }, keep) ==
            PoolLoadStatus::ReadError) {
            std::fprintf(stderr, "lens report: cannot read %s: %s\n", input->path,
                         std::strerror(input->poolFile->error));
            return SUBCOMMAND_FAILED;
        }
        uint64_t whole = WholeRecords(*input);
        if (whole > kMaxFrames) NoteFramesLeftOut(input->path);
        // A cut file is no failure yet: the status stays DONE so that the report is still written,
        // and RunReportCommand lowers it afterwards.
        if (PoolFileCutShort(*input)) {
            WarnCutShort(kCommand, *input, whole, nullptr);
            inputCutShort = true;
        }
        return SUBCOMMAND_DONE;
    }
    // The date of the oldest frame held: what Get would show of the file
    // that convert makes of these frames.
    static time_t seconds[kMaxFrames];
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    CaptureRead got = CaptureRead::End;
    bool leftOut = false;
    uint64_t passed = 0;
    while ((got = NextCaptureFrame(input, &header, &bytes)) == CaptureRead::Frame) {
        if (!FramePassesExpression(*header, bytes)) continue;
        ++passed;
        // Read before the store, which may move nextIndex on. The seconds thus go to the same slot
        // as the record, and when the pool wraps they replace the older frame's.
        uint16_t index = bufferPool.nextIndex;
        // A refused store counts as a full pool: reading stops and the rest of the input is left
        // unread. got is still Frame then, so neither the failure nor the cut-short branch below
        // is taken.
        if (!StoreCapturedFrame(*header, bytes)) {
            leftOut = true;
            break;
        }
        seconds[index] = header->ts.tv_sec;
    }
    if (got == CaptureRead::Failed) {
        std::fprintf(stderr, "lens report: cannot read %s: %s\n", input->path, pcap_geterr(input->capture));
        return SUBCOMMAND_FAILED;
    }
    // With --wrap newer frames replace older ones instead of being refused, so only the count
    // shows the loss: exactly kMaxFrames passed gives no note, one more does.
    if (leftOut || passed > kMaxFrames) NoteFramesLeftOut(input->path);
    if (got == CaptureRead::CutShort) {
        WarnCutShort(kCommand, *input, input->framesRead, pcap_geterr(input->capture));
        inputCutShort = true;
    }
    UpdateHeldFrames();
    // Today's date stands when no frame is held; otherwise the oldest frame's date replaces it.
    // The time of day is not wanted.
    OsGetDate(&CaptureDate);
    if (bufferPool.heldCount != 0) {
        OsTime unused{};
        OsLocalDateTime(seconds[bufferPool.oldestIndex], &CaptureDate, &unused);
    }
    return SUBCOMMAND_DONE;
}

// The report's page as the ASCII command builds it: the pickers' modes,
// the frame list's column header.
ReportPage PageNow(char* columnHeader) {
    // The modes reach the page through the pickers, so they have to be set between BuildMenus and
    // CurrentReportPage.
    BuildMenus();
    TimePicker.current = options.timeMode;
    ModePicker.current = options.decodeMode;
    frameList = {};
    return CurrentReportPage(columnHeader);
}

DataFile reportFile;

int WriteReport() {
    if (options.outPath != nullptr) {
        if (int error = DataFileOpenOutput(&reportFile, options.outPath); error != 0) {
            std::fprintf(stderr, "lens report: cannot write %s: %s\n", options.outPath, std::strerror(error));
            return SUBCOMMAND_FAILED;
        }
    } else {
        // Standard output is only attached, and at the end flushed rather than finished.
        DataFileAttach(&reportFile, STDOUT_FILENO);
    }
    // The detail view dumps every byte held; --dump can say fewer.
    unsigned long dump = options.detail && !options.dumpGiven ? bufferPool.frameSize : options.dump;
    // The limit is applied before the cast to 16 bits. With frames of 128 bytes --dump 65546 gives
    // 128; cast first, it would have become 10.
    exportSettings.dumpLimit = static_cast<uint16_t>(dump < bufferPool.frameSize ? dump : bufferPool.frameSize);
    exportSettings.detail = options.detail;
    exportSettings.columns = static_cast<uint8_t>((options.ebcdic ? EXPORT_EBCDIC : 0) | (options.ascii ? EXPORT_ASCII : 0));
    // Must live as long as page, which is built on this buffer.
    char columnHeader[128];
    ReportPage page = PageNow(columnHeader);
    WriteReportHead(&reportFile, page);
    ReportStatus status = WriteReportFrames(&reportFile, page, [](uint32_t) { return true; });
    bool written = status == ReportStatus::Written;
    // The call stands left of && so that it runs even after a failed write; the other way round,
    // the file would be left unfinished. DataFileFinish is also told how the writing went.
    if (options.outPath != nullptr) written = DataFileFinish(&reportFile, written) && written;
    else written = DataFileFlush(&reportFile) && written;
    if (written) return SUBCOMMAND_DONE;
    // EIO stands in when the file recorded no error, since the message would otherwise name error
    // 0.
    std::fprintf(stderr, "lens report: cannot write %s: %s\n",
                 options.outPath != nullptr ? options.outPath : "the standard output",
                 std::strerror(reportFile.error != 0 ? reportFile.error : EIO));
    return SUBCOMMAND_FAILED;
}
}  // namespace

void PrintReportOptions(std::FILE* out) {
    std::fprintf(out, "    IN: a buffer-pool file (1.0 or 3.01), pcap or pcapng; 10000 frames at most;\n"
                      "    - reads standard input: tcpdump -w - -c 500 | lens report - | less\n");
    PrintSubcommandOptions(out, kOptions, kOptionCount);
}

int ReadReportLine(int argc, char** argv) {
    options = {};
    // The only default that is not zero, null or false.
    options.ebcdic = true;
    ForgetExpressionOptions();
    int found = 0;
    bool helped = false;
    // Exactly one IN is asked for, so the single pointer inPath serves as the array of
    // positionals.
    if (!ParseSubcommandLine(Self(), kOptions, kOptionCount, argc, argv, &options.inPath, 1, 1, &found, &helped))
        return SUBCOMMAND_REFUSED;
    // Comes before the checks below, so --help is answered even beside an expression that would
    // not compile.
    if (helped) return SUBCOMMAND_DONE;
    if (!CompileExpressionOptions()) return SUBCOMMAND_REFUSED;
    // Done before IN is opened: "lens report a.log -o a.log" is refused while a.log is still
    // whole. Standard output skips both tests.
    if (options.outPath != nullptr && (!OutputDirectoryExists(kCommand, options.outPath) ||
                                       !OutputIsNoInput(kCommand, options.outPath, &options.inPath, 1)))
        return SUBCOMMAND_REFUSED;
    return SUBCOMMAND_GOES_ON;
}

int RunReportCommand(int argc, char** argv) {
    if (int read = ReadReportLine(argc, argv); read != SUBCOMMAND_GOES_ON) return read;
    StampPoolHeader();
    inputCutShort = false;
    InputFile input{};
    // Returning at once is enough here, as neither pool nor input is held yet.
    if (!OpenInput(kCommand, options.inPath, &input)) return SUBCOMMAND_REFUSED;
    // Filters come first, so a bad filter file ends the run before any frame is read. Either way
    // the input is closed next.
    int status = ReadSubcommandFilters(kCommand, options.filtersPath) ? FillPool(&input) : SUBCOMMAND_REFUSED;
    CloseInput(&input);
    if (status == SUBCOMMAND_DONE) status = WriteReport();
    // Only now, with the report written out, does a cut input turn the status into a failure.
    if (status == SUBCOMMAND_DONE && inputCutShort) status = SUBCOMMAND_FAILED;
    // Reached also when FillPool failed or was never called, so it has to cope with a pool that
    // was not sized.
    FreeHeadlessPool();
    return status;
}
