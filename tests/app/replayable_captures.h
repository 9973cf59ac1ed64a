// The captures of the test data that hold Ethernet frames a replay reads as
// convert reads them (merged ones among them, whose time stamps step back
// by decades), and the simulated segment's own file, which the test makes
// as sim.pcap. bgp_vpn_rt-oobr.pcap is left out: convert reads 38 frames
// of it where a replay finds its damage after 2. The including test
// defines LENS_CAPTURES_DIR.
#pragma once

#include <string>

struct Capture {
    const char* name;
    std::string path;
};

inline const Capture kCaptures[] = {
    {"Cdp", LENS_CAPTURES_DIR "/3560_CDP.pcap"},
    {"SpanningTree", LENS_CAPTURES_DIR "/802.1D_spanning_tree.pcap"},
    {"Dtp", LENS_CAPTURES_DIR "/DTP.pcap"},
    {"Isis", LENS_CAPTURES_DIR "/ISIS_level1_adjacency.pcap"},
    {"Udld", LENS_CAPTURES_DIR "/UDLD.pcap"},
    {"DccpOptions", LENS_CAPTURES_DIR "/dccp_options-oobr.pcap"},
    {"DecnetShortHeader", LENS_CAPTURES_DIR "/decnet-shorthdr-oobr.pcap"},
    {"Getname", LENS_CAPTURES_DIR "/getname_2_read4_asan.pcap"},
    {"IpxInvalidLength", LENS_CAPTURES_DIR "/ipx-invalid-length.pcap"},
    {"Ipx", LENS_CAPTURES_DIR "/ipx.pcap"},
    {"Kday", LENS_CAPTURES_DIR "/kday4.pcap"},
    {"Llc", LENS_CAPTURES_DIR "/llc.pcap"},
    {"SpbBpdu", LENS_CAPTURES_DIR "/spb_bpduv4.pcap"},
    {"StpHeapOverflow", LENS_CAPTURES_DIR "/stp-heapoverflow-1.pcap"},
    {"StpLength", LENS_CAPTURES_DIR "/stp-v4-length-sigsegv.pcap"},
    {"VariousGre", LENS_CAPTURES_DIR "/various_gre.pcap"},
    {"SimulatedSegment", "sim.pcap"},
};
