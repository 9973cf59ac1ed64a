#!/usr/bin/env bash
# Replay at top speed against tcpdump reading the same file: in alternating
# runs, lens's capture code (lens-headless-capture -r FILE --topspeed: the
# replay source, ring, tracing loop and a wrapping pool at frame size 1514,
# ending at the end of the file), `tcpdump -r FILE -w OUT` and
# `tcpdump -r FILE -w /dev/null`. Two files of FRAMES frames, made here and
# removed afterwards: the simulated segment's mixed traffic (lens-simulate)
# and 64-byte frames. Prints each run's time and rate, and lens's rate over
# each of tcpdump's.
#
#   bench/compare_replay.sh BUILD_DIR [RUNS] [FRAMES]
# RUNS defaults to 5, FRAMES to 1000000. Needs tcpdump and python3.
set -euo pipefail
build=${1:?usage: compare_replay.sh BUILD_DIR [RUNS] [FRAMES]}
runs=${2:-5}
frames=${3:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
capture="$build/bench/lens-headless-capture"
simulate="$build/adapter/simulated/lens-simulate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(cd "$(dirname "$0")" && pwd)/timing.sh"
needs tcpdump python3
echo "cores: $(nproc)"
"$simulate" --count "$frames" --output "$work/mixed.pcap"
python3 "$here/make_small_frames.py" "$work/s64.pcap" "$frames" 64


for file in mixed s64; do
    for run in $(seq 1 "$runs"); do
        # The whole process, as tcpdump's is: start-up and the pool included.
        lens=$(seconds sh -c "exec \"$capture\" -r \"$work/$file.pcap\" --topspeed --seconds 600 > \"$work/lens.out\"" 2>/dev/null)
        stored=$(awk '{print $4}' "$work/lens.out")
        out=$(seconds tcpdump -r "$work/$file.pcap" -w "$work/out.pcap" 2>/dev/null)
        null=$(seconds tcpdump -r "$work/$file.pcap" -w /dev/null 2>/dev/null)
        rm -f "$work/out.pcap"
        awk -v f="$file" -v r="$run" -v n="$frames" -v s="$stored" -v l="$lens" -v o="$out" -v z="$null" 'BEGIN {
            printf "%-5s run %d lens %.3f s %.2f M/s (stored %d)  tcpdump -w OUT %.3f s %.2f M/s  -w /dev/null %.3f s %.2f M/s  lens/OUT %.2f x  lens/null %.2f x\n",
                f, r, l, n / l / 1e6, s, o, n / o / 1e6, z, n / z / 1e6, o / l, z / l }'
    done
done
