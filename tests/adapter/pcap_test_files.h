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

// A fresh directory under the system's temporary directory, and its removal.
std::string MakeTemporaryDirectory();
void RemoveDirectory(const std::string& path);
