// The TCP/IP decode on any frame from the fuzzer: the summary columns and
// the detail lines of its bytes as a record holds them, the record
// allocated at exactly its size so that a read past the held bytes (a
// length field believed) stops the run. Input layout:
//   0..1   how many of the frame bytes are held, little-endian, cut to
//          the bytes given and to 1514
//   2..    the frame bytes
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/decoded_detail.h"
#include "display/frame_view.h"
#include "display/llc_decode.h"
#include "display/tcpip_columns.h"
#include "display/tcpip_detail.h"

namespace {
DecodedDetail detail;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t given = size - 2;
    size_t held = static_cast<size_t>(data[0] | data[1] << 8);
    if (held > given) held = given;
    if (held > 1514) held = 1514;
    std::vector<uint8_t> record(kRecordHeader + held);
    std::memcpy(record.data() + kRecordHeader, data + 2, held);
    const FrameView frame{record.data(), static_cast<uint16_t>(held),
                          ClassifyFrame(record.data(), static_cast<uint16_t>(held))};
    char columns[kDecodeColumnsWidth + 1];
    char* end = PutTcpipColumns(columns, frame, ' ');
    if (end - columns > kDecodeColumnsWidth) std::abort();
    for (DumpCharset charset : {DumpCharset::Ascii, DumpCharset::Ebcdic}) {
        DecodeTcpipDetail(frame, charset, &detail);
        if (detail.count > kMaxDecodedLines) std::abort();
        for (uint16_t i = 0; i < detail.count; ++i)
            if (std::strlen(detail.lines[i].text) != static_cast<size_t>(kDecodedLineWidth)) std::abort();
    }
    return 0;
}
