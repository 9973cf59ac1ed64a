#!/usr/bin/env bash
# lens report in TCP/IP mode against tshark on the same 10000 frames of the
# simulated segment (lens-simulate), in alternating runs (RUNS of each,
# default 5; every time printed, then the median and the ratio):
#   lens report in.pcap --decode tcpip > out.txt   against  tshark -r in.pcap > out.txt
#   lens report in.pcap --decode tcpip --detail    against  tshark -V -r in.pcap > out.txt
# The outputs go to a temporary directory, removed at the end.
#
#   bench/report_tcpip.sh BUILD_DIR [RUNS]
# Needs tshark.
set -euo pipefail
build=${1:?usage: report_tcpip.sh BUILD_DIR [RUNS]}
runs=${2:-5}
lens="$build/lens"
simulate="$build/adapter/simulated/lens-simulate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(cd "$(dirname "$0")" && pwd)/timing.sh"
needs tshark


"$simulate" --count 10000 --output "$work/in.pcap"

lens_lines() { "$lens" report "$work/in.pcap" --decode tcpip > "$work/lens.txt"; }
tshark_lines() { tshark -r "$work/in.pcap" > "$work/tshark.txt" 2>/dev/null; }
lens_detail() { "$lens" report "$work/in.pcap" --decode tcpip --detail > "$work/lens-detail.txt"; }
tshark_detail() { tshark -V -r "$work/in.pcap" > "$work/tshark-detail.txt" 2>/dev/null; }

tasks=(lens_lines tshark_lines lens_detail tshark_detail)
declare -A times
for ((run = 1; run <= runs; ++run)); do
    for task in "${tasks[@]}"; do
        t=$(seconds "$task")
        times[$task]+="$t "
    done
done

declare -A medians
echo "cores: $(nproc); input: $(du -b "$work/in.pcap" | cut -f1) bytes, 10000 frames"
printf "%-48s %-36s %s\n" "task" "runs (s)" "median (s)"
for task in "${tasks[@]}"; do
    medians[$task]=$(tr ' ' '\n' <<<"${times[$task]}" | grep . | median)
    case $task in
    lens_lines) name="lens report --decode tcpip" ;;
    tshark_lines) name="tshark -r in.pcap > out.txt" ;;
    lens_detail) name="lens report --decode tcpip --detail" ;;
    tshark_detail) name="tshark -V -r in.pcap > out.txt" ;;
    esac
    printf "%-48s %-36s %s\n" "$name" "${times[$task]}" "${medians[$task]}"
done
awk -v a="${medians[tshark_lines]}" -v b="${medians[lens_lines]}" \
    'BEGIN { printf "summary lines: lens is %.1f times as fast\n", a / b }'
awk -v a="${medians[tshark_detail]}" -v b="${medians[lens_detail]}" \
    'BEGIN { printf "detail: lens is %.1f times as fast\n", a / b }'
echo "outputs: lens $(du -b "$work/lens.txt" | cut -f1), tshark $(du -b "$work/tshark.txt" | cut -f1)," \
     "lens --detail $(du -b "$work/lens-detail.txt" | cut -f1), tshark -V $(du -b "$work/tshark-detail.txt" | cut -f1) bytes"
