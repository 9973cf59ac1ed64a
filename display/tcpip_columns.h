// The decode columns of the TCP/IP mode: who talks to whom and what,
// in 29 characters.
//
// An IP frame shows its source and destination, with the ports of TCP and
// UDP ("10.1.1.20:1025>10.1.1.10:20"; an IPv6 port follows a "." as the
// address has colons of its own), and at the right edge what it carries:
// TCP's flags in tcpdump's letters and the payload length ("P. 1460"),
// "UDP" and the payload length, the ICMP or ICMPv6 message by name, a
// fragment after the first as the protocol and "frag@" its offset, the
// first fragment with "frag" after its usual text, another protocol by its
// name or number. ARP says who asks for whom ("who-has 10.1.1.1 tell
// 10.1.1.20") or who answers ("10.1.1.1 is-at 400000000002"). VLAN tags
// come first ("vlan10 ", "vlan100/10 " for a double tag). Other frames
// have a short name: the EtherType's, the 802.2 DSAP's with the command
// ("NetBIOS UI"), the SNAP protocol's.
//
// When the addresses do not fit, the longer one loses a group at a time
// (see AddressCut) until the text fits; only then is the right-hand part
// left out, and at last the text is cut at the 29th character. A header
// that the held bytes end in shows what is held and tcpdump's mark of a
// cut header ("[|tcp]").
#pragma once

#include "display/frame_view.h"

// Writes at most 29 characters; `separator` fills the gap before the
// right-hand part.
char* PutTcpipColumns(char* at, const FrameView& frame, char separator);
