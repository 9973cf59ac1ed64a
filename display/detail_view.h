// The detail view: one stored frame in full, in place of the frame list.
// Row 6 holds its summary line; in LLC decode mode rows 7 to 20 hold a
// hexadecimal dump of its kept bytes, 128 bytes a page, with an ASCII or
// EBCDIC column, and its length and time; the SNA mode shows the frame's
// SNA headers decoded instead (display/sna_detail.h), the TCP/IP mode a
// notice. The frame list handles the keys and calls ShowDetail
// after each one while the view is open.
#pragma once

#include <cstdint>

// The page of the dump shown, 0..detailLastPage: page p holds frame bytes
// 128p .. 128p + 127. The frame list's keys move it.
extern uint16_t detailPage;
// The last page of the frame shown, as of its last drawing.
extern uint16_t detailLastPage;

constexpr uint16_t kDetailPageBytes = 128;

// The last page of a frame that shows `shown` bytes: a frame of exactly
// 256 bytes has pages 0 and 1.
uint16_t DetailLastPage(uint16_t shown);
// Dump lines on every page: eight, or fewer when the pool keeps fewer than
// 128 bytes of each frame.
uint16_t DetailLinesPerPage(uint16_t frameSize);

// Draws the whole view for the frame list's selected frame. `key` is the
// key the frame list handled: after l (Locate) the view turns to the page
// of the pattern Locate found in this frame; 0 when help mode ends.
void ShowDetail(uint8_t key);

// The LLC-mode body, rows 7 to 20. `patternCriteria` is the criteria byte of
// the locate entry that matched: after a Locate whose pattern lies in this
// frame the character set follows its pattern kind.
void DrawHexDetail(uint8_t key, uint8_t patternCriteria);
void DrawTcpipDetail();
void DrawSnaDetail();

struct DecodedDetail;
// The TCP/IP and SNA modes' body: page detailPage of the decoded lines,
// kDecodedLinesPerPage a page from row 7, then the frame's length and time
// in their rows as in LLC mode; PgUp, PgDn, Home and End page it as they
// page the dump.
void DrawDecodedDetail(const DecodedDetail& detail);
