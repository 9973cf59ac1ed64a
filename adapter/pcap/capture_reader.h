// A pcap or pcapng capture read through libpcap from a stdio stream that
// the caller opened: a file, or the stream on standard input.
#pragma once

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdio>

// The stdio buffer a capture is read through. glibc takes a size only
// with the buffer itself, so each reader keeps one of its own for as long
// as its capture is open.
constexpr size_t kCaptureReadBufferBytes = 256 << 10;

// Reads the capture's header from `stream` (named `name` in messages) and
// checks that its frames are Ethernet frames. Only one thread at a time may
// read the stream afterwards (the opener, then one delivery thread), so its
// lock is left out, and `buffer` (kCaptureReadBufferBytes) saves system
// calls (libpcap reads each record with two small freads). Null with a
// message when the header cannot be read or names another link type; the
// stream is closed then.
pcap_t* OpenEthernetCapture(std::FILE* stream, char* buffer, const char* name, char* message, size_t size);

// libpcap reads a pcap file's seconds, a 32-bit count without sign, as a
// count with one, so that a time after 19 January 2038 would come before
// 1970. The frame just read from `capture` gets them as the file means
// them; a pcapng file's 64-bit times, and a live capture's, stay as they
// are. Every reader of a capture file's frames calls it for each.
void TakeFileSeconds(pcap_t* capture, pcap_pkthdr* header);

// The header read and the link type checked alone, on a stream the caller
// has buffered as it needs: the message says "cannot VERB NAME: ...".
pcap_t* OpenEthernetStream(std::FILE* stream, const char* verb, const char* name, char* message, size_t size);
