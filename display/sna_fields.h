// The SNA headers an 802.2 I frame carries after its 4-byte 802.2 header:
// the format 2 transmission header, then, on the first segment of a basic
// information unit, the request/response header. One table names every
// field, says where it lies and what its values mean; the summary line's
// SNA columns and the detail view both read the fields through it, so the
// two never disagree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_view.h"

// Record offsets as for an 802.3 frame (LlcByte moves them for 0x80D5).
constexpr size_t kSnaThOffset = kControlOffset + 2;
constexpr size_t kSnaThLength = 6;
constexpr size_t kSnaRhOffset = kSnaThOffset + kSnaThLength;
constexpr size_t kSnaRhLength = 3;
constexpr size_t kSnaSenseLength = 4;

enum class SnaField : uint8_t {
    // The transmission header.
    Fid, Mpf, Odai, Efi, ThReserved, Daf, Oaf, Snf,
    // Byte 0 of the request/response header.
    Rri, RuCategory, Fi, Sdi, Bci, Eci,
    // Byte 1: the response indicators; LCCI, ERI and RLWI in a request,
    // RTI (the bit of ERI) in a response.
    Dr1, Lcci, Dr2, Eri, Rti, Rlwi, Qri, Pi,
    // Byte 2, in a request only: a response's is reserved.
    Bbi, Ebi, Cdi, Csi, Edi, Pdi, Cebi,
    Count
};

enum class SnaValueForm : uint8_t {
    Bit,       // "0" or "1"
    TwoBits,   // "00" to "11", as the field's bits stand
    HexDigit,  // "2"
    HexByte,   // "01"
    HexWord,   // "0007": the byte at the offset and the next one
};

struct SnaFieldInfo {
    const char* name;            // as SNA's formats name it: "DAF", "RU category"
    uint8_t offset;              // bytes from the start of the transmission header
    uint8_t mask;                // the field's bits in that byte; 0xFF for a whole byte or word
    SnaValueForm form;
    const char* const* meanings;  // one for each value, or nullptr: the value says it all
    const char* meaning;          // what a field without value names is
};

const SnaFieldInfo& SnaFieldOf(SnaField field);

// Whether every byte of the field lies within the held bytes.
bool SnaFieldHeld(const FrameView& frame, SnaField field);
// The field's value, its bits moved down to bit 0; a byte the record does
// not hold reads as zero (ask SnaFieldHeld first).
uint16_t SnaFieldValue(const FrameView& frame, SnaField field);
// What the value means, from the table.
const char* SnaFieldMeaning(SnaField field, uint16_t value);
// The field's value as its form writes it: at most 4 characters.
char* PutSnaFieldValue(char* at, SnaField field, uint16_t value);

// The response a request asks for, by its DR1, DR2 and ERI bits: "RQD1:
// definite response" and so on.
const char* SnaRequestedResponse(bool dr1, bool dr2, bool eri);
// The category the first byte of sense data names.
const char* SnaSenseCategory(uint8_t firstByte);

// The DSAPs whose I frames carry SNA path information units.
bool IsSnaSap(uint8_t dsap);
