/*
 * Moves capture files between disk and memory for tests, with FileFrame as the common form.
 * Reading goes through libpcap. Writing takes one of two routes: libpcap's own dumper, or pcapng
 * blocks assembled in memory and handed to WriteBytes as one string. No state is kept between
 * calls.
 */
#include "tests/adapter/pcap_test_files.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string CapturePath(const std::string& name) { return std::string(LENS_CAPTURES_DIR) + "/" + name; }

bool ReadWithLibpcap(const std::string& path, std::vector<FileFrame>* frames) {
    char error[PCAP_ERRBUF_SIZE];
    pcap_t* file = pcap_open_offline(path.c_str(), error);
    if (file == nullptr) return false;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    int status = 0;
    frames->clear();
    // The header and bytes belong to libpcap and last only until the next call, so each record is
    // copied. A saved file ends with PCAP_ERROR_BREAK; a damaged record stops the loop with
    // another status, giving false with the earlier records still in frames.
    while ((status = pcap_next_ex(file, &header, &bytes)) == 1)
        frames->push_back({int64_t{header->ts.tv_sec} * 1000000 + header->ts.tv_usec, header->len,
                           std::vector<uint8_t>(bytes, bytes + header->caplen)});
    pcap_close(file);
    return status == PCAP_ERROR_BREAK;
}

FileFrame NumberedFrame(uint32_t number, uint32_t length, int64_t stampMicroseconds) {
    FileFrame frame{stampMicroseconds, length, std::vector<uint8_t>(length)};
    // The cast keeps the low eight bits: frame 40 starts at 280, stored as 24, then 25, 26.
    // Numbers 256 apart give the same bytes.
    for (uint32_t i = 0; i < length; ++i) frame.held[i] = static_cast<uint8_t>(number * 7 + i);
    return frame;
}

bool WritePcap(const std::string& path, int linkType, const std::vector<FileFrame>& frames) {
    // A dead handle captures nothing; it supplies the link type and snapshot length for the file
    // header.
    pcap_t* dead = pcap_open_dead(linkType, 65535);
    if (dead == nullptr) return false;
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    if (dumper == nullptr) {
        pcap_close(dead);
        return false;
    }
    for (const FileFrame& frame : frames) {
        pcap_pkthdr header{};
        header.ts.tv_sec = frame.stampMicroseconds / 1000000;
        header.ts.tv_usec = frame.stampMicroseconds % 1000000;
        header.caplen = static_cast<bpf_u_int32>(frame.held.size());
        header.len = frame.length;
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.held.data());
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
    return true;
}

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}


// Little-endian blocks: section header, one interface of link type 1 with
// microsecond stamps (the default) or, with `nanoseconds`, an if_tsresol of
// 9, and one enhanced packet block per frame with its stamp in those units.
std::string PcapngBytes(const std::vector<FileFrame>& frames, const std::vector<uint64_t>& stamps, bool nanoseconds) {
    std::vector<uint8_t> out;
    Put32(out, 0x0A0D0D0A);
    Put32(out, 28);
    Put32(out, 0x1A2B3C4D);
    Put16(out, 1);
    Put16(out, 0);
    Put32(out, 0xFFFFFFFF);
    Put32(out, 0xFFFFFFFF);
    Put32(out, 28);
    // Twenty bytes is the block without options, both copies of its length included; the
    // resolution option adds 8 and the end marker 4.
    uint32_t interfaceLength = nanoseconds ? 32 : 20;
    Put32(out, 1);
    Put32(out, interfaceLength);
    Put16(out, 1);
    Put16(out, 0);
    Put32(out, 65535);
    if (nanoseconds) {
        Put16(out, 9);  // if_tsresol: 10^-9 seconds
        Put16(out, 1);
        Put32(out, 9);  // the value and three bytes of padding
        Put32(out, 0);  // opt_endofopt
    }
    Put32(out, interfaceLength);
    for (size_t i = 0; i < frames.size(); ++i) {
        const FileFrame& frame = frames[i];
        uint32_t held = static_cast<uint32_t>(frame.held.size());
        // Rounds up to a multiple of four: 61 held bytes take 64, so total is 96. The 32 covers
        // seven leading words and the length repeated at the end.
        uint32_t padded = (held + 3) & ~3u;
        uint32_t total = 32 + padded;
        uint64_t stamp = stamps[i];
        Put32(out, 6);
        Put32(out, total);
        Put32(out, 0);
        // The high half goes first although each half is little-endian, so this is not the same as
        // one little-endian 64-bit value.
        Put32(out, static_cast<uint32_t>(stamp >> 32));
        Put32(out, static_cast<uint32_t>(stamp));
        Put32(out, held);
        Put32(out, frame.length);
        out.insert(out.end(), frame.held.begin(), frame.held.end());
        out.insert(out.end(), padded - held, 0);
        Put32(out, total);
    }
    return std::string(out.begin(), out.end());
}
}  // namespace

bool WritePcapng(const std::string& path, const std::vector<FileFrame>& frames) {
    std::vector<uint64_t> stamps;
    for (const FileFrame& frame : frames) stamps.push_back(static_cast<uint64_t>(frame.stampMicroseconds));
    return WriteBytes(path, PcapngBytes(frames, stamps, false));
}

bool WritePcapngNanoseconds(const std::string& path, const std::vector<FileFrame>& frames,
                            const std::vector<uint64_t>& stamps) {
    // PcapngBytes indexes stamps by frame, so the sizes are compared first; on a mismatch no file
    // is opened.
    return stamps.size() == frames.size() && WriteBytes(path, PcapngBytes(frames, stamps, true));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late write error shows in the fail() below.
    file.close();
    return !file.fail();
}

std::string MakeTemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lens-pcap-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

void RemoveDirectory(const std::string& path) {
    std::error_code ignored;
    // This overload reports errors through its argument instead of throwing.
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}
