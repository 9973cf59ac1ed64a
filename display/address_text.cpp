#include "display/address_text.h"

#include <cstring>

namespace {
constexpr char kLowerHex[] = "0123456789abcdef";

// Every byte's decimal text, for the addresses that every IP line shows.
struct Octet {
    char digits[3];
    uint8_t length;
};
struct OctetTable {
    Octet octets[256];
};
constexpr OctetTable MakeOctets() {
    OctetTable table{};
    for (int value = 0; value < 256; ++value) {
        Octet& octet = table.octets[value];
        if (value >= 100) octet.digits[octet.length++] = static_cast<char>('0' + value / 100);
        if (value >= 10) octet.digits[octet.length++] = static_cast<char>('0' + value / 10 % 10);
        octet.digits[octet.length++] = static_cast<char>('0' + value % 10);
    }
    return table;
}
constexpr OctetTable kOctets = MakeOctets();
constexpr char kUpperHex[] = "0123456789ABCDEF";

char* PutGroup(char* at, uint16_t group) {
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        int digit = (group >> shift) & 0x0F;
        if (digit == 0 && !started && shift != 0) continue;
        started = true;
        *at++ = kLowerHex[digit];
    }
    return at;
}

// The first longest run of two or more zero groups, as RFC 5952 picks it;
// `length` 0 when there is none.
void LongestZeroRun(const uint16_t groups[8], int* start, int* length) {
    *start = 0;
    *length = 0;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i >= 2 && j - i > *length) {
            *start = i;
            *length = j - i;
        }
        i = j;
    }
}

// Where the groups after the first begin, in an IPv6 text; their count.
int TailStarts(const AddressCut& cut, uint8_t starts[8], uint8_t* headLength) {
    int position = 0;
    while (position < cut.length && cut.text[position] != ':') ++position;
    *headLength = static_cast<uint8_t>(position);
    int count = 0;
    while (position < cut.length && count < 8) {
        while (position < cut.length && cut.text[position] == ':') ++position;
        if (position >= cut.length) break;
        starts[count++] = static_cast<uint8_t>(position);
        while (position < cut.length && cut.text[position] != ':') ++position;
    }
    return count;
}

// IPv4: level k keeps the text from its k-th dot, none of its start.
void LevelsOfIpv4(AddressCut* cut) {
    int dots = 0;
    for (int i = 0; i < cut->length && dots < 3; ++i) {
        if (cut->text[i] != '.') continue;
        ++dots;
        cut->headKept[dots] = 0;
        cut->tailFrom[dots] = static_cast<uint8_t>(i);
    }
    cut->levels = static_cast<uint8_t>(dots == 3 ? 3 : 0);
}

// IPv6: level k keeps the first group and the groups from the k-th after
// it; the last level keeps only the final group.
void LevelsOfIpv6(AddressCut* cut) {
    uint8_t starts[8];
    uint8_t head = 0;
    int count = TailStarts(*cut, starts, &head);
    int levels = head != 0 ? count : count - 1;
    cut->levels = static_cast<uint8_t>(levels > 0 ? levels : 0);
    for (int level = 1; level <= cut->levels; ++level) {
        bool last = head != 0 && level >= count;
        cut->headKept[level] = last ? 0 : head;
        cut->tailFrom[level] = last ? starts[count - 1] : starts[level];
    }
}
}  // namespace

char* PutIpv4Text(char* at, const FrameView& frame, size_t offset) {
    for (size_t i = 0; i < 4; ++i) {
        if (i != 0) *at++ = '.';
        const Octet& octet = kOctets.octets[FrameByte(frame, offset + i)];
        for (int k = 0; k < octet.length; ++k) *at++ = octet.digits[k];
    }
    return at;
}

char* PutIpv6Text(char* at, const FrameView& frame, size_t offset) {
    uint16_t groups[8];
    for (size_t i = 0; i < 8; ++i) groups[i] = FrameWord16(frame, offset + 2 * i);
    int runStart = 0, runLength = 0;
    LongestZeroRun(groups, &runStart, &runLength);
    for (int i = 0; i < 8; ++i) {
        if (runLength != 0 && i == runStart) {
            *at++ = ':';
            *at++ = ':';
            i += runLength - 1;
            continue;
        }
        if (i != 0 && !(runLength != 0 && i == runStart + runLength)) *at++ = ':';
        at = PutGroup(at, groups[i]);
    }
    return at;
}

char* PutMacDigits(char* at, const FrameView& frame, size_t offset) {
    for (size_t i = 0; i < 6; ++i) {
        uint8_t byte = FrameByte(frame, offset + i);
        *at++ = kUpperHex[byte >> 4];
        *at++ = kUpperHex[byte & 0x0F];
    }
    return at;
}

char* PutMacText(char* at, const FrameView& frame, size_t offset) {
    for (size_t i = 0; i < 6; ++i) {
        if (i != 0) *at++ = ':';
        uint8_t byte = FrameByte(frame, offset + i);
        *at++ = kLowerHex[byte >> 4];
        *at++ = kLowerHex[byte & 0x0F];
    }
    return at;
}

char* PutHexBytes(char* at, const FrameView& frame, size_t offset, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = FrameByte(frame, offset + i);
        *at++ = kLowerHex[byte >> 4];
        *at++ = kLowerHex[byte & 0x0F];
    }
    return at;
}

char* PutNumber(char* at, uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *at++ = digits[--count];
    return at;
}

char* PutHexValue(char* at, uint32_t value, int digits) {
    *at++ = '0';
    *at++ = 'x';
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = kLowerHex[value & 0x0F];
        value >>= 4;
    }
    return at + digits;
}

void MakeAddressCut(AddressCut* cut, const char* text, int length, bool ipv6) {
    std::memcpy(cut->text, text, static_cast<size_t>(length));
    cut->text[length] = '\0';
    cut->length = static_cast<uint8_t>(length);
    cut->ipv6 = ipv6;
    if (ipv6) LevelsOfIpv6(cut);
    else LevelsOfIpv4(cut);
}

int AddressCutLength(const AddressCut& cut, int level) {
    if (level <= 0) return cut.length;
    return cut.headKept[level] + 1 + cut.length - cut.tailFrom[level];
}

char* PutAddressCut(char* at, const AddressCut& cut, int level) {
    if (level <= 0) {
        std::memcpy(at, cut.text, cut.length);
        return at + cut.length;
    }
    std::memcpy(at, cut.text, cut.headKept[level]);
    at += cut.headKept[level];
    *at++ = '*';
    size_t kept = static_cast<size_t>(cut.length - cut.tailFrom[level]);
    std::memcpy(at, cut.text + cut.tailFrom[level], kept);
    return at + kept;
}
