// The frame a libpcap source is delivering: what the receive upcall copies
// from with CopyReceived while the glue call runs.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>

#include "adapter/adapter.h"

// The length the glue is given: the frame's length on the wire (not what
// the capture held), capped at what a 16-bit length can say. 0 for a
// record that claims no bytes at all; such a record is not delivered.
uint16_t DeliveredLength(const pcap_pkthdr& header);

// Calls the glue once for one captured frame, having handed its time
// stamp to the receive side first; the caller holds the interrupt gate.
// During the call CopyCapturedFrame copies from `bytes`.
void DeliverCapturedFrame(ReceiveGlue glue, const pcap_pkthdr& header, const uint8_t* bytes);

// CopyReceived of both libpcap sources: copies the first `count` bytes of
// the frame being delivered (at most its length). Bytes the capture did
// not hold (past its snapshot) read as zero; CapturedFrameBytes says where
// they start, so that they are never taken for the frame's. A count of 0
// is a discard with COPY_DISCARD_FLAG and ADAPTER_BAD_COPY without it, as
// is a call outside a delivery.
uint16_t CopyCapturedFrame(uint16_t count, uint8_t* destination, uint8_t flags);

// CapturedBytes of both libpcap sources: the bytes of the frame being
// delivered that the capture holds (its caplen, at most its length).
uint16_t CapturedFrameBytes();
