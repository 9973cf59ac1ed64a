// What the TCP/IP detail view's layer writers share: the frame, its
// decode, the lines being written, and the check that ends the view with
// a notice where the held bytes end inside a header. Each writer returns
// false when the held bytes ended in its header, and nothing after it is
// written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/detail_writer.h"
#include "display/tcpip_decode.h"

struct DetailContext {
    const FrameView* frame;
    const TcpipDecode* decode;
    DetailWriter writer;
    DumpCharset charset;
    // The data after the last header written: a writer that reads into
    // its message's body (neighbour discovery options) moves the start on.
    size_t dataOffset;
    size_t dataEnd;
};

// Whether the `count` bytes from `offset` are held; when they are not,
// the notice that the held bytes end in `header`'s header.
bool DetailHolds(DetailContext* context, size_t offset, size_t count, const char* header);

// "name (0x0800)" or "0x0800" alone, into `text`.
void NameAndHex(char* text, size_t size, const char* name, uint32_t value, int digits);
// "name (6)" or "6" alone.
void NameAndNumber(char* text, size_t size, const char* name, uint32_t value);

bool WriteLinkDetail(DetailContext* context);
bool WriteIpv4Detail(DetailContext* context);
bool WriteIpv6Detail(DetailContext* context);
bool WriteArpDetail(DetailContext* context);
bool WriteTcpDetail(DetailContext* context);
bool WriteUdpDetail(DetailContext* context);
bool WriteIcmpDetail(DetailContext* context);
