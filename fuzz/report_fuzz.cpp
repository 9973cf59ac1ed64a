// The ASCII report of any pool with any settings: records of any frame size
// from 0 to 1514 with any lengths, times, marks and captured counts, the
// pool wrapped or not at any place, any decode and time mode (those outside
// the pickers' items too), any mark time and home frame, summary lines or
// dumps of any limit with either character column, the detail decodes, and
// an appear filter. The records are exact-size allocations, so a line that
// reads past a record's held bytes stops the run; so does a report that is
// not the title line, then lines ending in CR LF. Input layout:
//   0..1   frame size, little-endian, % 1515
//   2      decode mode: bits 0..1 (3: the value of byte 17, signed, which
//          may be none of the three); time mode: bits 2..3 (3: likewise);
//          bit 4 detail; bit 5 EBCDIC column; bit 6 ASCII column; bit 7:
//          bytes 24..63 are entry 0 of the appear filters
//   3..4   dump limit, little-endian (any value: the report cuts it)
//   5      bit 0: the pool has wrapped; bit 1: wrapping enabled
//   6..7   nextIndex, little-endian, % (records + 1)
//   8..11  earlierPasses, little-endian
//   12..15 the Marked reference's hour, minute, second, hundredths
//   16     homeIndex % records
//   17     the odd mode value
//   18..22 the capture date: day, month, year (little-endian), weekday
//   23     records the pool has beyond those given: value % 16
//   24..   the appear entry (with bit 7 of byte 2), then the records, each
//          frame size + 8 bytes as a buffer-pool file holds them; a
//          record's reserved byte r gives its captured count: all when 0,
//          else (r - 1) * 6
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "capture/buffer_pool.h"
#include "display/column_header.h"
#include "display/summary_context.h"
#include "files/data_file.h"
#include "files/report.h"
#include "filters/filter_table.h"
#include "fuzz/exact_pool.h"

namespace {
constexpr size_t kSettings = 24;
constexpr size_t kReportCapacity = size_t{64} << 20;

uint8_t* reportBytes = nullptr;
DataFile reportFile;

uint16_t Word(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

int16_t Mode(unsigned bits, uint8_t odd) {
    return bits == 3 ? static_cast<int16_t>(static_cast<int8_t>(odd)) : static_cast<int16_t>(bits);
}

// The records from the input into the pool, which holds `extra` more.
uint16_t FillPool(uint16_t frameSize, const uint8_t* at, size_t given, uint8_t extra) {
    const size_t recordSize = size_t{frameSize} + kRecordHeaderSize;
    size_t records = given / recordSize;
    if (records + extra > kMaxFrames) records = size_t{kMaxFrames} - extra;
    const auto count = static_cast<uint16_t>(records + extra == 0 ? 1 : records + extra);
    MakeExactPool(frameSize, count, false);
    for (uint16_t i = 0; i < records; ++i, at += recordSize) {
        std::memcpy(FrameTable[i], at, recordSize);
        const uint8_t reserved = FrameTable[i]->reserved;
        FrameCaptured[i] = reserved == 0 ? kAllCaptured : static_cast<uint16_t>((reserved - 1) * 6);
    }
    return count;
}

// The title ends in its line feed alone, every other line in CR LF.
void CheckLines(size_t length) {
    const uint8_t* text = reportBytes;
    const void* feed = std::memchr(text, '\n', length);
    if (feed == nullptr) std::abort();
    for (size_t at = static_cast<size_t>(static_cast<const uint8_t*>(feed) - text) + 1; at < length; ++at) {
        if (text[at] == '\r' && (at + 1 >= length || text[at + 1] != '\n')) std::abort();
        if (text[at] == '\n' && text[at - 1] != '\r') std::abort();
    }
    if (text[length - 1] != '\n') std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kSettings) return 0;
    if (reportBytes == nullptr) reportBytes = new uint8_t[kReportCapacity];
    const auto frameSize = static_cast<uint16_t>(Word(data) % 1515);
    const uint8_t modes = data[2];
    const bool appearEntry = (modes & 0x80) != 0;
    size_t at = kSettings;
    std::memset(&appearFilters, 0, sizeof appearFilters);
    if (appearEntry) {
        const size_t entryBytes = size - at < sizeof(FilterEntry) ? size - at : sizeof(FilterEntry);
        std::memcpy(&appearFilters.entry[0], data + at, entryBytes);
        at += entryBytes;
    }
    NoteFilterTableChanged(appearFilters);

    const uint16_t count = FillPool(frameSize, data + at, size - at, data[23] % 16);
    bufferPool.notWrapped = (data[5] & 1) == 0;
    bufferPool.wrapEnabled = data[5] >> 1 & 1;
    bufferPool.nextIndex = static_cast<uint16_t>(Word(data + 6) % (count + 1));
    std::memcpy(&bufferPool.earlierPasses, data + 8, sizeof bufferPool.earlierPasses);
    UpdateHeldFrames();

    exportSettings.dumpLimit = Word(data + 3);
    exportSettings.detail = (modes & 0x10) != 0;
    exportSettings.columns = static_cast<uint8_t>((modes & 0x20 ? EXPORT_EBCDIC : 0) | (modes & 0x40 ? EXPORT_ASCII : 0));
    SummaryContext context{Mode(modes & 3, data[17]), Mode(modes >> 2 & 3, data[17]),
                           {data[12], data[13], data[14], data[15]}, static_cast<uint16_t>(data[16] % count)};
    const ColumnHeader header = BuildColumnHeader(context.decodeMode);
    const ReportPage page{context, header.text, {data[18], data[19], Word(data + 20), data[22]},
                          {25, 12, 2026, 5}, {9, 5, 7, 0}};

    DataFileAttachMemory(&reportFile, reportBytes, kReportCapacity);
    if (!WriteReportHead(&reportFile, page)) std::abort();
    if (WriteReportFrames(&reportFile, page, [](uint32_t) { return true; }) != ReportStatus::Written) std::abort();
    CheckLines(DataFileMemorySize(&reportFile));
    TouchHeldFrames();
    return 0;
}
