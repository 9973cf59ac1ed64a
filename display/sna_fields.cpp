/*
 * Turns the bits of an SNA transmission header and request/response header into numbers, digits
 * and words, driven by one table indexed by SnaField. A caller asks SnaFieldHeld first, takes the
 * number from SnaFieldValue, then hands the same field and number to PutSnaFieldValue for the
 * digits and to SnaFieldMeaning for the words. Frame bytes are reached through LlcHolds and
 * LlcByte, at offsets counted from kSnaThOffset. Requested responses, sense categories and SNA
 * SAPs have small lookups of their own, which take plain values instead of a frame.
 */
#include "display/sna_fields.h"

#include "display/line_text.h"

namespace {

// Indexed by the high four bits of the transmission header's first byte, so 16 entries cover
// whatever that byte holds. A first byte of 0x2E gives 2, "to a PU2 or T2.1 node".
const char* const kFids[16] = {
    "non-SNA device",          "subarea nodes, no ER/VR", "to a PU2 or T2.1 node",  "to a PU1 node",
    "subarea nodes, ER and VR", "HPR RTP endpoints",       "reserved",               "reserved",
    "reserved",                "reserved",                "HPR NLP, frame routing", "HPR NLP, frame routing",
    "HPR NLP, ANR routing",    "HPR NLP, ANR routing",    "reserved",               "subarea nodes, commands",
};
// The index is the two bits under mask 0x0C moved down, the higher one marking a first segment and
// the lower one a last: 0x2E gives 3, a whole BIU, and 0x28 gives 2, its first segment.
const char* const kMappings[4] = {"middle segment of a BIU", "last segment of a BIU", "first segment of a BIU",
                                  "whole BIU"};
const char* const kOdai[2] = {"assigned by primary side", "assigned by secondary side"};
const char* const kEfi[2] = {"normal flow", "expedited flow"};
const char* const kRri[2] = {"request", "response"};
const char* const kCategories[4] = {"FMD: FM data", "NC: network control", "DFC: data flow", "SC: session control"};
const char* const kFi[2] = {"no FM header", "FM header / formatted"};
const char* const kSdi[2] = {"no sense data", "sense data included"};
const char* const kBci[2] = {"not first in chain", "first in chain"};
const char* const kEci[2] = {"not last in chain", "last in chain"};
const char* const kDr1[2] = {"no definite response 1", "definite response 1"};
const char* const kLcci[2] = {"not compressed", "compressed"};
const char* const kDr2[2] = {"no definite response 2", "definite response 2"};
const char* const kEri[2] = {"definite response", "exception response"};
// RTI and ERI read the same bit, 0x10 of the second request/response header byte. The table cannot
// tell which one applies, so the caller has to choose the field by RRI.
const char* const kRti[2] = {"positive response", "negative response"};
const char* const kRlwi[2] = {"no larger window", "larger window asked"};
const char* const kQri[2] = {"bypasses TC queues", "queued in TC"};
const char* const kPi[2] = {"no pacing", "pacing"};
const char* const kBbi[2] = {"no begin bracket", "begin bracket"};
const char* const kEbi[2] = {"no end bracket", "end bracket"};
const char* const kCdi[2] = {"no change of direction", "change direction"};
const char* const kCsi[2] = {"code 0 (EBCDIC)", "code 1 (ASCII)"};
const char* const kEdi[2] = {"not enciphered", "enciphered"};
const char* const kPdi[2] = {"not padded", "padded"};
const char* const kCebi[2] = {"no conditional EB", "conditional end bracket"};

// Comes to 6, the length of the transmission header, because the table's offsets count from the
// start of that header. The three request/response header bytes therefore lie at 6, 7 and 8.
constexpr uint8_t kRh = kSnaRhOffset - kSnaThOffset;  // the request/response header's first byte

// In SnaField order.
const SnaFieldInfo kFields[static_cast<size_t>(SnaField::Count)] = {
    {"FID", 0, 0xF0, SnaValueForm::HexDigit, kFids, nullptr},
    {"MPF", 0, 0x0C, SnaValueForm::TwoBits, kMappings, nullptr},
    {"ODAI", 0, 0x02, SnaValueForm::Bit, kOdai, nullptr},
    {"EFI", 0, 0x01, SnaValueForm::Bit, kEfi, nullptr},
    {"Byte 1", 1, 0xFF, SnaValueForm::HexByte, nullptr, "reserved"},
    {"DAF", 2, 0xFF, SnaValueForm::HexByte, nullptr, "destination address"},
    {"OAF", 3, 0xFF, SnaValueForm::HexByte, nullptr, "origin address"},
    {"SNF", 4, 0xFF, SnaValueForm::HexWord, nullptr, "sequence number"},
    {"RRI", kRh, 0x80, SnaValueForm::Bit, kRri, nullptr},
    {"RU category", kRh, 0x60, SnaValueForm::TwoBits, kCategories, nullptr},
    {"FI", kRh, 0x08, SnaValueForm::Bit, kFi, nullptr},
    {"SDI", kRh, 0x04, SnaValueForm::Bit, kSdi, nullptr},
    {"BCI", kRh, 0x02, SnaValueForm::Bit, kBci, nullptr},
    {"ECI", kRh, 0x01, SnaValueForm::Bit, kEci, nullptr},
    {"DR1", kRh + 1, 0x80, SnaValueForm::Bit, kDr1, nullptr},
    {"LCCI", kRh + 1, 0x40, SnaValueForm::Bit, kLcci, nullptr},
    {"DR2", kRh + 1, 0x20, SnaValueForm::Bit, kDr2, nullptr},
    {"ERI", kRh + 1, 0x10, SnaValueForm::Bit, kEri, nullptr},
    {"RTI", kRh + 1, 0x10, SnaValueForm::Bit, kRti, nullptr},
    {"RLWI", kRh + 1, 0x04, SnaValueForm::Bit, kRlwi, nullptr},
    {"QRI", kRh + 1, 0x02, SnaValueForm::Bit, kQri, nullptr},
    {"PI", kRh + 1, 0x01, SnaValueForm::Bit, kPi, nullptr},
    {"BBI", kRh + 2, 0x80, SnaValueForm::Bit, kBbi, nullptr},
    {"EBI", kRh + 2, 0x40, SnaValueForm::Bit, kEbi, nullptr},
    {"CDI", kRh + 2, 0x20, SnaValueForm::Bit, kCdi, nullptr},
    {"CSI", kRh + 2, 0x08, SnaValueForm::Bit, kCsi, nullptr},
    {"EDI", kRh + 2, 0x04, SnaValueForm::Bit, kEdi, nullptr},
    {"PDI", kRh + 2, 0x02, SnaValueForm::Bit, kPdi, nullptr},
    {"CEBI", kRh + 2, 0x01, SnaValueForm::Bit, kCebi, nullptr},
};

// By DR1, DR2 and ERI: the definite-response forms RQD1..3 ask for a
// response whatever happens, the exception forms RQE1..3 only for a
// negative one. ERI alone, with neither DR bit, asks for nothing valid.
const char* const kRequestedResponses[8] = {
    "RQN: no response",        "invalid: ERI alone",      "RQD2: definite response", "RQE2: exception response",
    "RQD1: definite response", "RQE1: exception response", "RQD3: definite response", "RQE3: exception response",
};

struct SenseCategory {
    uint8_t value;
    const char* name;
};
// The values are sparse, so the table is searched by value and its order does not matter.
const SenseCategory kSenseCategories[] = {
    {0x00, "user sense data only"}, {0x08, "request reject"}, {0x10, "request error"},
    {0x20, "state error"},          {0x40, "RH usage error"}, {0x80, "path error"},
};

// The SNA path control SAP and the three others SNA's link stations use.
constexpr uint8_t kSnaSaps[] = {0x04, 0x08, 0x0C, 0x40};

// Counts the zero bits below the mask's lowest set bit: 0x60 gives 5, 0x0C gives 2 and 0xFF gives
// 0. The bound of 8 ends the loop for a zero mask.
int LowestBit(uint8_t mask) {
    int shift = 0;
    while (shift < 8 && (mask & (1u << shift)) == 0) ++shift;
    return shift;
}

size_t ValueBytes(const SnaFieldInfo& info) { return info.form == SnaValueForm::HexWord ? 2 : 1; }

}  // namespace

const SnaFieldInfo& SnaFieldOf(SnaField field) { return kFields[static_cast<size_t>(field)]; }

bool SnaFieldHeld(const FrameView& frame, SnaField field) {
    const SnaFieldInfo& info = SnaFieldOf(field);
    // Tests the field's last byte, which also covers the first byte of a word: SNF starts at
    // offset 4 and takes two bytes, so the byte at 5 is the one asked about.
    return LlcHolds(frame, kSnaThOffset + info.offset + ValueBytes(info) - 1);
}

uint16_t SnaFieldValue(const FrameView& frame, SnaField field) {
    const SnaFieldInfo& info = SnaFieldOf(field);
    const size_t at = kSnaThOffset + info.offset;
    if (info.form == SnaValueForm::HexWord) {
        // The high byte comes first, so 0x01 followed by 0x2C gives 0x012C. The mask plays no part
        // for a word.
        return static_cast<uint16_t>(LlcByte(frame, at) << 8 | LlcByte(frame, at + 1));
    }
    // For RU category, a byte of 0x6B under mask 0x60 leaves 0x60, and moving it down by 5 gives
    // 3, the index of session control.
    return static_cast<uint16_t>((LlcByte(frame, at) & info.mask) >> LowestBit(info.mask));
}

const char* SnaFieldMeaning(SnaField field, uint16_t value) {
    const SnaFieldInfo& info = SnaFieldOf(field);
    // The value indexes the names directly, so it must be one that SnaFieldValue gave for this
    // same field: 0 to 1 for a bit, 0 to 3 for two bits, 0 to 15 for a hex digit. A field without
    // value names ignores it.
    return info.meanings != nullptr ? info.meanings[value] : info.meaning;
}

char* PutSnaFieldValue(char* at, SnaField field, uint16_t value) {
    switch (SnaFieldOf(field).form) {
    case SnaValueForm::Bit: return PutHex(at, value, 1);
    // Written bit by bit, high bit first, because a hex digit would show 3 where "11" is wanted.
    case SnaValueForm::TwoBits:
        *at++ = (value & 2) != 0 ? '1' : '0';
        *at++ = (value & 1) != 0 ? '1' : '0';
        return at;
    case SnaValueForm::HexDigit: return PutHex(at, value, 1);
    case SnaValueForm::HexByte: return PutHex(at, value, 2);
    case SnaValueForm::HexWord: return PutHex(at, value, 4);
    }
    return at;
}

const char* SnaRequestedResponse(bool dr1, bool dr2, bool eri) {
    // The three bits form the index with DR1 highest: DR1 and ERI without DR2 give 4 + 1 = 5,
    // which is RQE1.
    return kRequestedResponses[(dr1 ? 4 : 0) | (dr2 ? 2 : 0) | (eri ? 1 : 0)];
}

const char* SnaSenseCategory(uint8_t firstByte) {
    for (const SenseCategory& category : kSenseCategories) {
        if (category.value == firstByte) return category.name;
    }
    return "no such category";
}

// The whole byte is compared, so a DSAP with its low bit set, such as 0x05, does not match 0x04.
bool IsSnaSap(uint8_t dsap) {
    for (uint8_t sap : kSnaSaps) {
        if (sap == dsap) return true;
    }
    return false;
}
