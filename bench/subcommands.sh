#!/usr/bin/env bash
# The subcommands against the tools their users already have, on the same
# files, in alternating runs (RUNS of each, default 3; every time printed,
# then the median):
#   convert: 1,000,000 frames of the simulated segment (lens-simulate) from
#     pcap to 100 buffer-pool files at frame size 1514, and the 100 files
#     back to one pcap file (one lens convert naming them in order), each
#     against `tcpdump -r in.pcap -w out.pcap` on the pcap file; with the
#     bytes each writes. What a task writes is removed before it is timed,
#     the same for both tools, and the disk is synced.
#   report: 10000 frames of 1514 bytes, summary lines only against
#     `tshark -r in.pcap > out.txt`, with 1514-byte dumps against
#     `tcpdump -nn -XX -r in.pcap > out.txt`.
# Everything generated lives in a temporary directory, removed at the end.
#
#   bench/subcommands.sh BUILD_DIR [RUNS]
# Needs tcpdump, tshark and python3.
set -euo pipefail
build=${1:?usage: subcommands.sh BUILD_DIR [RUNS]}
runs=${2:-3}
lens="$build/lens"
simulate="$build/adapter/simulated/lens-simulate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(cd "$(dirname "$0")" && pwd)/timing.sh"
needs tcpdump tshark python3


"$simulate" --count 1000000 --output "$work/sim.pcap"
python3 - "$work/full.pcap" 10000 <<'PY'
import struct, sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(struct.pack("<IHHiIII", 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
    for n in range(count):
        frame = bytes([0x02, 0, 0, 0, 0, 1, 0x02, 0, 0, 0, 0, 2, 0x08, 0x00]) + n.to_bytes(4, "big") * 375
        f.write(struct.pack("<IIII", 1766650000 + n // 100, (n % 100) * 10000, len(frame), len(frame)))
        f.write(frame)
PY

to_logs() { "$lens" convert "$work/sim.pcap" "$work/logs/sim.log"; }
# sim.log, sim-2.log ... sim-100.log, in that order.
series() { echo "$work/logs/sim.log"; for ((n = 2; n <= 100; ++n)); do echo "$work/logs/sim-$n.log"; done; }
to_pcap() { mapfile -t files < <(series); "$lens" convert "${files[@]}" "$work/back.pcap"; }
peer_copy() { tcpdump -r "$work/sim.pcap" -w "$work/peer.pcap" 2>/dev/null; }
# Before each task, untimed: what it writes goes.
clean() {
    case $1 in
    to_logs) rm -rf "$work/logs"; mkdir "$work/logs" ;;
    to_pcap) rm -f "$work/back.pcap" ;;
    peer_copy) rm -f "$work/peer.pcap" ;;
    esac
}
report_summary() { "$lens" report "$work/full.pcap" > "$work/lens.txt"; }
report_dumps() { "$lens" report "$work/full.pcap" --dump 1514 > "$work/lens-dump.txt"; }
peer_summary() { tshark -r "$work/full.pcap" > "$work/tshark.txt" 2>/dev/null; }
peer_dumps() { tcpdump -nn -XX -r "$work/full.pcap" > "$work/tcpdump.txt" 2>/dev/null; }

declare -A times
for ((run = 1; run <= runs; ++run)); do
    for task in to_logs peer_copy to_pcap report_summary peer_summary report_dumps peer_dumps; do
        clean "$task"
        sync
        t=$(seconds "$task")
        times[$task]+="$t "
    done
done

bytes() { du -cb "$@" | tail -1 | cut -f1; }
echo "cores: $(nproc)"
echo "input: $(bytes "$work/sim.pcap") bytes, 1000000 frames; report input $(bytes "$work/full.pcap") bytes"
printf "%-44s %-28s %s\n" "task" "runs (s)" "median (s)"
for task in to_logs peer_copy to_pcap report_summary peer_summary report_dumps peer_dumps; do
    m=$(tr ' ' '\n' <<<"${times[$task]}" | grep . | median)
    case $task in
    to_logs) name="lens convert sim.pcap -> 100 x .log" ;;
    peer_copy) name="tcpdump -r sim.pcap -w out.pcap" ;;
    to_pcap) name="lens convert 100 x .log -> .pcap" ;;
    report_summary) name="lens report (summary lines)" ;;
    peer_summary) name="tshark -r in.pcap > out.txt" ;;
    report_dumps) name="lens report --dump 1514" ;;
    peer_dumps) name="tcpdump -nn -XX -r in.pcap > out.txt" ;;
    esac
    printf "%-44s %-28s %s\n" "$name" "${times[$task]}" "$m"
done
echo "written: .log files $(bytes "$work"/logs/*.log) bytes ($(ls "$work"/logs | wc -l) files)," \
     "pcap back $(bytes "$work/back.pcap") bytes, tcpdump $(bytes "$work/peer.pcap") bytes"
echo "reports: lens $(bytes "$work/lens.txt"), tshark $(bytes "$work/tshark.txt")," \
     "lens dumps $(bytes "$work/lens-dump.txt"), tcpdump -XX $(bytes "$work/tcpdump.txt") bytes"
