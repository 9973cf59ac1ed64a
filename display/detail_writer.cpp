/*
 * Lays out titles, name and value pairs, notices and hex rows as lines of a DecodedDetail. The
 * writer's line and column carry the position from call to call, so StartDetailWriter has to come
 * first; each field then follows the one before or opens a new line. When the detail is full the
 * line becomes null, and later fields are dropped.
 */
#include "display/detail_writer.h"

#include <cstring>

#include "display/address_text.h"
#include "display/line_text.h"

namespace {
constexpr int kFieldGap = 2;

bool NewLine(DetailWriter* writer, const char* text, uint8_t colour) {
    writer->line = AddDecodedLine(writer->detail, text, colour);
    writer->column = 0;
    return writer->line != nullptr;
}

void Paint(DetailWriter* writer, const char* text, int length, uint8_t colour) {
    // Nothing is checked here: the caller keeps column + length within the line's 76 characters,
    // which also leaves the terminator in place.
    std::memcpy(writer->line->text + writer->column, text, static_cast<size_t>(length));
    std::memset(writer->line->attributes + writer->column, colour, static_cast<size_t>(length));
    writer->column += length;
}
}  // namespace

void StartDetailWriter(DetailWriter* writer, DecodedDetail* detail) {
    writer->detail = detail;
    writer->line = nullptr;
    writer->column = 0;
}

void BeginLayer(DetailWriter* writer, const char* title) {
    if (!NewLine(writer, title, COLOUR_DETAIL_TITLE)) return;
    writer->column = kDetailFieldColumn;
}

void AddField(DetailWriter* writer, const char* name, const char* value) {
    // A null line in an empty detail means that nothing is written yet, and the field opens the
    // first line itself.
    if (writer->line == nullptr && writer->detail->count != 0) return;  // full
    int nameLength = static_cast<int>(std::strlen(name));
    int valueLength = static_cast<int>(std::strlen(value));
    int width = nameLength + (nameLength != 0 && valueLength != 0 ? 1 : 0) + valueLength;
    int start = writer->column <= kDetailFieldColumn ? kDetailFieldColumn : writer->column + kFieldGap;
    // A pair of 9 columns after column 65 starts at 67 and just fits, ending at 76; after column
    // 66 it moves to a new line.
    if (writer->line == nullptr || start + width > kDecodedLineWidth) {
        if (!NewLine(writer, "", COLOUR_DETAIL_NAME)) return;
        start = kDetailFieldColumn;
    }
    writer->column = start;
    int room = kDecodedLineWidth - start;
    // A pair wider than 66 columns does not fit on a fresh line either, so it is cut at the right
    // edge, the name taking its room before the value.
    if (nameLength > room) nameLength = room;
    Paint(writer, name, nameLength, COLOUR_DETAIL_NAME);
    room -= nameLength;
    if (nameLength != 0 && valueLength != 0 && room > 0) {
        Paint(writer, " ", 1, COLOUR_DETAIL_NAME);
        --room;
    }
    if (valueLength > room) valueLength = room;
    Paint(writer, value, valueLength, COLOUR_DETAIL_VALUE);
}

void AddNumberField(DetailWriter* writer, const char* name, uint32_t value) {
    // The largest value, 4294967295, takes ten digits and the terminator.
    char text[12];
    *PutNumber(text, value) = '\0';
    AddField(writer, name, text);
}

void AddNotice(DetailWriter* writer, const char* text) {
    // With the column at the full width, the next field has to open a new line.
    if (NewLine(writer, text, COLOUR_DETAIL_NOTICE)) writer->column = kDecodedLineWidth;
}

// "   %.3X  ", the hex bytes and the character column at the columns of
// the dump's rows, the offset grey and the rest light cyan.
void AddHexRows(DetailWriter* writer, const FrameView& frame, size_t from, size_t end, DumpCharset charset) {
    size_t heldEnd = FrameHeldEnd(frame);
    if (end > heldEnd) end = heldEnd;
    if (from >= end) return;
    DumpSource source{frame.record + from, static_cast<uint16_t>(end - from)};
    for (uint32_t first = 0; first < source.shown; first += kDumpRowBytes) {
        char text[kDecodedLineWidth + 1];
        char* at = PutRepeated(text, ' ', 3);
        at = PutHex(at, first, 3);
        at = PutRepeated(at, ' ', 2);
        at = PutDumpHex(at, source, first);
        at = PutRepeated(at, ' ', 2);
        at = PutDumpCharacters(at, source, first, charset);
        *at = '\0';
        DecodedLine* line = AddDecodedLine(writer->detail, text, COLOUR_DUMP);
        if (line == nullptr) {
            // Marks the detail as full for AddField.
            writer->line = nullptr;
            return;
        }
        // The three leading blanks and the three offset digits.
        std::memset(line->attributes, COLOUR_DUMP_OFFSET, 6);
        writer->line = line;
        writer->column = kDecodedLineWidth;
    }
}
