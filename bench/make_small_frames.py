#!/usr/bin/env python3
# Writes a pcap file of COUNT Ethernet frames of LENGTH bytes (64 unless
# told), each numbered in its first data bytes, one microsecond apart.
#
#   make_small_frames.py FILE COUNT [LENGTH]
import struct
import sys

path, count = sys.argv[1], int(sys.argv[2])
length = int(sys.argv[3]) if len(sys.argv) > 3 else 64
header = bytes([0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 2, 0x88, 0xB5])
padding = bytes(length - len(header) - 4)
record = struct.Struct("<IIII")
with open(path, "wb") as f:
    f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
    chunk = []
    for n in range(count):
        chunk.append(record.pack(n // 1000000, n % 1000000, length, length))
        chunk.append(header + n.to_bytes(4, "big") + padding)
        if len(chunk) >= 20000:
            f.write(b"".join(chunk))
            chunk = []
    f.write(b"".join(chunk))
