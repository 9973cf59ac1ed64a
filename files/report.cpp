#include "files/report.h"

#include <cstdio>
#include <cstring>

#include "capture/buffer_pool.h"
#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/hex_dump.h"
#include "display/line_text.h"
#include "display/summary_line.h"
#include "display/sna_detail.h"
#include "display/tcpip_detail.h"
#include "filters/filter_table.h"
#include "filters/match.h"

// With the limit at 0 the EBCDIC column has no effect until a dump size is set.
ExportSettings exportSettings = {0, EXPORT_EBCDIC};

namespace {
constexpr char kLineEnd[] = "\r\n";
constexpr int kDashes = 100;
constexpr uint32_t kProgressStep = 8;
constexpr uint32_t kRowsPerBlock = 128;  // an empty line before every 128 bytes

// A report line is at most the hex part and two columns.
constexpr size_t kLineBuffer = 256;

bool WriteLine(DataFile* file, const char* text, size_t length) {
    DataFileWrite(file, text, length);
    return DataFileWrite(file, kLineEnd, 2);
}

bool WriteText(DataFile* file, const char* text) { return WriteLine(file, text, std::strlen(text)); }

bool WriteDashes(DataFile* file) {
    char dashes[kDashes];
    std::memset(dashes, '-', sizeof dashes);
    return WriteLine(file, dashes, sizeof dashes);
}

bool Dumping() { return exportSettings.dumpLimit != 0 || exportSettings.detail; }

// "Frame Size [D:%4d] [X:%4X] Mmm dd yyyy hh:mm:ss.hh " and the labels of
// the character columns shown.
bool WriteDumpHeader(DataFile* file, const FrameRecord* record, const ReportPage& page, uint8_t columns) {
    char line[kLineBuffer];
    unsigned length = RecordLength(record);
    char* at = line + std::snprintf(line, sizeof line, "Frame Size [D:%4u] [X:%4X] ", length, length);
    at = PutDumpDate(at, page.captureDate);
    *at++ = ' ';
    FrameTime stamp{record->hour, record->minute, record->second, record->hundredths};
    at = PutDumpClock(at, stamp);
    *at++ = ' ';
    if (columns & EXPORT_EBCDIC) at += std::sprintf(at, " EBCDIC          ");
    if (columns & EXPORT_ASCII) at += std::sprintf(at, " ASCII           ");
    return WriteLine(file, line, static_cast<size_t>(at - line));
}

// The rows are nearly all of a report with dumps: each is built with its
// line end and written in one piece.
bool WriteDumpRow(DataFile* file, const DumpSource& source, uint32_t offset) {
    char line[kLineBuffer];
    char* at = PutHex(line, offset, 3);  // "%.3X": a frame's offsets stay below 0x1000
    at = PutRepeated(at, ' ', 2);
    at = PutDumpHex(at, source, offset);
    if (exportSettings.columns & EXPORT_EBCDIC) {
        *at++ = ' ';
        at = PutDumpCharacters(at, source, offset, DumpCharset::Ebcdic);
    }
    if (exportSettings.columns & EXPORT_ASCII) {
        *at++ = ' ';
        at = PutDumpCharacters(at, source, offset, DumpCharset::Ascii);
    }
    *at++ = '\r';
    *at++ = '\n';
    return DataFileWrite(file, line, static_cast<size_t>(at - line));
}

bool DumpFrame(DataFile* file, uint16_t index, const ReportPage& page) {
    const FrameRecord* record = FrameTable[index];
    // Never beyond the record, nor past the bytes its source captured.
    uint16_t shown = PoolHeldBytes(index);
    if (shown > exportSettings.dumpLimit) shown = exportSettings.dumpLimit;
    DumpSource source{RecordBytes(record) + REC_DATA, shown};
    WriteLine(file, "", 0);
    if (!WriteDumpHeader(file, record, page, exportSettings.columns)) return false;
    for (uint32_t offset = 0; offset < shown; offset += kDumpRowBytes) {
        if (offset % kRowsPerBlock == 0) WriteLine(file, "", 0);
        if (!WriteDumpRow(file, source, offset)) return false;
    }
    return WriteDashes(file);
}

// The decoded lines have one character column, as the detail view has:
// ASCII when the report asks for it or refuses EBCDIC, else EBCDIC.
DumpCharset DecodedCharset() {
    bool ebcdic = (exportSettings.columns & EXPORT_EBCDIC) != 0 && (exportSettings.columns & EXPORT_ASCII) == 0;
    return ebcdic ? DumpCharset::Ebcdic : DumpCharset::Ascii;
}

DecodedDetail reportDetail;

// The head lines of a dump, then the lines without their trailing blanks.
bool WriteDecodedFrame(DataFile* file, uint16_t index, const ReportPage& page) {
    DumpCharset charset = DecodedCharset();
    WriteLine(file, "", 0);
    if (!WriteDumpHeader(file, FrameTable[index], page, charset == DumpCharset::Ebcdic ? EXPORT_EBCDIC : EXPORT_ASCII))
        return false;
    WriteLine(file, "", 0);
    for (uint16_t i = 0; i < reportDetail.count; ++i) {
        const char* text = reportDetail.lines[i].text;
        size_t length = kDecodedLineWidth;
        while (length > 0 && text[length - 1] == ' ') --length;
        if (!WriteLine(file, text, length)) return false;
    }
    return WriteDashes(file);
}

// A frame with its dump, or with --detail in a mode that decodes its
// headers, with the decoded lines in the dump's place.
bool WriteFrameBody(DataFile* file, uint16_t index, const ReportPage& page) {
    if (!exportSettings.detail) return DumpFrame(file, index, page);
    switch (page.context.decodeMode) {
    case DECODE_TCPIP:
        DecodeTcpipDetail(ViewPoolRecord(index), DecodedCharset(), &reportDetail);
        return WriteDecodedFrame(file, index, page);
    case DECODE_SNA:
        DecodeSnaDetail(ViewPoolRecord(index), DecodedCharset(), &reportDetail);
        return WriteDecodedFrame(file, index, page);
    default: return DumpFrame(file, index, page);
    }
}

// In a wrapped pool nextIndex may be 0 while the slots are full, so both tests are needed.
bool PoolIsEmpty() { return bufferPool.notWrapped && bufferPool.nextIndex == 0; }
}  // namespace

bool WriteReportHead(DataFile* file, const ReportPage& page) {
    char calendar[25];
    OsCalendarText(page.date, page.time, calendar);
    char title[kLineBuffer];
    int length = std::snprintf(title, sizeof title, "Ethernet FXV Lens Log   %s\n", calendar);
    DataFileWrite(file, title, static_cast<size_t>(length));
    char rule[kLineBuffer];
    std::memset(rule, '=', static_cast<size_t>(length));  // the line feed counts
    WriteLine(file, rule, static_cast<size_t>(length));
    // With dumps the column header is left to WriteReportFrame, which repeats it above each frame.
    if (Dumping()) return WriteDashes(file);
    WriteLine(file, "", 0);
    return WriteText(file, page.columnHeader);
}

bool WriteReportFrame(DataFile* file, uint16_t index, const ReportPage& page) {
    if (Dumping()) WriteText(file, page.columnHeader);
    char line[kSummaryLineBuffer];
    char* end = BuildSummaryLine(line, index, page.context);
    if (!WriteLine(file, line, static_cast<size_t>(end - line))) return false;
    return !Dumping() || WriteFrameBody(file, index, page);
}

ReportStatus WriteReportFrames(DataFile* file, const ReportPage& page, ReportProgress progress) {
    if (PoolIsEmpty()) return file->failed ? ReportStatus::WriteError : ReportStatus::Written;
    uint16_t index = bufferPool.notWrapped || bufferPool.nextIndex >= bufferPool.allocatedCount ? 0 : bufferPool.nextIndex;
    uint32_t count = bufferPool.notWrapped ? bufferPool.nextIndex : bufferPool.allocatedCount;
    bool inUse = TableInUse(appearFilters);
    // Relative time measures each frame from the one written before it (the
    // first from itself), as the list measures it from the one shown before
    // it, but without the list's appear marks: the report leaves the
    // records as they are.
    ReportPage shown = page;
    shown.context.relativeBase = SummaryContext::kBaseFromMarks;
    for (uint32_t visited = 0; visited < count; index = PoolFollowing(index)) {
        const FrameRecord* record = FrameTable[index];
        bool passes = !inUse || MatchTable(appearFilters, RecordBytes(record), PoolHeldBytes(index), index, {}) != 0;
        if (passes) {
            if (shown.context.relativeBase == SummaryContext::kBaseFromMarks) shown.context.relativeBase = index;
            if (!WriteReportFrame(file, index, shown)) return ReportStatus::WriteError;
            shown.context.relativeBase = index;
        }
        ++visited;
        if (visited % kProgressStep == 0 && !progress(visited)) return ReportStatus::Stopped;
    }
    return file->failed ? ReportStatus::WriteError : ReportStatus::Written;
}
