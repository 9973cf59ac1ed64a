#!/usr/bin/env bash
# A capture filter expression on a replay at top speed against tcpdump's
# on the same file, in alternating runs: `lens record -r FILE --topspeed
# --wrap -w OUT.log EXPR` (the whole program: the replay tests each frame
# before the ring, the tracing loop, a wrapping pool of 10000 records of
# 1514 bytes written at the end) and `tcpdump -r FILE -w OUT EXPR`. FILE is
# FRAMES frames of the simulated segment's mixed traffic (lens-simulate),
# made here and removed afterwards. The default EXPR, 'tcp port 23', passes
# about a tenth of them (the segment carries no port 80). Prints each run's
# time, its rate over the whole file and the frames that passed, and
# lens's rate over tcpdump's.
#
#   bench/compare_expression.sh BUILD_DIR [RUNS] [FRAMES] [EXPR]
# RUNS defaults to 5, FRAMES to 1000000. Needs tcpdump and python3.
set -euo pipefail
build=${1:?usage: compare_expression.sh BUILD_DIR [RUNS] [FRAMES] [EXPR]}
runs=${2:-5}
frames=${3:-1000000}
expression=${4:-tcp port 23}
lens="$build/lens"
simulate="$build/adapter/simulated/lens-simulate"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(cd "$(dirname "$0")" && pwd)/timing.sh"
needs tcpdump python3
echo "cores: $(nproc)"
"$simulate" --count "$frames" --output "$work/mixed.pcap"


# The records of a pcap file (classic, little-endian, as tcpdump writes it here).
records() {
    python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
at, count = 24, 0
while at + 16 <= len(data):
    at += 16 + struct.unpack_from("<I", data, at + 8)[0]
    count += 1
print(count)' "$1"
}

for run in $(seq 1 "$runs"); do
    # Whole processes: start-up, the pool and the writes included.
    l=$(seconds "$lens" record -r "$work/mixed.pcap" --topspeed --wrap -w "$work/out.log" -f "$expression" 2>"$work/err")
    passed=$(sed -n 's/^lens record: received \([0-9]*\),.*/\1/p' "$work/err")
    t=$(seconds tcpdump -r "$work/mixed.pcap" -w "$work/out.pcap" "$expression" 2>"$work/err")
    dumped=$(records "$work/out.pcap")
    rm -f "$work/out.log" "$work/out.pcap"
    awk -v r="$run" -v n="$frames" -v l="$l" -v t="$t" -v p="$passed" -v d="$dumped" 'BEGIN {
        printf "run %d  lens record %.3f s %.2f M/s (passed %d)  tcpdump %.3f s %.2f M/s (passed %d)  lens/tcpdump %.2f x\n",
            r, l, n / l / 1e6, p, t, n / t / 1e6, d, t / l }'
done
