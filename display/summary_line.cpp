/*
 * Builds one line of the frame list as text: frame number, addresses and SAPs, then the columns of
 * the chosen decode mode, then the time. Each helper writes at the position it is given and
 * returns the position after its text, so the order of the calls is the order of the columns. One
 * separator character, chosen from the record's marks, is passed through them.
 */
#include "display/summary_line.h"

#include "capture/buffer_pool.h"
#include "display/frame_number.h"
#include "display/frame_view.h"
#include "display/line_text.h"
#include "display/llc_decode.h"
#include "display/sna_decode.h"
#include "display/tcpip_columns.h"
#include "display/time_column.h"

namespace {

constexpr int kTimeColumnStart = kSummaryLineWidth - kTimeColumnWidth;  // 66

char* PutAddress(char* at, const FrameView& frame, size_t offset, char separator) {
    for (size_t i = 0; i < 6; ++i) at = PutFrameHex(at, frame, offset + i, separator);
    return at;
}

// A typed frame has no service access points: its DS and SS columns are
// separators like the gaps around them, as they are for a SAP the record
// does not hold.
char* PutSap(char* at, const FrameView& frame, size_t offset, uint8_t mask, char separator) {
    // The kind is tested as well as the length, since a typed frame may well hold a byte at this
    // offset that is no SAP.
    if (frame.frameClass.kind == FrameKind::Typed || !LlcHolds(frame, offset)) return PutRepeated(at, separator, 2);
    return PutHex(at, LlcByte(frame, offset) & mask, 2);
}

char* PutDecodeColumns(char* at, const FrameView& frame, int16_t decodeMode, char separator) {
    switch (decodeMode) {
    case DECODE_TCPIP:
        return PutTcpipColumns(at, frame, separator);
    case DECODE_SNA:
        return PutSnaColumns(at, frame, separator);
    // LLC also serves any value outside the enumerators, such as the -1 of a picker left by a
    // letter.
    default:
        return PutLlcColumns(at, frame, separator);
    }
}

}  // namespace

char* BuildSummaryLine(char* buffer, uint16_t index, const SummaryContext& context) {
    const FrameRecord* record = FrameTable[index];
    FrameView frame = ViewPoolRecord(index);
    char separator = (record->marks & MARK_BREAK) != 0 ? '_' : ' ';
    char* at = PutDecimal(buffer, FrameNumber(index), 4, ' ');
    *at++ = separator;
    at = PutAddress(at, frame, REC_DESTINATION, separator);
    *at++ = separator;
    at = PutSap(at, frame, REC_DSAP, 0xFF, separator);
    *at++ = separator;
    at = PutAddress(at, frame, REC_SOURCE, separator);
    *at++ = separator;
    at = PutSap(at, frame, REC_SSAP, 0xFE, separator);  // without the command/response bit
    *at++ = separator;
    at = PutDecodeColumns(at, frame, context.decodeMode, separator);
    // Fills up to column 66 so that the times line up: after 60 characters it asks for 6
    // separators. The decode columns must therefore end by column 66.
    at = PutRepeated(at, separator, kTimeColumnStart - static_cast<int>(at - buffer));
    at = PutTimeColumn(at, index, context);
    *at = '\0';
    // Points at the terminating zero, so the caller can get the length by subtracting buffer.
    return at;
}
