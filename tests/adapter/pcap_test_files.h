// Capture files for the tests: the real captures beside the project, read
// with libpcap's own reader, and small files the tests write themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FileFrame {
    int64_t stampMicroseconds;
    uint32_t length;            // on the wire
    std::vector<uint8_t> held;  // what the file holds of it
};

// The path of one of the real captures.
std::string CapturePath(const std::string& name);

// Every record of the file as libpcap reads it; false when it cannot.
bool ReadWithLibpcap(const std::string& path, std::vector<FileFrame>* frames);

// A frame of `length` bytes whose bytes say which frame it is.
FileFrame NumberedFrame(uint32_t number, uint32_t length, int64_t stampMicroseconds);

// Writes a pcap file (libpcap's writer) of the given link type.
bool WritePcap(const std::string& path, int linkType, const std::vector<FileFrame>& frames);
// Writes a pcapng file of one Ethernet interface, block by block.
bool WritePcapng(const std::string& path, const std::vector<FileFrame>& frames);
// The same with an interface that counts in nanoseconds, and these stamps
// in place of the frames' own.
bool WritePcapngNanoseconds(const std::string& path, const std::vector<FileFrame>& frames,
                            const std::vector<uint64_t>& stamps);

// A whole file's bytes ("" when it cannot be read), and a file of these.
std::string ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::string& bytes);

// A fresh directory under the system's temporary directory, and its removal.
std::string MakeTemporaryDirectory();
void RemoveDirectory(const std::string& path);
